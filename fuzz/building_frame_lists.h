// What the building program's frame-list targets share: the lists and ".ANI" files of the base
// folder, the loads their inputs run (the list, the two ".ANI" files or both) and the checks on
// the table after them.
//
// The input is gfx\FUZZ.LST, loaded as an animation list (a ring of frames through the slots'
// Next fields), and the same bytes are gfx\FUZZ.ANI, whose third line names the texture to load
// instead: a bitmap, another ".ANI" file or one that is not there; gfx\LOOP.ANI names FUZZ.ANI
// again, so a chain runs into the bound of redirections. Nothing of it may stop the program; the
// table stays within its 200 slots, and a list's ring leads from its first frame back to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unistd.h>
#include <vector>

#include "apps/brumin/textures.h"
#include "engine/base/worldstate.h"
#include "fuzz/file_host.h"
#include "platform/platform.h"

namespace building_frame_lists {

// The settings the program starts with, the lists and ".ANI" files beside FUZZ.LST and an empty
// table; returns true so that it can start a static.
inline bool Start() {
  fuzz_files::StartBuildingProgram();
  const std::string& base = fuzz_files::Base();
  fuzz_files::WriteBytes(base + "gfx/lamp.lst", "; two frames\r\nlamp1.bmp\r\nlamp2.bmp\r\n");
  fuzz_files::WriteBytes(base + "gfx/flag.ani", "QZ ANI\r\n1\r\nflag1.bmp\r\n");
  fuzz_files::WriteBytes(base + "gfx/LOOP.ANI", "QZ ANI\r\n1\r\nFUZZ.ANI\r\n");
  // FUZZ.ANI is a second name of FUZZ.LST: the input is written once and read under both names.
  fuzz_files::WriteBytes(base + "gfx/FUZZ.LST", "");
  if (link((base + "gfx/FUZZ.LST").c_str(), (base + "gfx/FUZZ.ANI").c_str()) != 0)
    fuzz_files::Fail("cannot link FUZZ.ANI to FUZZ.LST in the fuzz base folder");
  // The data folders are found from the current folder, the base.
  Base_DIR = "";
  brumin::ResetMeshTextures(base);
  return true;
}

// Start, and a few bitmaps in gfx\ and gfx_hi\ for the targets that load textures from disk
// (every other name is found nowhere, which writes its line to "logfile.txt").
inline bool StartWithBitmaps() {
  Start();
  const std::string& base = fuzz_files::Base();
  for (const char* texture : {"lamp1.bmp", "lamp2.bmp", "blink1.bmp", "blink2.bmp", "flag1.bmp"})
    fuzz_files::WriteBytes(base + "gfx/" + texture, fuzz_files::PlaceholderBitmap());
  fuzz_files::WriteBytes(base + "gfx_hi/hi.bmp", fuzz_files::PlaceholderBitmap());
  return true;
}

// The most bytes of a list, or of a version of an ".ANI" file, that the targets loading textures
// from disk read: each frame found nowhere costs the folders' lookups and a write.
constexpr size_t kDiskFileBytes = 512;

// The length of the file's bytes up to its third line end (CR LF, LF or CR, as the program reads
// them: an ".ANI" file keeps its third line) and at most `most` of them.
inline size_t ThreeLines(const uint8_t* file, size_t size, size_t most = kDiskFileBytes) {
  size_t list = size < most ? size : most;
  for (size_t i = 0, ends = 0; i < list; ++i) {
    if (file[i] != '\r' && file[i] != '\n') continue;
    if (file[i] == '\r' && i + 1 < list && file[i + 1] == '\n') ++i;
    if (++ends == 3) list = i + 1;
  }
  return list;
}

// The name of no file that fills slot i (1 to 200) before the list loads, made once.
inline const std::string& TakenName(int i) {
  static const std::vector<std::string>& names = *new std::vector<std::string>([] {
    std::vector<std::string> v(brumin::kMeshTextureSlots + 1);
    for (int k = 1; k <= brumin::kMeshTextureSlots; ++k) v[k] = "taken" + std::to_string(k) + ".bmp";
    return v;
  }());
  return names[i];
}

inline void CheckTable() {
  fuzz_files::Check(brumin::MeshTextureCount <= brumin::kMeshTextureSlots, "at most 200 texture slots");
  for (int s = 1; s <= brumin::MeshTextureCount; ++s)
    fuzz_files::Check(brumin::MeshTextureTable[s].Next <= brumin::MeshTextureCount, "a ring leads to a slot in use");
}

// Writes the list (FUZZ.ANI is the same file) and fills `taken` slots with names of no file.
inline void Prepare(const uint8_t* list, size_t size, bool alpha, int taken) {
  fuzz_files::WriteInput("gfx/FUZZ.LST", list, size);  // FUZZ.ANI too (see Start)
  {
    // Filling the table is one operation of its own: the folders are listed once for all names.
    const platform::LookupScope lookups;
    for (int i = 1; i <= taken; ++i) brumin::LoadTextureByName(TakenName(i), alpha);
  }
  fuzz_files::Check(brumin::MeshTextureCount == taken, "each new name takes a slot");
}

// Loads the list written, asks for it again and binds its first frame, checking the table at each
// step.
inline void LoadList(bool alpha) {
  using fuzz_files::Check;
  uint16_t first = 0;
  Check(!fuzz_files::StoppedFatally([&] { first = brumin::LoadMeshTexture("fuzz.lst", alpha); }),
        "no frame list stops the program");
  CheckTable();
  if (first != 0) {
    Check(first <= brumin::MeshTextureCount, "the first frame is a slot in use");
    // Each frame leads to one whose last line in the list comes later; the last leads to the first.
    uint16_t slot = first;
    int steps = 0;
    do {
      Check(brumin::MeshTextureTable[slot].ListName.str() == "FUZZ.LST", "a frame of the ring names its list");
      slot = brumin::MeshTextureTable[slot].Next;
      Check(slot != 0 && ++steps <= brumin::kMeshTextureSlots, "the ring leads back to its first frame");
    } while (slot != first);
    uint16_t again = 0;
    Check(!fuzz_files::StoppedFatally([&] { again = brumin::LoadMeshTexture("Fuzz.Lst", alpha); }),
          "a list asked for again stops nothing");
    Check(again != 0 && brumin::MeshTextureTable[again].ListName.str() == "FUZZ.LST",
          "a list asked for again is found by its name");
  }
  brumin::BindTexture(first, 1);
}

// Follows the two ".ANI" files, checking the table at each step. LOOP.ANI names FUZZ.ANI, so
// its redirection ends where FUZZ.ANI's does: the chains the base folder allows are far shorter
// than the bound.
inline void FollowAniFiles(bool alpha) {
  using fuzz_files::Check;
  uint16_t slots[2] = {};
  int i = 0;
  for (const char* name : {"fuzz.ani", "LOOP.ANI"}) {
    uint16_t& slot = slots[i++];
    Check(!fuzz_files::StoppedFatally([&] { slot = brumin::LoadTextureByName(name, alpha); }),
          "no .ANI file stops the program");
    Check(slot <= brumin::MeshTextureCount, "an .ANI file leads to a slot in use or 0");
    CheckTable();
  }
  Check(slots[0] == slots[1] || slots[0] == 0, "LOOP.ANI leads where FUZZ.ANI does");
}

// The whole of an input: the list and the two ".ANI" files.
inline void Run(const uint8_t* list, size_t size, bool alpha, int taken) {
  Prepare(list, size, alpha, taken);
  LoadList(alpha);
  FollowAniFiles(alpha);
}

// Empties the table after an input rather than before the next, so that what the input loaded is
// let go with it: libFuzzer takes an input that allocates more than it frees for a leak and runs
// it again under the leak checker. The one look for the log is made without a lookup scope: a
// scope would keep the folder's listing in tables built for it, a dozen allocations where a plain
// look allocates nothing.
inline void End() {
  brumin::ResetMeshTextures(fuzz_files::Base());
}

}  // namespace building_frame_lists
