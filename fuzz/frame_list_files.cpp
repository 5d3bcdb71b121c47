// Frame lists whose frames are loaded from disk, on arbitrary bytes: gfx\FUZZ.LST is loaded as an
// animated texture, every line that is not a comment naming a frame, which is loaded as a game
// texture of its own from ui\, gfx_hi\ (shrunk by the texture detail), gfx\ or buildings\, which
// hold a few bitmaps and lists, or as the placeholder for names that are not found. Each frame
// costs two reads of its bitmap, so the list is the input's bytes up to its fourth CR and at most
// 1,024 of them: at most nine frames. The list's bounds (255 frames, 1,000 over all lists) are
// frame_list's, which reads the whole input without the disk. The first byte picks the texture
// state (its low two bits) and the texture detail (bits 2 and 3).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/worldstate.h"
#include "engine/render/graphics.h"
#include "engine/render/texturefiles.h"
#include "fuzz/file_host.h"

using fuzz_files::Check;

namespace {

constexpr size_t kListBytes = 1024;
constexpr int kListLines = 4;

// A 24-bit bitmap of side x side grey pixels.
std::string Bitmap(int32_t side) {
  std::string s = "BM";
  const uint32_t pixels = static_cast<uint32_t>(side * side * 3);
  fuzz_files::PutU32(s, 54 + pixels);
  fuzz_files::PutU32(s, 0);
  fuzz_files::PutU32(s, 54);
  fuzz_files::PutU32(s, 40);
  fuzz_files::PutU32(s, static_cast<uint32_t>(side));
  fuzz_files::PutU32(s, static_cast<uint32_t>(side));
  fuzz_files::PutU16(s, 1);
  fuzz_files::PutU16(s, 24);
  for (int i = 0; i < 6; ++i) fuzz_files::PutU32(s, 0);
  return s + std::string(pixels, '\x80');
}

bool Start() {
  fuzz_files::Start();
  const std::string& base = fuzz_files::Base();
  for (const char* texture : {"gfx/blink1.bmp", "gfx/blink2.bmp", "ui/ui.bmp", "buildings/house.bmp"})
    fuzz_files::WriteBytes(base + texture, Bitmap(4));
  // A side the texture detail halves twice, and one it cannot halve.
  fuzz_files::WriteBytes(base + "gfx_hi/hi.bmp", Bitmap(16));
  fuzz_files::WriteBytes(base + "gfx_hi/small.bmp", Bitmap(4));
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
    if (data[i] == '\r' && ++ends == kListLines) list = i + 1;
  fuzz_files::WriteInput("gfx/FUZZ.LST", data, list);
  const uint8_t state = size > 0 ? data[0] & 3 : 0;
  GameOptions[kTextureDetailOption] = size > 0 ? (data[0] >> 2) & 3 : 0;
  uint16_t slot = 0;
  if (fuzz_files::StoppedFatally([&] { slot = LoadTexture("fuzz.lst", state, 0, true); })) return 0;

  Check(slot > kUITextureSlots && slot <= kTextureSlots, "a frame list takes a game slot");
  const TTextureEntry& e = TextureTable[slot];
  Check(e.Name.str() == "FUZZ.LST" && e.GLName == 0, "the list's entry holds its name and no GL name");
  Check(TextureFrameCount <= kTextureFrameSlots, "at most 1,000 frames");
  if (e.FrameCount == 0) {
    Check(e.FirstFrame == 0, "a list without frames is not animated");
    return 0;
  }
  Check(e.FirstFrame >= 1 && e.FirstFrame + e.FrameCount - 1u <= TextureFrameCount, "the frames lie in the frame table");
  for (uint32_t i = e.FirstFrame; i < e.FirstFrame + e.FrameCount; ++i) {
    const uint16_t frame = TextureFrames[i];
    Check(frame >= 1 && frame <= kTextureSlots && frame <= TextureCount, "a frame is a slot in use");
    Check(!TextureTable[frame].Name.empty(), "a frame's slot holds a name");
  }
  Gra_SetTexture(slot);
  return 0;
}
