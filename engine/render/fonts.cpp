/*
 * Loads bitmap fonts and lays text out as textured triangles in the current model-view plane.
 * LoadFont fills a TFont3D from its glyph table (ReadFontFile, then ReadFontGlyphs) and from its
 * texture, whose pixel size becomes the scale; SelectFont makes it CurrentFont and binds that
 * texture. DrawText passes through DrawTextWrapped, which splits the text at CR and hands each
 * line to DrawLine; DrawLine emits two triangles per byte at TextCursor, moves the cursor on and
 * flushes full batches through DrawBatch. CurrentFont, TextCursor and TextColour are shared state,
 * and measuring or drawing does nothing until a font is selected.
 */
#include "engine/render/fonts.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/base/diagnostics.h"
#include "engine/base/maths.h"
#include "engine/base/text.h"
#include "engine/files/repository.h"
#include "engine/render/texturefiles.h"
#include "platform/platform.h"

TFont3D* CurrentFont = nullptr;
TVector TextCursor = {0.0f, 0.0f, 0.0f};
uint8_t TextColour[4] = {255, 255, 255, 255};

namespace {

// Test hook set by font3d_test::SetBatchDrawer; while it is null, batches go to
// Gra_DrawVertexArray.
void (*g_batchDrawer)(const TInterleavedVertex*, int32_t) = nullptr;

// Assembles the four bytes least significant first, so the file is read as little-endian whatever
// the machine's byte order; memcpy then reinterprets the bits as a float.
float ReadFloat(const uint8_t* p) {
  const uint32_t bits = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                        static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

void DrawBatch(const TInterleavedVertex* vertices, int32_t count) {
  if (g_batchDrawer)
    g_batchDrawer(vertices, count);
  else
    Gra_DrawVertexArray(vertices, count);
}

// Measuring looks at the first 255 bytes only, so a 300-byte text is measured as its first 255.
std::string ShortText(const std::string& text) { return text.size() > 255 ? text.substr(0, 255) : text; }

// Every vertex takes TextColour as it is when the vertex is built, so a colour change applies from
// the next character drawn.
void Vertex(TInterleavedVertex& v, float x, float y, float z, float u, float t) {
  v.x = x;
  v.y = y;
  v.z = z;
  v.r = TextColour[0];
  v.g = TextColour[1];
  v.b = TextColour[2];
  v.a = TextColour[3];
  v.u = u;
  v.v = t;
}

// One line of text without CR, from TextCursor on.
void DrawLine(const std::string& line) {
  const TFont3D& font = *CurrentFont;
  // Mode 2 (alpha test above 0.1 plus blending) is used for alpha fonts, and mode 1 (alpha test
  // above 0.7, no blending) for colour-keyed ones.
  Gra_SetBlendMode(font.Alpha ? 2 : 1);
  TInterleavedVertex batch[kFontBatchVertices];
  int32_t n = 0;
  for (unsigned char c : line) {
    // The byte is read as unsigned, so every char value, including those above 127, picks one of
    // the 256 glyphs.
    const TFontGlyph& g = font.Glyphs[c];
    // The drawn width comes from the glyph's texture span, not from Advance: a glyph spanning 0.25
    // to 0.375 of a 256-wide texture at scale 256 is 32 units wide.
    const float w = (g.Right - g.Left) * font.XScale;
    const float h = g.Height * font.YScale;
    const float x = TextCursor.x, y = TextCursor.y, z = TextCursor.z;
    // Each quad is two triangles, bottom-left, bottom-right, top-right and then bottom-left,
    // top-right, top-left, which makes six vertices per character.
    Vertex(batch[n++], x, y, z, g.Left, g.Bottom);
    Vertex(batch[n++], x + w, y, z, g.Right, g.Bottom);
    Vertex(batch[n++], x + w, y + h, z, g.Right, g.Top);
    Vertex(batch[n++], x, y, z, g.Left, g.Bottom);
    Vertex(batch[n++], x + w, y + h, z, g.Right, g.Top);
    Vertex(batch[n++], x, y + h, z, g.Left, g.Top);
    // The cursor moves by Advance, which may differ from the drawn width w.
    TextCursor.x += g.Advance * font.XScale;
    // After a flush n is at most 300 when the next character starts, so its six vertices fit
    // exactly into the 306 slots.
    if (n > kFontBatchVertices - 6) {
      DrawBatch(batch, n);
      n = 0;
    }
  }
  // Sends the remainder; an empty line draws nothing.
  if (n > 0) DrawBatch(batch, n);
}

}  // namespace

namespace font3d_test {
void SetBatchDrawer(void (*drawer)(const TInterleavedVertex*, int32_t)) { g_batchDrawer = drawer; }
}  // namespace font3d_test

// Glyph c is read from offset 28 * c as seven floats in TFontGlyph order, so bytes must hold at
// least 7,168.
void ReadFontGlyphs(const uint8_t* bytes, TFontGlyph glyphs[256]) {
  for (int c = 0; c < 256; ++c) {
    const uint8_t* p = bytes + 28 * c;
    TFontGlyph& g = glyphs[c];
    g.XOffset = ReadFloat(p);
    g.Advance = ReadFloat(p + 4);
    g.Height = ReadFloat(p + 8);
    g.Left = ReadFloat(p + 12);
    g.Bottom = ReadFloat(p + 16);
    g.Right = ReadFloat(p + 20);
    g.Top = ReadFloat(p + 24);
  }
}

void ReadFontFile(const std::string& path, TFontGlyph glyphs[256]) {
  // The buffer is zeroed first, so glyphs beyond the end of a short file read as all-zero floats,
  // that is, as empty glyphs.
  uint8_t bytes[kFontFileSize] = {};
  TRepositoryFile f;
  xAssign(f, path);
  xReset(f, 1);
  // got is the number of bytes actually read; it only decides whether to warn.
  const int32_t got = xBlockRead(f, bytes, kFontFileSize);
  xClose(f);
  if (got < kFontFileSize)
    SYS_Warning("WARNING: Font3D: LoadFont: " + path + " is shorter than 7168 bytes, the missing glyphs are empty");
  ReadFontGlyphs(bytes, glyphs);
  // Advances and heights are measured into integers: one that is no finite number or lies
  // beyond the integer range is taken as 0.
  int32_t unusable = 0;
  for (int c = 0; c < 256; ++c) {
    TFontGlyph& g = glyphs[c];
    for (float* v : {&g.Advance, &g.Height}) {
      if (std::fabs(static_cast<double>(*v)) <= static_cast<double>(INT32_MAX)) continue;  // NaN fails too
      *v = 0.0f;
      ++unusable;
    }
  }
  if (unusable > 0)
    SYS_Warning("WARNING: Font3D: LoadFont: " + path + ": " + std::to_string(unusable) +
                " glyph advances or heights are not finite or beyond the integer range, 0 is used");
}

void LoadFont(TFont3D& font, const std::string& name) {
  // The font file and its bitmap are looked for in the same folders: those are asked once.
  const platform::LookupScope lookups;
  SYS_DebugOut("Loading font " + name + "...");
  font.Name = name;
  ReadFontFile(kUIFolder + xRecordFileName(kUIFolder, name + ".fnt"), font.Glyphs);
  // The alpha choice depends only on the substring "alpha" in the name, matched exactly as
  // written.
  font.Alpha = name.find("alpha") != std::string::npos ? 1 : 0;
  font.TextureSlot = LoadTexture(name + ".bmp", font.Alpha ? 3 : 1, -1, false);
  // The scale starts as the texture's pixel size, so glyph values in texture units become pixels:
  // an Advance of 0.0625 on a 256-wide texture moves 16 units.
  font.XScale = static_cast<float>(TextureTable[font.TextureSlot].Width);
  font.YScale = static_cast<float>(TextureTable[font.TextureSlot].Height);
}

void SelectFont(TFont3D* font) {
  if (!font) SYS_BREAKPROGRAM("ERROR: Selected Font is NIL");
  CurrentFont = font;
  Gra_SetTexture(font->TextureSlot);
  // The scale is reset to the texture size on every selection, so a factor set earlier for this
  // font does not carry over.
  SetFontScale(1.0f);
}

void SetFontScale(float factor) {
  if (!CurrentFont) return;
  // A slot beyond the table falls back to slot 0, which InitTextureTable sets to 2 by 2.
  const uint16_t slot = CurrentFont->TextureSlot <= kTextureSlots ? CurrentFont->TextureSlot : 0;
  // A factor of 2 on a 256 by 128 texture gives scales of 512 and 256, which doubles every glyph.
  CurrentFont->XScale = static_cast<float>(TextureTable[slot].Width) * factor;
  CurrentFont->YScale = static_cast<float>(TextureTable[slot].Height) * factor;
}

void SetTextPos(float x, float y, float z) { TextCursor = {x, y, z}; }

int32_t TextWidth(const std::string& text) {
  if (!CurrentFont) return 0;
  float sum = 0.0f;
  // The sum stays a float and is rounded once at the end, so fractional advances add up before any
  // rounding.
  for (unsigned char c : ShortText(text)) sum += CurrentFont->XScale * CurrentFont->Glyphs[c].Advance;
  return RoundToInt(sum);  // a scale that makes the sum leave the integer range saturates
}

int32_t TextHeight(const std::string& text) {
  if (!CurrentFont) return 0;
  float highest = 0.0f;
  for (unsigned char c : ShortText(text)) {
    // Negative heights never beat the starting 0, so the result is never below 0.
    const float h = CurrentFont->YScale * CurrentFont->Glyphs[c].Height;
    if (h > highest) highest = h;
  }
  return RoundToInt(highest);
}

void DrawText(const std::string& text) { DrawTextWrapped(text); }

void DrawTextWrapped(const std::string& text) {
  if (!CurrentFont) return;
  // Line spacing is the height of 'X' at the current scale, whatever glyphs the lines contain.
  const float lineHeight = CurrentFont->YScale * CurrentFont->Glyphs[static_cast<unsigned char>('X')].Height;
  const float startX = TextCursor.x;
  float y = TextCursor.y;
  const float z = TextCursor.z;
  std::string rest;
  rest.reserve(text.size());
  // Dropping LF first makes CR LF and a lone CR each break the line once, while a lone LF breaks
  // nothing.
  for (char c : text)
    if (c != '\n') rest += c;
  size_t cr;
  // Each pass draws up to the next CR and raises y by lineHeight for the following line: "a\rb"
  // draws a at y and b at y plus lineHeight.
  while ((cr = rest.find('\r')) != std::string::npos) {
    TextCursor = {startX, y, z};
    DrawLine(rest.substr(0, cr));
    rest.erase(0, cr + 1);
    y += lineHeight;
  }
  // The text after the last CR, which may be empty, is drawn last, and the cursor ends after it.
  TextCursor = {startX, y, z};
  DrawLine(rest);
}
