// The font reader on arbitrary bytes: ui\FUZZ.fnt is read into the glyph table (its picture is
// missing, so the placeholder texture stands in), the font is selected and a text of every
// character code, with line breaks, is laid out and drawn through a batch stand-in.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/render/fonts.h"
#include "fuzz/file_host.h"

using fuzz_files::Check;

namespace {

TFont3D& Font() {
  static TFont3D* font = new TFont3D();
  return *font;
}

void Batch(const TInterleavedVertex* vertices, int32_t count) {
  Check(vertices != nullptr, "a batch has vertices");
  Check(count > 0 && count <= kFontBatchVertices && count % 6 == 0, "a batch holds whole glyphs, at most 306 vertices");
}

std::string EveryCharacter() {
  std::string s;
  for (int c = 0; c < 256; ++c) s += static_cast<char>(c);
  return s + "\r\nX\rY";
}

bool Start() {
  fuzz_files::Start();
  font3d_test::SetBatchDrawer(Batch);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = Start();
  (void)started;
  fuzz_files::ResetTextures();
  CurrentFont = nullptr;
  fuzz_files::WriteInput("ui/FUZZ.fnt", data, size);
  TFont3D& font = Font();
  if (fuzz_files::StoppedFatally([&] { LoadFont(font, "FUZZ"); })) return 0;

  // Every glyph holds the file's floats unchanged; glyphs the file does not reach are zero. The
  // table is compared whole with the file's bytes, zero-padded (a byte at a time, the comparisons
  // of this check cost more than the load).
  static_assert(sizeof(font.Glyphs) == kFontFileSize, "the glyph table is the file's image");
  uint8_t expected[kFontFileSize] = {};
  std::memcpy(expected, data, std::min<size_t>(size, kFontFileSize));
  for (size_t c = 0; c < 256; ++c) {
    // An advance or height (fields 1 and 2) that no integer can hold is taken as 0.
    for (size_t at : {28 * c + 4, 28 * c + 8}) {
      float v;
      std::memcpy(&v, expected + at, 4);
      if (!(std::fabs(static_cast<double>(v)) <= static_cast<double>(INT32_MAX))) std::memset(expected + at, 0, 4);
    }
  }
  Check(std::memcmp(font.Glyphs, expected, kFontFileSize) == 0, "every glyph field holds the file's value");
  Check(font.TextureSlot >= 1 && font.TextureSlot <= kTextureSlots, "the font's picture has a slot");

  static const std::string& every = *new std::string(EveryCharacter());
  SelectFont(&font);
  SetTextPos(1.0f, 2.0f, 3.0f);
  DrawText(every);
  // The measures stay inside the integer range whatever the glyphs hold.
  (void)TextWidth(every);
  (void)TextHeight(every);
  SetFontScale(1.0e30f);
  (void)TextWidth(every);
  (void)TextHeight(every);
  return 0;
}
