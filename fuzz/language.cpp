// The language file reader on arbitrary bytes, with the engine's settings: the input is ui\A.lgd
// beside a small fixed ui\B.lgd, both are loaded as the program loads its languages, and every key
// read translates to its text in both languages. The building program's settings are the
// brumin_language target's: each input is loaded once, so the two targets run twice as many.
#include <cstddef>
#include <cstdint>

#include "fuzz/language_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = fuzz_languages::Start();
  (void)started;
  fuzz_languages::LoadAndTranslate(data, size);
  return 0;
}
