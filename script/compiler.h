// The script compiler's second stage: the assembler turns assembler text (one instruction per
// line) into a script image, and the expression compiler turns the expression of a CALC line
// into CALC instructions. The unit also owns the assembler's name tables.
//
// Image layout (little-endian): u32 size, the instructions from offset 4, the QUIT byte 99 at
// offset Q, u16 count of variable names, u16 count of procedure names, the names as short
// strings (upper case, at most 25 characters), u32 Q. The empty image is the 4-byte size 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/sdatabase.h"

// A growable in-memory byte stream; writes go to Position and grow the stream as needed.
class TScriptStream {
 public:
  std::vector<uint8_t> Bytes;
  size_t Position = 0;

  size_t Size() const { return Bytes.size(); }
  void Clear() {
    Bytes.clear();
    Position = 0;
  }
  void WriteByte(uint8_t B) {
    if (Position == Bytes.size()) {  // appending, the usual case
      Bytes.push_back(B);
      ++Position;
    } else {
      WriteBytes(&B, 1);
    }
  }
  void WriteWord(uint16_t W) {
    const uint8_t b[2] = {uint8_t(W), uint8_t(W >> 8)};
    WriteSmall(b, 2);
  }
  void WriteDWord(uint32_t D) {
    const uint8_t b[4] = {uint8_t(D), uint8_t(D >> 8), uint8_t(D >> 16), uint8_t(D >> 24)};
    WriteSmall(b, 4);
  }
  void WriteSingle(float X);
  void WriteString(const std::string& S);  // a length byte, then at most 255 characters
  void WriteBytes(const void* Data, size_t N);

 private:
  // A few bytes; appended one by one, the usual case.
  void WriteSmall(const uint8_t* B, size_t N) {
    if (Position == Bytes.size()) {
      for (size_t i = 0; i < N; ++i) Bytes.push_back(B[i]);
      Position += N;
    } else {
      WriteBytes(B, N);
    }
  }
};

// ---- The assembler's name tables: entries 1 to 2,001 (entry 0 is never used)
constexpr int32_t kNameTableSize = 2001;
extern TSNLink VarNameTable[kNameTableSize + 1];
extern TSNLink ProcNameTable[kNameTableSize + 1];
extern int32_t VarNameCount;
extern int32_t ProcNameCount;

// The number of the last entry whose name equals Name upper-cased; 0 when none. A name longer
// than 25 characters never equals its stored, cut form.
uint16_t VarNameIndex(std::string_view Name);
uint16_t ProcNameIndex(std::string_view Name);
// VarNameIndex(Name), or a new entry (upper-cased, cut to 25, unbound). A full table reports
// C-019 and gives 0.
int32_t AddVarName(std::string_view Name);
int32_t AddProcName(std::string_view Name);

// Unit start and end: the name tables empty and unbound.
void InitCompiler();
void FreeCompiler();

// Deletes single quotes: at positions 1, 2, ... while below the length a quote is deleted and
// the character moving into its place is passed over ("''" gives "'", a last quote stays).
void StripQuotes(std::string& S);

// Assembler text as one text: the lines stand back to back (no line break between them) and
// each is found by where it ends, so that writing a line is a copy into the one buffer rather
// than a buffer of its own. The source compiler writes it and the assembler reads it.
class TListing {
 public:
  TListing() = default;
  TListing(const TListing& Other) { *this = Other; }
  TListing& operator=(const TListing& Other);
  TListing(TListing&&) noexcept = default;
  TListing& operator=(TListing&&) noexcept = default;

  size_t size() const { return lines_; }
  bool empty() const { return lines_ == 0; }
  std::string_view operator[](size_t I) const { return std::string_view(text_.get() + Start(I), ends_[I] - Start(I)); }
  std::string_view back() const { return (*this)[lines_ - 1]; }
  // Where line I starts in Text().
  size_t Start(size_t I) const { return I == 0 ? 0 : ends_[I - 1]; }
  // Where line I ends in Text().
  size_t End(size_t I) const { return ends_[I]; }
  // The lines one after the other.
  std::string_view Text() const { return std::string_view(text_.get(), size_); }

  void clear() { size_ = lines_ = 0; }
  void reserve(size_t Lines, size_t Chars);
  void push_back(std::string_view Line) {
    char* p = AppendLine(Line.size());
    if (!Line.empty()) std::memcpy(p, Line.data(), Line.size());
  }
  // A new last line of Size characters, to be written at the place given; up to kSlack
  // characters past its end may be written too (they mean nothing).
  static constexpr size_t kSlack = 16;
  char* AppendLine(size_t Size) {
    if (room_ - size_ < Size + kSlack || lines_ == lineRoom_) [[unlikely]]
      MakeRoom(Size);
    char* const p = text_.get() + size_;
    size_ += Size;
    ends_[lines_++] = size_;
    return p;
  }
  // Takes line I out; the lines after it move up.
  void erase(size_t I);
  // Each line a string of its own.
  std::vector<std::string> Lines() const;

  class const_iterator {
   public:
    const_iterator(const TListing& L, size_t I) : listing_(&L), i_(I) {}
    std::string_view operator*() const { return (*listing_)[i_]; }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator==(const const_iterator& Other) const { return i_ == Other.i_; }

   private:
    const TListing* listing_;
    size_t i_;
  };
  const_iterator begin() const { return const_iterator(*this, 0); }
  const_iterator end() const { return const_iterator(*this, lines_); }

 private:
  std::unique_ptr<char[]> text_;  // room_ characters, the first size_ of them the lines
  size_t size_ = 0;
  size_t room_ = 0;
  std::unique_ptr<size_t[]> ends_;  // lineRoom_ places, the first lines_ of them where each line ends
  size_t lines_ = 0;
  size_t lineRoom_ = 0;

  // Room for one more line of Size characters (and kSlack after it).
  void MakeRoom(size_t Size);
};

// Assembles Lines into Code (emptied first). Clears ScriptErrorFlag when it starts; when the
// flag is set on return the assembly failed and Code holds the 4-byte empty image.
void AssembleScript(const TListing& Lines, TScriptStream& Code);
void AssembleScript(const std::vector<std::string>& Lines, TScriptStream& Code);

// ---- The expression compiler (used by the CALC line; only during AssembleScript)

// Type set of a CALC: bits 1 integer, 2 float, 4 string, 8 record.
constexpr uint8_t kCalcTypeInteger = 1;
constexpr uint8_t kCalcTypeFloat = 2;
constexpr uint8_t kCalcTypeString = 4;
constexpr uint8_t kCalcTypeRecord = 8;
extern int32_t CalcTempCount;    // CALC instructions written since the start or the last BUFFC
extern uint8_t LastCalcTypes;    // type set of the CALC written last

// Writes the CALC instructions of Expr; returns the number of the temporary that receives its
// value, or 255 after an error.
uint8_t CompileCalc(const std::string& Expr);
// The code of the last operator equal to Op; none reports C-001 and gives 0.
uint8_t CalcOpIndex(const std::string& Op);
bool IsNumberStart(char C);  // "+", "-" or a digit
