#include "engine/files/bmp.h"

#include <cstdio>
#include <cstring>

#include "engine/base/diagnostics.h"
#include "engine/files/repository.h"

namespace {

int32_t ReadInt32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

uint16_t ReadUInt16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool PowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

// v >> s for a side; a shift past the width of the number gives 0.
int32_t ShiftSide(int32_t v, int s) { return s >= 31 ? 0 : v >> s; }

bool IsMagenta(const uint8_t* p) { return p[0] == 255 && p[1] == 0 && p[2] == 255; }

// The 14-byte file header and the 40-byte information header; what the file lacks reads as zero.
// The handle is left open at the end of the headers, reading through `buffer` when given one (of
// `bufferSize` bytes, which must outlive the handle's stream).
bool ReadHeaders(const std::string& path, uint8_t (&fileHeader)[14], uint8_t (&infoHeader)[40], TRepositoryFile& f,
                 char* buffer = nullptr, size_t bufferSize = 0) {
  if (!xFileExists(path)) return false;
  xAssign(f, path);
  xReset(f, 1);
  if (buffer && f.FileVar) std::setvbuf(f.FileVar, buffer, _IOFBF, bufferSize);
  xBlockRead(f, fileHeader, sizeof(fileHeader));
  xBlockRead(f, infoHeader, sizeof(infoHeader));
  return true;
}

bool ReadHeaders(const std::string& path, uint8_t (&fileHeader)[14], uint8_t (&infoHeader)[40]) {
  TRepositoryFile f;
  return ReadHeaders(path, fileHeader, infoHeader, f);
}

// From the pixel offset of an opened handle: Width x Height x 3 bytes, at most destSize, into
// dest; the rest black with a warning when the file is short.
void ReadPixelsFrom(TRepositoryFile& f, const std::string& path, size_t wanted, uint8_t* dest, size_t destSize) {
  const size_t n = wanted < destSize ? wanted : destSize;
  xSeek(f, kBmpPixelOffset);
  size_t got = 0;
  if (n > 0 && xFilePos(f) == kBmpPixelOffset) {
    const int32_t r = xBlockRead(f, dest, static_cast<int32_t>(n));
    got = r > 0 ? static_cast<size_t>(r) : 0;
  }
  if (got < n) {
    // The plain read leaves the rest of dest as it was: in a texture load a fresh heap buffer, so
    // the texture would show whatever that memory held before. Black shows the file's fault.
    std::memset(dest + got, 0, n - got);
    SYS_Warning("WARNING: TBMP: ReadPixels: The Bitmap file is too short, missing pixels are black: " + path);
  }
}

}  // namespace

bool TBMP::ReadHeader(const std::string& path) {
  uint8_t fileHeader[14] = {};
  uint8_t infoHeader[40] = {};
  if (!ReadHeaders(path, fileHeader, infoHeader)) return false;
  Name = path;
  Type = ReadUInt16(fileHeader);
  Width = ReadInt32(infoHeader + 4);
  Height = ReadInt32(infoHeader + 8);
  BitCount = ReadUInt16(infoHeader + 14);
  return true;
}

bool TBMP::InTextureFormat() const {
  return Width <= kBmpMaxSide && Height <= kBmpMaxSide && PowerOfTwo(Width) && PowerOfTwo(Height) && BitCount == 24;
}

std::string BitmapOutsideFormatWarning(const std::string& path) {
  return "ERROR: TBMP: GetInfoOfFile: The Bitmap is to big, have wrong size or have not 24 Bit: " + path;
}

bool TBMP::PixelsInFile(const std::string& path) const {
  if (Width <= 0 || Height <= 0 || !xFileExists(path)) return false;
  TRepositoryFile f;
  xAssign(f, path);
  const int64_t room = static_cast<int64_t>(xFileSize(f)) - kBmpPixelOffset;
  xClose(f);
  // At most 2^31 x 2^31 x 3: no overflow in 64 bits.
  const uint64_t wanted = static_cast<uint64_t>(Width) * static_cast<uint64_t>(Height) * 3;
  return room >= 0 && wanted <= static_cast<uint64_t>(room);
}

namespace {

// What GetInfoOfFile keeps of headers read: the sides as the file holds them, or 4 x 4 with a
// warning for a side above the bound, a side that is not a power of two or not 24 bits a pixel.
void TakeInfo(TBMP& bmp, const std::string& path, const uint8_t (&fileHeader)[14], const uint8_t (&infoHeader)[40]) {
  bmp.Name = path;
  bmp.Type = ReadUInt16(fileHeader);
  bmp.Width = ReadInt32(infoHeader + 4);
  bmp.Height = ReadInt32(infoHeader + 8);
  bmp.BitCount = ReadUInt16(infoHeader + 14);
  if (!bmp.InTextureFormat()) {
    SYS_Warning(BitmapOutsideFormatWarning(path));
    bmp.Width = 4;
    bmp.Height = 4;
    bmp.BitCount = 24;
  }
}

}  // namespace

