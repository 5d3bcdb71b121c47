// What the frame-list targets of the engine share: gfx\FUZZ.LST is loaded as an animated texture,
// every line that is not a comment naming a frame, which takes a game slot of its own. The first
// byte picks the texture state (its low two bits) and the texture detail (bits 2 and 3). A list
// keeps at most 255 frames, and the frames of all lists stay within the 1,000 of the frame table;
// the reader leaves the list's entry and its frames in the tables.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/base/worldstate.h"
#include "engine/render/graphics.h"
#include "engine/render/texturefiles.h"
#include "fuzz/file_host.h"

namespace frame_lists {

// Loads gfx\FUZZ.LST (written already) with the state and detail of the input's first byte and
// checks the tables after it.
inline void LoadAndCheck(const uint8_t* data, size_t size) {
  using fuzz_files::Check;
  const uint8_t state = size > 0 ? data[0] & 3 : 0;
  GameOptions[kTextureDetailOption] = size > 0 ? (data[0] >> 2) & 3 : 0;
  uint16_t slot = 0;
  if (fuzz_files::StoppedFatally([&] { slot = LoadTexture("fuzz.lst", state, 0, true); })) return;

  Check(slot > kUITextureSlots && slot <= kTextureSlots, "a frame list takes a game slot");
  const TTextureEntry& e = TextureTable[slot];
  Check(e.Name.str() == "FUZZ.LST", "the list's entry holds its name");
  Check(TextureFrameCount <= kTextureFrameSlots, "at most 1,000 frames");
  if (e.FrameCount == 0) {
    Check(e.FirstFrame == 0, "a list without frames is not animated");
    return;
  }
  Check(e.GLName == 0, "an animated entry has no GL name");
  Check(e.FirstFrame >= 1 && e.FirstFrame + e.FrameCount - 1u <= TextureFrameCount, "the frames lie in the frame table");
  for (uint32_t i = e.FirstFrame; i < e.FirstFrame + e.FrameCount; ++i) {
    const uint16_t frame = TextureFrames[i];
    Check(frame >= 1 && frame <= kTextureSlots && frame <= TextureCount, "a frame is a slot in use");
    Check(!TextureTable[frame].Name.empty(), "a frame's slot holds a name");
  }
  Gra_SetTexture(slot);
}

}  // namespace frame_lists
