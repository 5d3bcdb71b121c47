// The building program's frame lists and ".ANI" redirections on arbitrary bytes (see
// building_frame_lists.h), with the settings the program starts with, without the disk for the
// textures themselves: every name that takes a new slot fills it as a 4 x 4 bitmap found in a data
// folder would (but for the pixels), so that a list of 200 names costs what the list reading, the
// redirections and the slot choice cost (brumin_frame_list_files loads a few frames from disk, and
// names that are found nowhere).
//
// Input: byte 0, bit 0 the alpha mode, bits 1 to 7 times two the slots taken before (up to the
// table's 200 slots), so that the list also meets a full table; the rest is the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "apps/brumin/textures.h"
#include "fuzz/building_frame_lists.h"
#include "platform/platform.h"

namespace {

// What the load of a 4 x 4 bitmap leaves in the slot, but for its pixels: nothing the list
// reading, the redirections or the slot choice does reads them, and their allocation for each of up
// to 200 slots was the larger part of an input's time in a sanitizer build. The upload of real
// pixels is brumin_frame_list_files's, which loads its bitmaps from disk.
uint16_t FillWithoutDisk(uint16_t slot, const std::string&, bool alpha) {
  brumin::TMeshTexture& entry = brumin::MeshTextureTable[slot];
  entry.Width = 4;
  entry.Height = 4;
  entry.Alpha = alpha ? 1 : 0;
  brumin::UploadTexture(entry, 1);
  std::fill(std::begin(entry.FrameNames) + 1, std::end(entry.FrameNames), entry.FrameNames[0]);
  return slot;
}

bool Start() {
  building_frame_lists::Start();
  brumin_textures_test::SetSlotFiller(FillWithoutDisk);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = Start();
  (void)started;
  if (size > 0) {
    // Nothing changes the folders while the input runs (the program writes no log line here, as
    // no name is looked for on disk): they are listed once for all of its loads.
    const platform::LookupScope lookups;
    building_frame_lists::Run(data + 1, size - 1, (data[0] & 1) != 0,
                              std::min<int>(2 * (data[0] >> 1), brumin::kMeshTextureSlots));
  }
  building_frame_lists::End();
  return 0;
}
