// Frame lists whose frames are loaded from disk, on arbitrary bytes (see frame_lists.h): each frame
// is loaded as a game texture of its own from ui\, gfx_hi\ (shrunk by the texture detail), gfx\ or
// buildings\, which hold a few bitmaps and lists, or as the placeholder for names that are not
// found. Each frame costs a search of the folders and a read of its bitmap, so the list is the
// input's bytes up to its third CR or LF and at most 768 of them: at most six frames. The list's bounds
// (255 frames, 1,000 over all lists) are frame_list's, which reads the whole input without the disk.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/file_host.h"
#include "fuzz/frame_lists.h"

namespace {

constexpr size_t kListBytes = 768;
constexpr int kListLines = 3;

bool Start() {
  fuzz_files::Start();
  const std::string& base = fuzz_files::Base();
  for (const char* texture : {"gfx/blink1.bmp", "gfx/blink2.bmp", "ui/ui.bmp", "buildings/house.bmp"})
    fuzz_files::WriteBytes(base + texture, fuzz_files::GreyBitmap(4));
  // A side the texture detail halves twice, and one it cannot halve.
  fuzz_files::WriteBytes(base + "gfx_hi/hi.bmp", fuzz_files::GreyBitmap(16));
  fuzz_files::WriteBytes(base + "gfx_hi/small.bmp", fuzz_files::GreyBitmap(4));
  fuzz_files::WriteBytes(base + "gfx/lamp.lst", "; two frames\r\nblink1.bmp\r\nhi.bmp\r\n");
  fuzz_files::WriteBytes(base + "buildings/sign.lst", "house.bmp\r\nLamp.Lst\r\n");
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = Start();
  (void)started;
  fuzz_files::ResetTextures();
  size_t list = std::min(size, kListBytes);
  for (size_t i = 0, ends = 0; i < list; ++i)
    if ((data[i] == '\r' || data[i] == '\n') && ++ends == kListLines) list = i + 1;
  fuzz_files::WriteInput("gfx/FUZZ.LST", data, list);
  frame_lists::LoadAndCheck(data, size);
  return 0;
}
