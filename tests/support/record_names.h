// Names with letters beyond ASCII as a record keeps them (Windows-1252: a mesh's textures, a frame
// list's lines, a vehicle's sounds) and as the disk holds their files (UTF-8, or the record's bytes
// as a Windows-1252 system wrote them), for the tests of every place where such a name is joined to
// a folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/sample_gfx.h"
#include "tools/sample_mesh.h"

namespace record_names {

struct Spelling {
  const char* what;
  std::string record;  // the name's bytes in the record
  std::string disk;    // the name of its file on the disk
};

// Names as the file dialogs take them from the disk: the same letters in UTF-8. The last case's
// record bytes happen to form UTF-8 ("Ã¤" in Windows-1252): they name "Ã¤" on the disk, never the
// "ä" their bytes would read as.
inline const std::vector<Spelling>& Spellings() {
  static const std::vector<Spelling> spellings = {
      {"a with diaeresis", "Fassade-\xE4", "Fassade-\xC3\xA4"},
      {"e with acute", "Caf\xE9", "Caf\xC3\xA9"},
      {"euro sign", "Preis-\x80", "Preis-\xE2\x82\xAC"},
      {"bytes that form UTF-8", "Ofen-\xC3\xA4", "Ofen-\xC3\x83\xC2\xA4"},
  };
  return spellings;
}

// Spellings() and a name whose file the disk holds under the record's bytes, which form no UTF-8
// (as a copy from a Windows-1252 system keeps it): the loaders find it too.
inline const std::vector<Spelling>& LoadedSpellings() {
  static const std::vector<Spelling> spellings = [] {
    std::vector<Spelling> all = Spellings();
    all.push_back({"a with diaeresis in Windows-1252 bytes", "Halle-\xE4", "Halle-\xE4"});
    return all;
  }();
  return spellings;
}

// Writes `named` as the spelling's file (`folder` + disk + `tail`) and `decoy` under the record's
// bytes (`folder` + record + `tail`) where those name another file: with the disk's UTF-8 name
// there, the record's bytes are not looked for.
inline void WriteNamedAndDecoy(const std::string& folder, const Spelling& s, const std::string& tail,
                               const std::string& named, const std::string& decoy) {
  testing_support::WriteFileBytes(folder + s.disk + tail, named);
  if (s.record != s.disk) testing_support::WriteFileBytes(folder + s.record + tail, decoy);
}

// A name the code page cannot spell: no record can name its file.
inline const std::string kUnspellable = "\xD0\xB4\xD0\xBE\xD0\xBC";  // "дом"

// The side of the bitmap under a name as the disk spells it, and of the decoy under its record's
// bytes: a texture's side tells which of the two was read.
constexpr int kNamedSide = 8, kDecoySide = 32;

// For every spelling of LoadedSpellings(), the mesh `meshFolder` + disk + ".msh2" (a box of 24 vertices) whose texture
// is record + ".bmp", that texture under `gfxFolder` + disk + ".bmp", and the decoy under
// `gfxFolder` + record + ".bmp". The folders are paths on disk with their trailing '/'.
inline void WriteMeshesNamingTheirTextures(const std::string& meshFolder, const std::string& gfxFolder) {
  const auto bitmap = [](int side) {
    return sample_gfx::MakeBmp(side, side, [](int, int) { return sample_gfx::Rgb{200, 100, 50}; });
  };
  const uint8_t white[4] = {255, 255, 255, 255};
  for (const Spelling& s : LoadedSpellings()) {
    sample_mesh::MeshFile m;
    m.textures = {{s.record + ".bmp", 0}};
    m.AddBox(0, 0, 0, 1, 1, 1, white, 1, 0);
    testing_support::WriteFileBytes(meshFolder + s.disk + ".msh2", m.Bytes());
    WriteNamedAndDecoy(gfxFolder, s, ".bmp", bitmap(kNamedSide), bitmap(kDecoySide));
  }
}

}  // namespace record_names
