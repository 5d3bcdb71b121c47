// The building program's ".ANI" redirections (see building_frame_lists.h) with their textures
// loaded from disk, with the settings the program starts with, and gfx\FUZZ.ANI rewritten between
// two rounds of requests. The base folder holds a few bitmaps in gfx\ and gfx_hi\; every other
// name is found nowhere, which writes its line to "logfile.txt" (and so drops what the load kept
// of the folders and of the ".ANI" files read). Only an ".ANI" file's third line counts, so each
// version of the file is the input's bytes up to a third line end and at most 512 of them. The
// lists are brumin_frame_list_files's, the chains and the full table brumin_frame_list's.
//
// Input: byte 0, bit 0 the alpha mode, bits 1 and 2 the slots taken before by names of no file
// (0 to 3); then the first version of FUZZ.ANI and, from its cut on, the second. Each round asks
// for fuzz.ani and LOOP.ANI under one lookup scope; the second round's scope is a new one, as the
// program's next operation would be, and must find the file's new third line rather than what
// the first round kept of the old one. An input that ends at the first version's cut has no
// second version and no second round (a second version of no bytes is a single line end).
#include <cstddef>
#include <cstdint>

#include "fuzz/building_frame_lists.h"
#include "fuzz/file_host.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = building_frame_lists::StartWithBitmaps();
  (void)started;
  if (size > 0) {
    const bool alpha = (data[0] & 1) != 0;
    const uint8_t* file = data + 1;
    const size_t rest = size - 1;
    const size_t first = building_frame_lists::ThreeLines(file, rest);
    {
      const platform::LookupScope lookups;
      building_frame_lists::Prepare(file, first, alpha, (data[0] >> 1) & 3);
      building_frame_lists::FollowAniFiles(alpha);
    }
    if (first < rest) {
      const size_t second = building_frame_lists::ThreeLines(file + first, rest - first);
      fuzz_files::WriteInput("gfx/FUZZ.LST", file + first, second);  // FUZZ.ANI too
      const platform::LookupScope lookups;
      building_frame_lists::FollowAniFiles(alpha);
    }
  }
  building_frame_lists::End();
  return 0;
}