bool TBMP::GetInfoOfFile(const std::string& path) {
  uint8_t fileHeader[14] = {};
  uint8_t infoHeader[40] = {};
  if (!ReadHeaders(path, fileHeader, infoHeader)) return false;
  TakeInfo(*this, path, fileHeader, infoHeader);
  return true;
}

bool TBMP::GetInfoOfFile(const std::string& path, TBMPFile& file) {
  uint8_t fileHeader[14] = {};
  uint8_t infoHeader[40] = {};
  file.path_.clear();
  if (!ReadHeaders(path, fileHeader, infoHeader, file.file_, file.buffer_, sizeof(file.buffer_))) return false;
  file.path_ = path;
  TakeInfo(*this, path, fileHeader, infoHeader);
  return true;
}

uint8_t TBMP::CheckShrinkFactor(uint8_t shrink) const {
  int s = shrink;
  while (ShiftSide(Width, s) < 4 || ShiftSide(Height, s) < 4) {
    --s;
    SYS_Warning("INFO: TBMP: CheckShrinkFactor: The Bitmap will be to small!" + Name);
    if (s < 0) SYS_BREAKPROGRAM("ERROR: TBMP: CheckShrinkFactor: The Bitmap is to small!");
  }
  return static_cast<uint8_t>(s);
}

int32_t TBMP::ShrunkWidth(uint8_t shrink) const { return ShiftSide(Width, CheckShrinkFactor(shrink)); }

int32_t TBMP::ShrunkHeight(uint8_t shrink) const { return ShiftSide(Height, CheckShrinkFactor(shrink)); }

bool TBMP::ReadPixels(const std::string& path, uint8_t* dest, size_t destSize) const {
  if (!xFileExists(path)) return false;
  TRepositoryFile f;
  xAssign(f, path);
  xReset(f, 1);
  ReadPixelsFrom(f, path, static_cast<size_t>(Width) * static_cast<size_t>(Height) * 3, dest, destSize);
  return true;
}

bool TBMP::ReadPixels(TBMPFile& file, const std::string& path, uint8_t* dest, size_t destSize) const {
  TRepositoryFile& f = file.file_;
  // A handle of another file, or a file on disk whose stream did not open, is read as a fresh
  // read would: by opening it again (and warning again where it still does not open).
  if (file.path_.empty() || file.path_ != path || (f.Opened == 1 && !f.InArchive && !f.FileVar))
    return ReadPixels(path, dest, destSize);
  if (!xFileExists(path)) return false;
  ReadPixelsFrom(f, path, static_cast<size_t>(Width) * static_cast<size_t>(Height) * 3, dest, destSize);
  return true;
}

void TBMP::Halve(uint8_t* buffer, size_t bufferSize, uint8_t shrink, bool colourKey) {
  if (static_cast<size_t>(Width) * static_cast<size_t>(Height) * 3 > bufferSize) return;
  int s = CheckShrinkFactor(shrink);
  while (s > 0) {
    const int32_t w = Width / 2;
    const int32_t h = Height / 2;
    for (int32_t r = 0; r < h; ++r) {
      for (int32_t c = 0; c < w; ++c) {
        const uint8_t* src[4] = {
            buffer + (static_cast<size_t>(2 * r) * Width + 2 * c) * 3,
            buffer + (static_cast<size_t>(2 * r) * Width + 2 * c + 1) * 3,
            buffer + (static_cast<size_t>(2 * r + 1) * Width + 2 * c) * 3,
            buffer + (static_cast<size_t>(2 * r + 1) * Width + 2 * c + 1) * 3,
        };
        uint8_t out[3];
        int magenta = 0;
        if (colourKey)
          for (const uint8_t* p : src) magenta += IsMagenta(p) ? 1 : 0;
        if (magenta >= 2) {
          out[0] = 255;
          out[1] = 0;
          out[2] = 255;
        } else {
          for (int b = 0; b < 3; ++b) {
            int sum = 0, count = 0;
            for (const uint8_t* p : src) {
              if (colourKey && IsMagenta(p)) continue;
              sum += p[b];
              ++count;
            }
            out[b] = static_cast<uint8_t>(sum / count);
          }
        }
        // Row order never overwrites a source pixel that is still to be read.
        std::memcpy(buffer + (static_cast<size_t>(r) * w + c) * 3, out, 3);
      }
    }
    Width = w;
    Height = h;
    --s;
  }
}
