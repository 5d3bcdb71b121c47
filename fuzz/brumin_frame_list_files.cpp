// The building program's frame lists and ".ANI" redirections (see building_frame_lists.h) with
// their textures loaded from disk, with the settings the program starts with: the base folder
// holds a few bitmaps in gfx\ and gfx_hi\, and every other name is found nowhere, which writes its
// line to "logfile.txt". Each such frame costs the folders' lookups and a write, so the list is
// the input's bytes up to its third line end (CR LF, LF or CR, as the program reads them: an ".ANI"
// file keeps its third line) and at most 512 of them: at most three frames. The list's bound of 200 frames, the full table and the chains of redirections are
// brumin_frame_list's, which reads the whole input without loading textures.
//
// Input: byte 0, bit 0 the alpha mode, bits 1 and 2 the slots taken before by names of no file
// (0 to 3); the rest is the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/building_frame_lists.h"
#include "fuzz/file_host.h"
#include "platform/platform.h"

namespace {

constexpr size_t kListBytes = 512;
constexpr int kListLines = 3;

bool Start() {
  building_frame_lists::Start();
  const std::string& base = fuzz_files::Base();
  for (const char* texture : {"lamp1.bmp", "lamp2.bmp", "blink1.bmp", "blink2.bmp", "flag1.bmp"})
    fuzz_files::WriteBytes(base + "gfx/" + texture, fuzz_files::PlaceholderBitmap());
  fuzz_files::WriteBytes(base + "gfx_hi/hi.bmp", fuzz_files::PlaceholderBitmap());
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = Start();
  (void)started;
  if (size > 0) {
    const uint8_t* file = data + 1;
    size_t list = std::min(size - 1, kListBytes);
    for (size_t i = 0, ends = 0; i < list; ++i) {
      if (file[i] != '\r' && file[i] != '\n') continue;
      if (file[i] == '\r' && i + 1 < list && file[i + 1] == '\n') ++i;
      if (++ends == kListLines) list = i + 1;
    }
    // The input's loads are one operation, as a mesh's textures are in the program: the folders
    // are listed once for all of them, and again only after the log of missing names is made or
    // first lengthened (the program's own writes drop what is kept; see platform::LookupScope).
    const platform::LookupScope lookups;
    building_frame_lists::Run(file, list, (data[0] & 1) != 0, (data[0] >> 1) & 3);
  }
  building_frame_lists::End();
  return 0;
}
