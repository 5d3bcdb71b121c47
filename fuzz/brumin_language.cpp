// The language file reader on arbitrary bytes, with the settings the building program makes at
// its start (its language options keep keys of up to 255 characters, where the engine's keep 50):
// the input is ui\A.lgd beside a small fixed ui\B.lgd, both are loaded as the program loads its
// languages, and every key read translates to its text in both languages.
#include <cstddef>
#include <cstdint>

#include "fuzz/file_host.h"
#include "fuzz/language_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    fuzz_files::StartBuildingProgram();
    fuzz_languages::WriteOtherLanguage();
    return true;
  }();
  (void)started;
  fuzz_languages::LoadAndTranslate(data, size);
  return 0;
}
