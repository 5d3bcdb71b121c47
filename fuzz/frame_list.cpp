// The frame-list reader and the slot choice on arbitrary bytes, without the disk (see
// frame_lists.h). Only the lists FUZZ.LST and LAMP.LST (two frames) are read from disk; every other
// name fills its slot as a 4 x 4 bitmap found in a data folder would, so that a list of 255 names
// costs what the list reading and the slot choice cost (frame_list_files loads a few frames from
// disk).
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/render/graphics.h"
#include "engine/render/texturefiles.h"
#include "fuzz/file_host.h"
#include "fuzz/frame_lists.h"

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
  frame_lists::LoadAndCheck(data, size);
  return 0;
}
