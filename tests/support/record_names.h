// Names with letters beyond ASCII as a record keeps them (Windows-1252: a mesh's textures, a frame
// list's lines, a vehicle's sounds) and as the disk spells the same letters (UTF-8), for the tests
// of every place where such a name is joined to a folder.
#pragma once

#include <string>
#include <vector>

namespace record_names {

struct Spelling {
  const char* what;
  std::string record;  // the name's bytes in the record
  std::string disk;    // the same letters as the disk spells them
};

// The last case's record bytes happen to form UTF-8 ("Ã¤" in Windows-1252): they name "Ã¤" on the
// disk, never the "ä" their bytes would read as.
inline const std::vector<Spelling>& Spellings() {
  static const std::vector<Spelling> spellings = {
      {"a with diaeresis", "Fassade-\xE4", "Fassade-\xC3\xA4"},
      {"e with acute", "Caf\xE9", "Caf\xC3\xA9"},
      {"euro sign", "Preis-\x80", "Preis-\xE2\x82\xAC"},
      {"bytes that form UTF-8", "Ofen-\xC3\xA4", "Ofen-\xC3\x83\xC2\xA4"},
  };
  return spellings;
}

// A name the code page cannot spell: no record can name its file.
inline const std::string kUnspellable = "\xD0\xB4\xD0\xBE\xD0\xBC";  // "дом"

}  // namespace record_names
