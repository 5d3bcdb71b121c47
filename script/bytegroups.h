// Eight characters at a time: the compilers' scans of plain text read a group of eight bytes as
// one number and test or change all eight at once.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace bytegroups {

constexpr uint64_t kOnes = 0x0101010101010101ull;

// The byte C in each of the eight places.
constexpr uint64_t Repeat(char C) { return kOnes * static_cast<uint8_t>(C); }

// The bytes of X that are 0 have their high bit set, and no other byte has.
constexpr uint64_t ZeroBytes(uint64_t X) {
  constexpr uint64_t kLow7 = kOnes * 0x7F;
  return ~(((X & kLow7) + kLow7) | X | kLow7);
}

// The bytes of X equal to C have their high bit set, and no other byte has.
constexpr uint64_t BytesEqual(uint64_t X, char C) { return ZeroBytes(X ^ Repeat(C)); }

// The eight bytes of X with the letters a to z upper-cased.
constexpr uint64_t UpperBytes(uint64_t X) {
  const uint64_t seven = X & (kOnes * 0x7F);
  const uint64_t fromA = seven + kOnes * (0x80 - 'a');      // high bit: at least 'a'
  const uint64_t pastZ = seven + kOnes * (0x80 - 'z' - 1);  // high bit: past 'z'
  const uint64_t lower = fromA & ~pastZ & ~X & (kOnes * 0x80);
  return X - (lower >> 2);
}
static_assert([] {
  for (uint32_t c = 0; c < 256; ++c) {
    const uint64_t upper = (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
    if (UpperBytes(c * kOnes) != upper * kOnes) return false;
    if (ZeroBytes(c * kOnes) != (c == 0 ? kOnes * 0x80 : 0)) return false;
  }
  return true;
}());

// The eight bytes at P as one number, the first in the lowest byte.
inline uint64_t Load(const char* P) {
  uint64_t v;
  std::memcpy(&v, P, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}
inline void Store(char* P, uint64_t V) {
  if constexpr (std::endian::native == std::endian::big) V = __builtin_bswap64(V);
  std::memcpy(P, &V, 8);
}

// The place (0 to 7) of the first byte whose high bit Marks has set; Marks is not 0.
inline size_t FirstMarked(uint64_t Marks) { return static_cast<size_t>(std::countr_zero(Marks)) / 8; }

}  // namespace bytegroups
