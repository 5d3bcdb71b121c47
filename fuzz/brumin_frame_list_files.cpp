// The building program's frame lists (see building_frame_lists.h) with their textures loaded from
// disk, with the settings the program starts with: the base folder holds a few bitmaps in gfx\ and
// gfx_hi\, and every other name is found nowhere, which writes its line to "logfile.txt". Each
// such frame costs the folders' lookups and a write, so the list is the input's bytes up to its
// third line end and at most 512 of them: at most three frames. The list's bound of 200 frames,
// the full table and the chains of redirections are brumin_frame_list's, which reads the whole
// input without loading textures; the ".ANI" files with their textures from disk are
// brumin_frame_list_ani's.
//
// Input: byte 0, bit 0 the alpha mode, bits 1 and 2 the slots taken before by names of no file
// (0 to 3); the rest is the file.
#include <cstddef>
#include <cstdint>

#include "fuzz/building_frame_lists.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = building_frame_lists::StartWithBitmaps();
  (void)started;
  if (size > 0) {
    const bool alpha = (data[0] & 1) != 0;
    // The input's loads are one operation, as a mesh's textures are in the program: the folders
    // are listed once for all of them, and again only after the log of missing names is made or
    // first lengthened (the program's own writes drop what is kept; see platform::LookupScope).
    const platform::LookupScope lookups;
    building_frame_lists::Prepare(data + 1, building_frame_lists::ThreeLines(data + 1, size - 1), alpha,
                                  (data[0] >> 1) & 3);
    building_frame_lists::LoadList(alpha);
  }
  building_frame_lists::End();
  return 0;
}
