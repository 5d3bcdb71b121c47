// The frame-list reader and the slot choice on arbitrary bytes, without the disk: gfx\FUZZ.LST is
// loaded as an animated texture, every line that is not a comment naming a frame, which takes a
// game slot of its own. Only the lists FUZZ.LST and LAMP.LST (two frames) are read from disk; every
// other name fills its slot as a 4 x 4 bitmap found in a data folder would, so that a list of 255
// names costs what the list reading and the slot choice cost (frame_list_files loads a few frames
// from disk). The first byte picks the texture state (its low two bits) and the texture detail
// (bits 2 and 3). A list of more than 255 frames and more than 1,000 frames over all lists stop
// fatally, as the reader is meant to.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/worldstate.h"
#include "engine/render/graphics.h"
#include "engine/render/texturefiles.h"
#include "fuzz/file_host.h"

using fuzz_files::Check;

namespace {

// What a 4 x 4 bitmap's load leaves in its slot; the two lists come from disk.
void FillWithoutDisk(uint16_t slot, const std::string& name, uint8_t state, bool smooth) {
  if (name == "FUZZ.LST" || name == "LAMP.LST") {
    LoadTextureIntoSlot(slot, name, state, smooth);
    return;
  }
  TTextureEntry& e = TextureTable[slot];
  e.Width = 4;
  e.Height = 4;
  e.State = state;
  e.Smooth = smooth ? 1 : 0;
  e.Colour[0] = e.Colour[1] = e.Colour[2] = 0;
  e.GLName = ++TextureNameCounter;
  e.FrameCount = 0;
  e.FirstFrame = 0;
  e.Name = name;
}

bool Start() {
  fuzz_files::Start();
  fuzz_files::WriteBytes(fuzz_files::Base() + "gfx/LAMP.LST", "; two frames\r\nlamp1.bmp\r\nlamp2.bmp\r\n");
  texturefiles_test::SetSlotFiller(FillWithoutDisk);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = Start();
  (void)started;
  fuzz_files::ResetTextures();
  fuzz_files::WriteInput("gfx/FUZZ.LST", data, size);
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
