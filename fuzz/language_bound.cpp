// The language file reader at its bound of text keys: the input is ui\A.lgd beside a small fixed
// ui\B.lgd, loaded with the engine's options. A file of more keys than the bound is read up to the
// first key beyond it, with a warning, and the rest is left out; every key taken translates to its
// text in both languages, and the keys of B that A left room for still load. The reader runs at
// the test seam's bound of kFuzzLanguageTexts keys, which an input reaches at about a kilobyte:
// the program's own bound of 200,000 keys takes inputs of megabytes, a few thousand runs in ten
// minutes (its test loads a generated file past it). The reader has no other size bound.
#include <cstddef>
#include <cstdint>

#include "engine/files/languages.h"
#include "fuzz/file_host.h"
#include "fuzz/language_bound.h"
#include "fuzz/language_host.h"

using fuzz_files::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    fuzz_languages::Start();
    LanguageOptions = kEngineLanguageOptions;
    languages_test::SetTextBound(kFuzzLanguageTexts);
    return true;
  }();
  (void)started;
  fuzz_languages::LoadAndCheck(data, size);
  Check(LanguageTexts.Count <= kFuzzLanguageTexts, "at most the bound of text keys");
  // B's keys are in the list when A left room for them.
  if (LanguageTexts.Count + 2 <= kFuzzLanguageTexts) {
    Check(SetLanguage("B"), "a loaded language can be selected");
    Check(Translate("vehicle") == "Fahrzeug", "a key of the other file translates");
    Check(Translate("station") == "Bahnhof", "a key of the other file translates");
  }
  FreeLanguages();
  return 0;
}
