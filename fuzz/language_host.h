// What the language file targets share: the base folder with a small fixed ui\B.lgd beside the
// input, which each target writes as ui\A.lgd, and the round of loading and translating that the
// language target makes with the engine's settings, the building program's language target
// with that program's and the bound target at its small bound of keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/files/languages.h"
#include "fuzz/file_host.h"

namespace fuzz_languages {

inline void WriteOtherLanguage() {
  CaptureMissingTexts = false;
  fuzz_files::WriteBytes(fuzz_files::Base() + "ui/B.lgd", "VEHICLE\r\nFahrzeug\r\n@@\r\nSTATION\r\nBahnhof\r\n@@\r\n^^\r\n");
}

inline bool Start() {
  fuzz_files::Start();
  WriteOtherLanguage();
  return true;
}

// The input as ui\A.lgd beside ui\B.lgd, both loaded as the program loads its languages with the
// language options set now, and every key read translates to its text in both languages. The
// languages stay loaded.
inline void LoadAndCheck(const uint8_t* data, size_t size) {
  using fuzz_files::Check;
  const TLanguageOptions options = LanguageOptions;
  fuzz_files::WriteInput("ui/A.lgd", data, size);
  FreeLanguages();
  Check(!fuzz_files::StoppedFatally([] { LoadLanguages("ui\\"); }), "language files that exist load");
  Check(Languages.Count == 2, "both language files load");
  Check(LanguageAt(0)->Name == "A" && LanguageAt(1)->Name == "B", "languages named by their files, in order");

  for (const char* language : {"a", "B"}) {
    Check(SetLanguage(language), "a loaded language can be selected");
    for (int32_t i = 0; i < LanguageTexts.Count; ++i) {
      const TMLS* m = LanguageTextAt(i);
      Check(m->Key.size() <= options.KeyLength, "a key holds at most the options' length");
      std::string text;
      Translate(m->Key.str(), text);
      Check(text == m->Texts[CurrentLanguage->Index], "a key translates to its text in the current language");
    }
  }
  bool named = false;
  for (int32_t i = 0; i < LanguageTexts.Count; ++i) named = named || LanguageTextAt(i)->Key.str() == "NO SUCH KEY";
  if (!named) Check(Translate("no such key") == "!NO SUCH KEY!", "a missing key shows between exclamation marks");
}

// LoadAndCheck, then every language freed again.
inline void LoadAndTranslate(const uint8_t* data, size_t size) {
  LoadAndCheck(data, size);
  FreeLanguages();
}

}  // namespace fuzz_languages
