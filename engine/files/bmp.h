// 24-bit bitmap files as textures: the header, the pixels and halving by powers of two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/files/repository.h"

// The pixels of a texture bitmap start here, whatever the file header says.
constexpr int32_t kBmpPixelOffset = 54;
constexpr int32_t kBmpMaxSide = 2048;
// The type field of a bitmap file header: "BM".
constexpr uint16_t kBmpType = 0x4D42;

// A bitmap file kept open from its headers to its pixels: GetInfoOfFile and ReadPixels given one
// read it through this single handle instead of opening it once each. Its stream reads through
// the buffer here, not one the C library allocates at the first read; a texture load reads a few
// hundred bytes of a small bitmap, and the pixels of a large one go past the buffer straight into
// their own.
class TBMPFile {
 public:
  TBMPFile() = default;
  TBMPFile(const TBMPFile&) = delete;
  TBMPFile& operator=(const TBMPFile&) = delete;

 private:
  friend struct TBMP;
  // Before the handle, so that it outlives the stream that reads through it.
  char buffer_[1024];
  TRepositoryFile file_;
  std::string path_;  // what GetInfoOfFile opened; empty before
};

// The warning for a bitmap at `path` whose sides or bit count the texture reader does not take
// (TBMP::InTextureFormat).
std::string BitmapOutsideFormatWarning(const std::string& path);

struct TBMP {
  int32_t Width = 0;
  int32_t Height = 0;
  uint16_t Type = 0;  // the file header's type field (kBmpType for a bitmap)
  uint16_t BitCount = 0;  // bits a pixel, as the information header holds it
  std::string Name;  // the path it was read from

  // Reads the type, the sides and the bit count as the headers hold them, without any check;
  // false only when the file does not exist. A file shorter than the headers reads as zeros where
  // it ends.
  bool ReadHeader(const std::string& path);
  // Whether the sides and the bit count read are those the texture reader takes: each side a
  // power of two up to 2048, 24 bits a pixel. GetInfoOfFile warns about any other bitmap
  // (BitmapOutsideFormatWarning) and takes it as 4 x 4 of 24 bits.
  bool InTextureFormat() const;
  // True when the pixels (Width x Height x 3 bytes from the pixel offset) lie inside the file,
  // so ReadPixels will find every one of them; false for a side of 0 or less.
  bool PixelsInFile(const std::string& path) const;
  // Reads the header through the repository layer; false only when the file does not exist.
  // A bitmap outside the texture format (InTextureFormat) is warned about and taken as a 4 x 4
  // bitmap of 24 bits.
  bool GetInfoOfFile(const std::string& path);
  // The same, leaving the file open in `file` for ReadPixels.
  bool GetInfoOfFile(const std::string& path, TBMPFile& file);
  // Whether a side read is under 4 pixels: outside the texture format, whose sides are powers of
  // two of at least 4, and no shrink makes such a bitmap loadable.
  bool SideUnderFour() const { return Width < 4 || Height < 4; }
  // The shrink factor lowered until both sides shifted right by it are at least 4 (a warning
  // for each step); fatal when even 0 is too much.
  uint8_t CheckShrinkFactor(uint8_t shrink) const;
  int32_t ShrunkWidth(uint8_t shrink) const;
  int32_t ShrunkHeight(uint8_t shrink) const;
  // Width x Height x 3 bytes (blue, green, red; rows bottom-up) from the pixel offset into dest,
  // at most destSize bytes. A short file leaves the rest black with a warning. False when the
  // file does not exist.
  bool ReadPixels(const std::string& path, uint8_t* dest, size_t destSize) const;
  // The same through the handle GetInfoOfFile(path, file) left open: bytes, warnings and result
  // as ReadPixels(path, ...) gives them after it.
  bool ReadPixels(TBMPFile& file, const std::string& path, uint8_t* dest, size_t destSize) const;
  // Halves the pixels in place as often as the checked shrink factor says, halving the sides
  // each time. With the colour key, two or more magenta sources give magenta and the others are
  // averaged without the magenta ones. Does nothing when the buffer is smaller than the bitmap.
  void Halve(uint8_t* buffer, size_t bufferSize, uint8_t shrink, bool colourKey);
};
