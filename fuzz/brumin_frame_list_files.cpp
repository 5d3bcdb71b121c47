// The building program's frame lists and ".ANI" redirections with their textures loaded from disk,
// with the settings the program starts with: the base folder holds a few bitmaps in gfx\ and
// gfx_hi\, and every other name is found nowhere, which writes its line to "logfile.txt". Each
// such frame costs the folders' lookups and a write, so the list is the input's bytes up to its
// fourth line end (CR or LF) and at most 1,024 of them: at most five frames. The list's bound of
// 200 frames, the full table and the chains of redirections are brumin_frame_list's, which reads
// the whole input without loading textures. The same bytes are gfx\FUZZ.ANI, whose third line
// names the texture to load instead; gfx\LOOP.ANI names FUZZ.ANI again.
//
// Input: byte 0, bit 0 the alpha mode, bits 1 and 2 the slots taken before by names of no file
// (0 to 3); the rest is the file. Nothing of it may stop the program; the table stays within its
// 200 slots, and a list's ring leads from its first frame back to it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "apps/brumin/textures.h"
#include "engine/base/worldstate.h"
#include "fuzz/file_host.h"

using fuzz_files::Check;

namespace {

constexpr size_t kListBytes = 1024;
constexpr int kListLines = 4;

bool Start() {
  fuzz_files::StartBuildingProgram();
  const std::string& base = fuzz_files::Base();
  for (const char* texture : {"lamp1.bmp", "lamp2.bmp", "blink1.bmp", "blink2.bmp", "flag1.bmp"})
    fuzz_files::WriteBytes(base + "gfx/" + texture, fuzz_files::PlaceholderBitmap());
  fuzz_files::WriteBytes(base + "gfx_hi/hi.bmp", fuzz_files::PlaceholderBitmap());
  fuzz_files::WriteBytes(base + "gfx/lamp.lst", "; two frames\r\nlamp1.bmp\r\nlamp2.bmp\r\n");
  fuzz_files::WriteBytes(base + "gfx/flag.ani", "QZ ANI\r\n1\r\nflag1.bmp\r\n");
  fuzz_files::WriteBytes(base + "gfx/LOOP.ANI", "QZ ANI\r\n1\r\nFUZZ.ANI\r\n");
  // The data folders are found from the current folder, the base.
  Base_DIR = "";
  brumin::ResetMeshTextures(base);
  return true;
}

void CheckTable() {
  Check(brumin::MeshTextureCount <= brumin::kMeshTextureSlots, "at most 200 texture slots");
  for (int s = 1; s <= brumin::MeshTextureCount; ++s)
    Check(brumin::MeshTextureTable[s].Next <= brumin::MeshTextureCount, "a ring leads to a slot in use");
}

void Run(const uint8_t* data, size_t size) {
  if (size == 0) return;
  const bool alpha = (data[0] & 1) != 0;
  const int taken = (data[0] >> 1) & 3;
  size_t list = std::min(size - 1, kListBytes);
  for (size_t i = 0, ends = 0; i < list; ++i)
    if ((data[1 + i] == '\r' || data[1 + i] == '\n') && ++ends == kListLines) list = i + 1;
  fuzz_files::WriteInput("gfx/FUZZ.LST", data + 1, list);
  fuzz_files::WriteInput("gfx/FUZZ.ANI", data + 1, list);
  for (int i = 1; i <= taken; ++i) brumin::LoadTextureByName("taken" + std::to_string(i) + ".bmp", alpha);
  Check(brumin::MeshTextureCount == taken, "each missing name takes a slot");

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

  for (const char* name : {"fuzz.ani", "LOOP.ANI"}) {
    uint16_t slot = 0;
    Check(!fuzz_files::StoppedFatally([&] { slot = brumin::LoadTextureByName(name, alpha); }),
          "no .ANI file stops the program");
    Check(slot <= brumin::MeshTextureCount, "an .ANI file leads to a slot in use or 0");
    CheckTable();
  }
  brumin::BindTexture(first, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = Start();
  (void)started;
  Run(data, size);
  // The table is emptied after each input rather than before the next, so that what the input
  // loaded is let go with it: libFuzzer takes an input that allocates more than it frees for a
  // leak and runs it again under the leak checker.
  brumin::ResetMeshTextures(fuzz_files::Base());
  return 0;
}
