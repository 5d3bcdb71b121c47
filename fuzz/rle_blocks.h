// The packer round trip both RLE round-trip targets run: how an input becomes a block, and what
// is checked of its stream. The first byte of an input picks how the block is made: odd, from a
// recipe of runs and copies (so that long runs and repeats at every distance come up); even, the
// remaining bytes as they are. Each target bounds its blocks: rle_roundtrip the short ones, at a
// high rate; rle_roundtrip_large those past them up to 16 KB, past the largest record;
// rle_roundtrip_huge the longer ones, up to runs longer than a run code can count.
// Every buffer is exactly as large as it has to be: a byte past one is an overrun.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/files/rle.h"

namespace rle_fuzz {

constexpr size_t kShortBlock = 2048;   // rle_roundtrip's longest block
constexpr size_t kLargeBlock = 16384;  // rle_roundtrip_large's longest block

// Each 3 bytes (x, y, z): x < 128: a run of ((x << 8) | z) + 1 bytes y; else a copy of (z & 31) + 1
// bytes from ((x & 3) << 8 | y) + 1 bytes back (the byte y when that lies before the block). The
// block stops at maxBlock bytes.
inline std::vector<uint8_t> FromRecipe(const uint8_t* p, size_t n, size_t maxBlock) {
  std::vector<uint8_t> b;
  for (size_t i = 0; i + 3 <= n && b.size() < maxBlock; i += 3) {
    const uint8_t x = p[i], y = p[i + 1], z = p[i + 2];
    if (x < 128) {
      b.insert(b.end(), static_cast<size_t>((x << 8) | z) + 1, y);
      continue;
    }
    const size_t d = static_cast<size_t>(((x & 3) << 8) | y) + 1;
    if (d > b.size()) {
      b.push_back(y);
      continue;
    }
    // Byte by byte: a copy may overlap the bytes it makes.
    const size_t count = static_cast<size_t>(z & 31) + 1u;
    const size_t at = b.size();
    b.resize(at + count);
    uint8_t* q = b.data() + at;
    const uint8_t* from = q - d;
    for (size_t k = 0; k != count; ++k) q[k] = from[k];
  }
  if (b.size() > maxBlock) b.resize(maxBlock);
  return b;
}

// The block an input stands for: a recipe's or the input's own bytes, at most maxBlock of them.
inline std::vector<uint8_t> BlockOf(const uint8_t* data, size_t size, size_t maxBlock) {
  if (data[0] & 1) return FromRecipe(data + 1, size - 1, maxBlock);
  return std::vector<uint8_t>(data + 1, data + 1 + std::min(size - 1, maxBlock));
}

// Packs the block and checks that the stream decodes back to it; that a block of every byte value
// is refused; for blocks of up to 16 KB that exactly the stream's size of room gives the same
// stream and one byte less is refused; that an output bound one short stops the decode with the
// overflow status. Traps on any failure.
inline void CheckRoundTrip(const std::vector<uint8_t>& block) {
  const int32_t len = static_cast<int32_t>(block.size());

  // Marked without a comparison per byte: under the fuzzer every comparison is a traced call.
  bool seen[256] = {};
  for (uint8_t v : block) seen[v] = true;
  const int distinct = static_cast<int>(std::count(std::begin(seen), std::end(seen), true));

  std::vector<uint8_t> stream(static_cast<size_t>(rlePackBound(len)));
  TRlePackStatus ps;
  const int32_t n = rlecompress(block.data(), len, stream.data(), static_cast<int32_t>(stream.size()), &ps);
  if (distinct == 256) {
    if (n != 0 || ps != TRlePackStatus::AllByteValues) __builtin_trap();
    return;
  }
  if (n <= 0 || ps != TRlePackStatus::Packed) __builtin_trap();

  // Exactly n bytes of room is enough; one less is refused (checked on the blocks up to 16 KB).
  std::vector<uint8_t> exact(stream.begin(), stream.begin() + n);
  if (static_cast<size_t>(len) <= kLargeBlock) {
    if (rlecompress(block.data(), len, exact.data(), n) != n || std::memcmp(exact.data(), stream.data(), static_cast<size_t>(n)) != 0) __builtin_trap();
    std::vector<uint8_t> tight(static_cast<size_t>(n - 1));
    if (rlecompress(block.data(), len, tight.data(), n - 1, &ps) != 0 || ps != TRlePackStatus::OutputFull) __builtin_trap();
  }

  std::vector<uint8_t> out(static_cast<size_t>(len));
  TRleStatus ds;
  if (rledecompress(exact.data(), n, out.data(), len, &ds) != len || ds != TRleStatus::Complete) __builtin_trap();
  if (out != block) __builtin_trap();
  if (rledecompress(exact.data(), n, out.data(), len - 1, &ds) > len - 1 || ds != TRleStatus::Overflow) __builtin_trap();
}

}  // namespace rle_fuzz
