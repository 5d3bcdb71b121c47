// The assembler's parts that its two halves share: the assembler of lines (compiler.cpp) and the
// expression compiler that writes CALC instructions (calccompiler.cpp). Internal to them.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "script/compiler.h"

namespace assembly {

// Where the assembler writes an image: the TScriptStream calls, appending to a buffer that only
// grows, so that a write of a few bytes is a copy and a compare; an offset written before is
// filled in by Patch.
class TCodeWriter {
 public:
  size_t Size() const { return size_; }  // also where the next byte goes
  const uint8_t* Data() const { return data_; }
  void Clear() { size_ = 0; }

  void WriteByte(uint8_t B) { Put(&B, 1); }
  void WriteWord(uint16_t W) { PutLittleEndian<2>(W); }
  void WriteDWord(uint32_t D) { PutLittleEndian<4>(D); }
  void WriteSingle(float X) {
    uint32_t bits;
    std::memcpy(&bits, &X, 4);
    WriteDWord(bits);
  }
  // A length byte, then at most 255 characters.
  void WriteString(std::string_view S) {
    const size_t n = std::min<size_t>(S.size(), 255);
    WriteByte(static_cast<uint8_t>(n));
    Put(S.data(), n);
  }
  // The four bytes at At, written before, become D.
  void Patch(size_t At, uint32_t D) {
    if (At <= size_ && size_ - At >= 4) LittleEndian<4>(data_ + At, D);
  }

 private:
  std::vector<uint8_t> buffer_;  // its size is the room; the bytes past size_ mean nothing
  uint8_t* data_ = nullptr;      // buffer_'s bytes
  size_t room_ = 0;              // buffer_'s size
  size_t size_ = 0;

  // The N low bytes of V at Target, the lowest first.
  template <size_t N>
  static void LittleEndian(uint8_t* Target, uint32_t V) {
    for (size_t i = 0; i < N; ++i) Target[i] = static_cast<uint8_t>(V >> (8 * i));
  }
  template <size_t N>
  void PutLittleEndian(uint32_t V) {
    uint8_t b[N];
    LittleEndian<N>(b, V);
    Put(b, N);
  }
  void Put(const void* Bytes, size_t N) {
    if (N > room_ - size_) Grow(N);
    if (N != 0) std::memcpy(data_ + size_, Bytes, N);
    size_ += N;
  }
  void Grow(size_t N) {
    buffer_.resize(std::max<size_t>({size_ + N, buffer_.size() * 2, 4096}));
    data_ = buffer_.data();
    room_ = buffer_.size();
  }
};

// The writer of the assembly under way, or null outside AssembleScript.
TCodeWriter* AssemblyStream();

// Reports an assembler error; false.
bool Fail(const std::string& Message);
std::string Quoted(std::string_view S);
bool InvalidNumber(std::string_view Word);
bool TooLong(const std::string& What);
// One of the characters of the calculation operators.
inline constexpr std::array<bool, 256> kCalcChars = [] {
  std::array<bool, 256> t{};
  for (const char c : std::string_view("+-*/%^=!&|<>")) t[static_cast<uint8_t>(c)] = true;
  return t;
}();
inline bool IsCalcChar(char C) { return kCalcChars[static_cast<uint8_t>(C)]; }

// Writes the CALC of the expression (parenthesised parts first, each a CALC of its own) and
// gives the number of the temporary that holds its value, or 255 when it failed.
uint8_t CompileCalcText(std::string_view Expression);

// A word of at most 15 characters packed into two numbers, for comparing in two steps; the
// length goes with it.
struct TPackedWord {
  uint64_t Low = 0, High = 0;
  size_t Size = 0;
  bool operator==(const TPackedWord&) const = default;
};

constexpr TPackedWord Pack(std::string_view Word) {
  TPackedWord p;
  p.Size = Word.size();
  for (size_t i = 0; i < Word.size() && i < 16; ++i) {
    const uint64_t byte = static_cast<uint8_t>(Word[i]);
    if (i < 8) p.Low |= byte << (8 * i);
    else p.High |= byte << (8 * (i - 8));
  }
  return p;
}

// Words packed by Pack, each with a number, found by hash with open addressing in Slots (a power
// of two above the number of words); of equal words the one put in last is found.
template <size_t Slots>
class TPackedTable {
 public:
  constexpr void Put(const TPackedWord& Word, int32_t Entry) {
    size_t k = Slot(Word);
    while (slots_[k].Entry >= 0 && !(slots_[k].Word == Word)) k = (k + 1) & (Slots - 1);
    slots_[k] = {Word, Entry};
  }
  // The number of Word; -1 when it is not in the table.
  constexpr int32_t Find(const TPackedWord& Word) const {
    for (size_t k = Slot(Word);; k = (k + 1) & (Slots - 1)) {
      if (slots_[k].Entry < 0) return -1;
      if (slots_[k].Word == Word) return slots_[k].Entry;
    }
  }

 private:
  struct TSlot {
    TPackedWord Word;
    int32_t Entry = -1;
  };
  std::array<TSlot, Slots> slots_{};

  static constexpr size_t Slot(const TPackedWord& W) {
    return static_cast<size_t>(((W.Low ^ (W.High * 31) ^ W.Size) * 0x9E3779B97F4A7C15ull) >> 40) & (Slots - 1);
  }
};

}  // namespace assembly
