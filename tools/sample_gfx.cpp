/*
 * Writes the sample graphics a run needs into a directory tree: drawn textures as 24-bit BMP
 * files, a two-frame animated texture with its frame list, and a bitmap font made of a picture and
 * a table of glyph rectangles. Each texture has a small pixel function that MakeBmp calls once per
 * pixel, storing the bottom row first. The font picture draws each printable character's 5x7 dot
 * pattern into a 16-column grid of cells, and MakeFontFile describes the same grid as fractions of
 * the picture. All output goes through WriteWhole, which keeps the errno of a failed write so the
 * caller's message names the real cause.
 */
#include "tools/sample_gfx.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/platform.h"

namespace sample_gfx {

namespace {

// The dot patterns of ' ' to '~', drawn for this font.
const char* const kGlyphs[95][7] = {
    {".....", ".....", ".....", ".....", ".....", ".....", "....."},  // space
    {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."},  // !
    {".#.#.", ".#.#.", ".....", ".....", ".....", ".....", "....."},  // "
    {".#.#.", ".#.#.", "#####", ".#.#.", "#####", ".#.#.", ".#.#."},  // #
    {"..#..", ".####", "#.#..", ".###.", "..#.#", "####.", "..#.."},  // $
    {"##...", "##..#", "...#.", "..#..", ".#...", "#..##", "...##"},  // %
    {".##..", "#..#.", "#.#..", ".#...", "#.#.#", "#..#.", ".##.#"},  // &
    {"..#..", "..#..", ".#...", ".....", ".....", ".....", "....."},  // '
    {"...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#."},  // (
    {".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#..."},  // )
    {".....", "..#..", "#.#.#", ".###.", "#.#.#", "..#..", "....."},  // *
    {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."},  // +
    {".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."},  // ,
    {".....", ".....", ".....", "#####", ".....", ".....", "....."},  // -
    {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."},  // .
    {".....", "....#", "...#.", "..#..", ".#...", "#....", "....."},  // /
    {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."},  // 0
    {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."},  // 1
    {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"},  // 2
    {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."},  // 3
    {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."},  // 4
    {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."},  // 5
    {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."},  // 6
    {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."},  // 7
    {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."},  // 8
    {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."},  // 9
    {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."},  // :
    {".....", ".##..", ".##..", ".....", ".##..", "..#..", ".#..."},  // ;
    {"...#.", "..#..", ".#...", "#....", ".#...", "..#..", "...#."},  // <
    {".....", ".....", "#####", ".....", "#####", ".....", "....."},  // =
    {".#...", "..#..", "...#.", "....#", "...#.", "..#..", ".#..."},  // >
    {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."},  // ?
    {".###.", "#...#", "....#", ".##.#", "#.#.#", "#.#.#", ".###."},  // @
    {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"},  // A
    {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."},  // B
    {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."},  // C
    {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."},  // D
    {"#####", "#....", "#....", "####.", "#....", "#....", "#####"},  // E
    {"#####", "#....", "#....", "####.", "#....", "#....", "#...."},  // F
    {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"},  // G
    {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"},  // H
    {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."},  // I
    {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."},  // J
    {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"},  // K
    {"#....", "#....", "#....", "#....", "#....", "#....", "#####"},  // L
    {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"},  // M
    {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"},  // N
    {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."},  // O
    {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."},  // P
    {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"},  // Q
    {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"},  // R
    {".####", "#....", "#....", ".###.", "....#", "....#", "####."},  // S
    {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."},  // T
    {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."},  // U
    {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."},  // V
    {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."},  // W
    {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"},  // X
    {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."},  // Y
    {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"},  // Z
    {".###.", ".#...", ".#...", ".#...", ".#...", ".#...", ".###."},  // [
    {".....", "#....", ".#...", "..#..", "...#.", "....#", "....."},  // backslash
    {".###.", "...#.", "...#.", "...#.", "...#.", "...#.", ".###."},  // ]
    {"..#..", ".#.#.", "#...#", ".....", ".....", ".....", "....."},  // ^
    {".....", ".....", ".....", ".....", ".....", ".....", "#####"},  // _
    {".#...", "..#..", "...#.", ".....", ".....", ".....", "....."},  // `
    {".....", ".....", ".###.", "....#", ".####", "#...#", ".####"},  // a
    {"#....", "#....", "#.##.", "##..#", "#...#", "#...#", "####."},  // b
    {".....", ".....", ".###.", "#....", "#....", "#...#", ".###."},  // c
    {"....#", "....#", ".##.#", "#..##", "#...#", "#...#", ".####"},  // d
    {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."},  // e
    {"..##.", ".#..#", ".#...", "###..", ".#...", ".#...", ".#..."},  // f
    {".....", ".####", "#...#", "#...#", ".####", "....#", ".###."},  // g
    {"#....", "#....", "#.##.", "##..#", "#...#", "#...#", "#...#"},  // h
    {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."},  // i
    {"...#.", ".....", "..##.", "...#.", "...#.", "#..#.", ".##.."},  // j
    {"#....", "#....", "#..#.", "#.#..", "##...", "#.#..", "#..#."},  // k
    {".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."},  // l
    {".....", ".....", "##.#.", "#.#.#", "#.#.#", "#...#", "#...#"},  // m
    {".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"},  // n
    {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."},  // o
    {".....", ".....", "####.", "#...#", "####.", "#....", "#...."},  // p
    {".....", ".....", ".####", "#...#", ".####", "....#", "....#"},  // q
    {".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."},  // r
    {".....", ".....", ".####", "#....", ".###.", "....#", "####."},  // s
    {".#...", ".#...", "###..", ".#...", ".#...", ".#..#", "..##."},  // t
    {".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"},  // u
    {".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#.."},  // v
    {".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#."},  // w
    {".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#"},  // x
    {".....", ".....", "#...#", "#...#", ".####", "....#", ".###."},  // y
    {".....", ".....", "#####", "...#.", "..#..", ".#...", "#####"},  // z
    {"...#.", "..#..", "..#..", ".#...", "..#..", "..#..", "...#."},  // {
    {"..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."},  // |
    {".#...", "..#..", "..#..", "...#.", "..#..", "..#..", ".#..."},  // }
    {".....", ".....", ".#...", "#.#.#", "...#.", ".....", "....."},  // ~
};

// Little-endian, low byte first, as every BMP header field is stored.
void PutU16(std::string& s, uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}

// Little-endian over four bytes; for example 54 becomes the bytes 0x36, 0, 0, 0.
void PutU32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Writes the float's bit pattern as a little-endian 32-bit value; memcpy reads the bits without
// aliasing the float through an integer pointer.
void PutFloat(std::string& s, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  PutU32(s, bits);
}

// A repeatable noise value 0..255 of a pixel.
uint8_t Noise(int x, int y, uint32_t seed) {
  // Multiplies each coordinate and the seed by its own constant, then folds high bits down with
  // xor-shifts and a multiply; unsigned arithmetic wraps, so overflow is defined and the same x, y
  // and seed always give the same byte, while a different seed gives another texture from the same
  // pixel grid.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<uint8_t>((h ^ (h >> 16)) & 0xFF);
}

// Keeps a channel in 0..255, so shading saturates at black or white instead of wrapping around.
uint8_t Clamp(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Adds the same delta to all three channels, each clamped on its own.
Rgb Shade(Rgb c, int delta) { return {Clamp(c.r + delta), Clamp(c.g + delta), Clamp(c.b + delta)}; }

// The start-up textures, drawn for any power-of-two size; u and v run over 0..64 on every size.
Rgb RailPixel(int x, int y, int size) {
  // u and v map any size onto a 64-step grid, so a doubled texture keeps the same layout; for size
  // 128, x 100 gives u 50, just past the second rail at 46..49.
  const int u = x * 64 / size, v = y * 64 / size;
  // Noise % 40 is 0..39, so grain runs from -20 to 19; rails take a quarter of it and sleepers
  // half.
  const int grain = Noise(x, y, 1) % 40 - 20;
  if ((u >= 14 && u < 18) || (u >= 46 && u < 50)) return Shade({185, 185, 190}, grain / 4);  // rails
  // Reached only off the rails, so rails lie over the sleepers; five grid rows of every sixteen
  // make four sleepers per tile, between u 6 and 57.
  if (v % 16 < 5 && u >= 6 && u < 58) return Shade({96, 64, 40}, grain / 2);                 // sleepers
  return Shade({128, 118, 104}, grain);                                                      // ballast
}

Rgb RoadPixel(int x, int y, int size) {
  const int u = x * 64 / size, v = y * 64 / size;
  // On a 128 texture each u covers two pixels, so the lines are two pixels wide there.
  if (u == 2 || u == 61) return {235, 235, 235};                // edge lines
  // v % 32 < 16 gives two dashes per tile, each half a cycle long.
  if ((u == 31 || u == 32) && v % 32 < 16) return {240, 240, 240};  // dashed centre line
  return Shade({84, 84, 88}, Noise(x, y, 2) % 24 - 12);
}

Rgb GrassPixel(int x, int y, int /*size*/) {
  // n runs from -30 to 29; green takes all of it, red half and blue a third, so the grass varies
  // mostly in green.
  const int n = Noise(x, y, 3) % 60 - 30;
  return {Clamp(70 + n / 2), Clamp(132 + n), Clamp(48 + n / 3)};
}

// A light puff on black. The building program loads the marker with transparency, which makes
// black clear, so only the puff covers what lies behind it; the vehicle program loads it without
// (the whole square shows there).
Rgb SmokePixel(int x, int y, int size) {
  // c is the centre between pixels and d the distance in radii: for size 32, c is 15.5, the
  // corners have d of at least 1 and stay black, and a centre pixel has d about 0.044, giving
  // brightness 245, fading toward 140 at the rim.
  const double c = (size - 1) / 2.0;
  const double d = std::hypot(x - c, y - c) / (size / 2.0);
  if (d >= 1.0) return {0, 0, 0};
  const int v = static_cast<int>(250 - 110 * d);
  return {Clamp(v), Clamp(v), Clamp(v)};
}

Rgb NoTexturePixel(int x, int y, int /*size*/) {
  // Red and white checks of 8 by 8 pixels, chosen by the parity of the cell column plus the cell
  // row.
  return ((x / 8) + (y / 8)) % 2 == 0 ? Rgb{220, 30, 30} : Rgb{250, 250, 250};
}

bool WriteFile(const std::filesystem::path& path, const std::string& bytes, std::string& error) {
  return WriteSampleFile(path.string(), bytes, error);
}

}  // namespace

namespace {

bool WriteWhole(const std::string& path, const std::string& bytes, platform::WriteMode mode) {
  // The mode decides how an existing file is treated; a null handle means nothing was opened or
  // written.
  std::FILE* f = platform::OpenRegularForWriting(path, mode);
  if (!f) return false;
  // True only when fwrite took every byte.
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // errno is saved before fclose can change it and restored only when the write itself failed, so
  // the write's reason wins; when only fclose failed, its own errno stays.
  const int err = errno;
  if (std::fclose(f) != 0 || !written) {
    if (!written) errno = err;
    return false;
  }
  return true;
}

}  // namespace

bool WriteSampleFile(const std::string& path, const std::string& bytes, std::string& error) {
  // errno is cleared so a failure that sets none can be told apart; the message then comes from
  // platform::NotRegularFileText instead of the bare path.
  errno = 0;
  if (WriteWhole(path, bytes, platform::WriteMode::Truncate)) return true;
  error = "cannot write " + (errno == 0 ? platform::NotRegularFileText(path) : path);
  return false;
}

// Unlike WriteSampleFile, it neither clears errno nor builds a message; the caller gets only the
// result.
bool WriteNewSampleFile(const std::string& path, const std::string& bytes) {
  return WriteWhole(path, bytes, platform::WriteMode::New);
}

bool ReadSampleFile(const std::string& path, std::string& bytes) {
  // bytes is cleared only after the open succeeds, so a failed open leaves the caller's string
  // unchanged.
  std::FILE* f = platform::OpenRegularForReading(path);
  if (!f) return false;
  bytes.clear();
  char block[65536];
  // fread returns 0 at end of file and on error alike; ferror then tells the two apart, and on an
  // error the bytes read so far stay in the string.
  for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) bytes.append(block, n);
  const bool read = std::ferror(f) == 0;
  std::fclose(f);
  return read;
}

// Covers printable ASCII 32..126 only, indexed by c - 32, so 'A' (65) is entry 33; every other
// code has no pattern.
const char* const* Glyph5x7(unsigned char c) {
  if (c < 32 || c > 126) return nullptr;
  return kGlyphs[c - 32];
}

bool FontInk(int x, int y) {
  if (x < 0 || y < 0 || x >= kFontPictureSize || y >= kFontPictureSize) return false;
  // The cell's row times 16 plus its column is the character code, so 'A' (65) sits in row 4,
  // column 1; cells of codes with no pattern stay empty.
  const int c = (y / kFontCell) * 16 + x / kFontCell;
  const char* const* rows = Glyph5x7(static_cast<unsigned char>(c));
  if (!rows) return false;
  const int dx = x % kFontCell - kFontInset, dy = y % kFontCell - kFontInset;
  // Outside the inset 5 by 7 block of dots, kFontDot pixels each, a cell has no ink.
  if (dx < 0 || dy < 0 || dx >= 5 * kFontDot || dy >= 7 * kFontDot) return false;
  // dy / kFontDot picks one of the seven row strings and dx / kFontDot one of its five characters.
  return rows[dy / kFontDot][dx / kFontDot] == '#';
}

std::string MakeBmp(int width, int height, const std::function<Rgb(int x, int y)>& pixel) {
  // Every width used here (16 to 128) gives a row length divisible by four, as BMP rows must be.
  const uint32_t rowBytes = static_cast<uint32_t>(width) * 3;  // power-of-two widths need no padding
  const uint32_t dataBytes = rowBytes * static_cast<uint32_t>(height);
  std::string s;
  s += "BM";
  // 54 is the 14-byte file header plus the 40-byte information header; a 64 by 64 picture has rows
  // of 192 bytes, 12,288 data bytes and a file of 12,342.
  PutU32(s, 54 + dataBytes);
  PutU32(s, 0);
  PutU32(s, 54);  // pixel data offset
  PutU32(s, 40);  // information header size
  PutU32(s, static_cast<uint32_t>(width));
  PutU32(s, static_cast<uint32_t>(height));  // positive: rows bottom-up
  PutU16(s, 1);   // planes
  PutU16(s, 24);  // bits a pixel
  PutU32(s, 0);   // no compression
  PutU32(s, dataBytes);
  PutU32(s, 2835);  // 72 dpi
  PutU32(s, 2835);
  PutU32(s, 0);
  PutU32(s, 0);
  // A positive height stores the bottom row first, so rows are written from height - 1 down while
  // pixel still receives y counted from the top, and callers draw top-down; each pixel is written
  // blue, green, red.
  for (int row = height - 1; row >= 0; --row) {
    for (int x = 0; x < width; ++x) {
      const Rgb c = pixel(x, row);
      s += static_cast<char>(c.b);
      s += static_cast<char>(c.g);
      s += static_cast<char>(c.r);
    }
  }
  return s;
}

std::string MakeFontPicture() {
  // Inked dots are white and everything else magenta.
  return MakeBmp(kFontPictureSize, kFontPictureSize,
                 [](int x, int y) { return FontInk(x, y) ? Rgb{255, 255, 255} : Rgb{255, 0, 255}; });
}

std::string MakeFontFile() {
  // A float size makes every division below a fraction of the picture.
  const float size = kFontPictureSize;
  std::string s;
  // All 256 codes get seven floats (28 bytes, 7,168 in all) on the same 16-column grid as FontInk,
  // including codes without a pattern; the vertical bounds are flipped, so code 0, whose top is 0,
  // gets a top of 1 and a bottom of (size - kFontCell) / size.
  for (int c = 0; c < 256; ++c) {
    const int left = (c % 16) * kFontCell;
    const int top = (c / 16) * kFontCell;  // from the top of the picture
    PutFloat(s, 0.0f);                                   // x offset
    PutFloat(s, kFontAdvance / size);                    // advance
    PutFloat(s, kFontCell / size);                       // height
    PutFloat(s, left / size);                            // left
    PutFloat(s, (size - top - kFontCell) / size);        // bottom (rows count from the bottom in the picture)
    PutFloat(s, (left + kFontBoxWidth) / size);          // right
    PutFloat(s, (size - top) / size);                    // top
  }
  return s;
}

bool WriteSampleGraphics(const std::string& rootName, std::string& error) {
  namespace fs = std::filesystem;
  const fs::path root(rootName);
  std::error_code ec;
  // create_directories also succeeds for directories that already exist; only a real failure sets
  // ec and stops the run.
  for (const char* sub : {"ui", "gfx", "gfx_hi"}) {
    fs::create_directories(root / sub, ec);
    if (ec) {
      error = "cannot create " + (root / sub).string() + ": " + ec.message();
      return false;
    }
  }
  // Each pixel function takes the size, so the same function can draw the base texture and its
  // double-size copy.
  struct Texture {
    const char* name;
    int size;
    Rgb (*pixel)(int, int, int);
  };
  const Texture textures[] = {
      {"gleis1.bmp", 64, RailPixel},
      {"strasse1.bmp", 64, RoadPixel},
      {"smokesource.bmp", 32, SmokePixel},
      {"nlgrasb.bmp", 64, GrassPixel},
  };
  // Binds size into the per-pixel callback that MakeBmp expects.
  auto bmp = [](int size, Rgb (*pixel)(int, int, int)) {
    return MakeBmp(size, size, [size, pixel](int x, int y) { return pixel(x, y, size); });
  };
  // The fallback texture is written only to gfx, with no detailed copy.
  if (!WriteFile(root / "gfx" / "NOTEXTURE.BMP", bmp(64, NoTexturePixel), error)) return false;
  // The copy in gfx_hi is twice the size; the layout scales with u and v, but the noise is taken
  // per pixel, so its grain is finer rather than the same.
  for (const Texture& t : textures) {
    if (!WriteFile(root / "gfx" / t.name, bmp(t.size, t.pixel), error)) return false;
    // The detailed copy, shrunk on loading by the texture-detail option.
    if (!WriteFile(root / "gfx_hi" / t.name, bmp(2 * t.size, t.pixel), error)) return false;
  }
  // An animated texture: a frame list and its two frames.
  if (!WriteFile(root / "gfx" / "blink.lst", "; a blinking lamp, two frames\r\nblink1.bmp\r\nblink2.bmp\r\n", error))
    return false;
  // Two solid 16 by 16 frames, bright and dim, named in order by the list above.
  if (!WriteFile(root / "gfx" / "blink1.bmp", MakeBmp(16, 16, [](int, int) { return Rgb{255, 210, 40}; }), error))
    return false;
  if (!WriteFile(root / "gfx" / "blink2.bmp", MakeBmp(16, 16, [](int, int) { return Rgb{70, 60, 20}; }), error))
    return false;
  // The table and the picture come from the same font constants, so the rectangles in times.fnt
  // match the cells drawn in times.bmp.
  if (!WriteFile(root / "ui" / "times.fnt", MakeFontFile(), error)) return false;
  if (!WriteFile(root / "ui" / "times.bmp", MakeFontPicture(), error)) return false;
  // Reached only when every directory and file was written; any earlier failure has already
  // returned false with error set.
  return true;
}

}  // namespace sample_gfx
