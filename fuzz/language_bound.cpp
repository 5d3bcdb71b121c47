// The language file reader at its bound of text keys: the input is ui\A.lgd beside a small fixed
// ui\B.lgd, loaded with the engine's options. A file of more keys than the bound is read up to the
// first key beyond it, with a warning, and the rest is left out; the keys taken translate to their
// texts, and the keys of B that A left room for still load. Inputs reach the bound only at a size
// of megabytes, so this target runs apart from the language target, whose inputs stay small.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/files/languages.h"
#include "fuzz/file_host.h"
#include "fuzz/language_host.h"

using fuzz_files::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = fuzz_languages::Start();
  (void)started;
  fuzz_files::WriteInput("ui/A.lgd", data, size);
  LanguageOptions = kEngineLanguageOptions;
  FreeLanguages();
  Check(!fuzz_files::StoppedFatally([] { LoadLanguages("ui\\"); }), "language files that exist load");
  Check(Languages.Count == 2, "both language files load");
  Check(LanguageTexts.Count <= kMaxLanguageTexts, "at most the bound of text keys");
  // Every key of A and the first, a middle and the last key of the list translate to their text.
  Check(SetLanguage("A"), "a loaded language can be selected");
  const int32_t n = LanguageTexts.Count;
  for (int32_t i : {int32_t{0}, n / 2, n - 1}) {
    if (i < 0 || i >= n) continue;
    const TMLS* m = LanguageTextAt(i);
    std::string text;
    Translate(m->Key.str(), text);
    Check(text == m->Texts[CurrentLanguage->Index], "a key translates to its text in the current language");
  }
  // B's keys are in the list when A left room for them.
  if (n + 2 <= kMaxLanguageTexts) {
    Check(SetLanguage("B"), "a loaded language can be selected");
    Check(Translate("vehicle") == "Fahrzeug", "a key of the other file translates");
  }
  FreeLanguages();
  return 0;
}
