// What the two language file targets share: the base folder with a small fixed ui\B.lgd beside the
// input, which each target writes as ui\A.lgd.
#pragma once

#include "engine/files/languages.h"
#include "fuzz/file_host.h"

namespace fuzz_languages {

inline bool Start() {
  fuzz_files::Start();
  CaptureMissingTexts = false;
  fuzz_files::WriteBytes(fuzz_files::Base() + "ui/B.lgd", "VEHICLE\r\nFahrzeug\r\n@@\r\nSTATION\r\nBahnhof\r\n@@\r\n^^\r\n");
  return true;
}

}  // namespace fuzz_languages
