// The building program's frame lists and ".ANI" redirections on arbitrary bytes, with the settings
// the program starts with, without the disk for the textures themselves: every name that takes a
// new slot fills it as a 4 x 4 bitmap found in a data folder would, so that a list of 200 names
// costs what the list reading, the redirections and the slot choice cost (brumin_frame_list_files
// loads a few frames from disk, and names that are found nowhere). The input is gfx\FUZZ.LST,
// loaded as an animation list (a ring of frames through the slots' Next fields), and the same
// bytes are gfx\FUZZ.ANI, whose third line names the texture to load instead: a bitmap, another
// ".ANI" file or one that is not there; gfx\LOOP.ANI names FUZZ.ANI again, so a chain runs into the
// bound of redirections.
//
// Input: byte 0, bit 0 the alpha mode, bits 1 to 7 times two the slots taken before (up to the
// table's 200 slots), so that the list also meets a full table; the rest is the file. Nothing of
// it may stop the program; the table stays within its 200 slots, and a list's ring leads from its
// first frame back to it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "apps/brumin/textures.h"
#include "engine/base/worldstate.h"
#include "fuzz/file_host.h"
#include "platform/platform.h"

using fuzz_files::Check;

namespace {

// What the load of a 4 x 4 bitmap leaves in the slot.
uint16_t FillWithoutDisk(uint16_t slot, const std::string&, bool alpha) {
  brumin::TMeshTexture& entry = brumin::MeshTextureTable[slot];
  entry.Width = 4;
  entry.Height = 4;
  entry.Alpha = alpha ? 1 : 0;
  entry.Pixels.assign(4 * 4 * (alpha ? 4 : 3), 0x80);
  brumin::UploadTexture(entry, 1);
  std::fill(std::begin(entry.FrameNames) + 1, std::end(entry.FrameNames), entry.FrameNames[0]);
  return slot;
}

bool Start() {
  fuzz_files::StartBuildingProgram();
  const std::string& base = fuzz_files::Base();
  fuzz_files::WriteBytes(base + "gfx/lamp.lst", "; two frames\r\nlamp1.bmp\r\nlamp2.bmp\r\n");
  fuzz_files::WriteBytes(base + "gfx/flag.ani", "QZ ANI\r\n1\r\nflag1.bmp\r\n");
  fuzz_files::WriteBytes(base + "gfx/LOOP.ANI", "QZ ANI\r\n1\r\nFUZZ.ANI\r\n");
  // The data folders are found from the current folder, the base.
  Base_DIR = "";
  brumin::ResetMeshTextures(base);
  brumin_textures_test::SetSlotFiller(FillWithoutDisk);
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
  const int taken = std::min<int>(2 * (data[0] >> 1), brumin::kMeshTextureSlots);
  fuzz_files::WriteInput("gfx/FUZZ.LST", data + 1, size - 1);
  fuzz_files::WriteInput("gfx/FUZZ.ANI", data + 1, size - 1);
  // Nothing changes the folders while the input runs (the program writes no log line here, as no
  // name is looked for on disk): they are listed once for all of its loads.
  const platform::LookupScope lookups;
  for (int i = 1; i <= taken; ++i) brumin::LoadTextureByName("taken" + std::to_string(i) + ".bmp", alpha);
  Check(brumin::MeshTextureCount == taken, "each new name takes a slot");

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
  // leak and runs it again under the leak checker. The log's folder is listed once for it.
  const platform::LookupScope lookups;
  brumin::ResetMeshTextures(fuzz_files::Base());
  return 0;
}
