// The source compiler's shared parts: the keyword tables, the text helpers its files use, and
// the guard that counts nesting. Internal to the source compiler's files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/sourcecompiler.h"

namespace source_text {

// The keywords that head a statement, matched against the whole head; the last equal one counts
// (so "CONST " always reaches its second entry).
inline constexpr int32_t kKeywordCount = 20;
inline constexpr std::string_view kKeywords[kKeywordCount] = {
    "IFNOT ", "SCRIPT ", "VAR ",       "BEGIN ",    "IF ",     "FOR ",  "WHILE ", "REPEAT ", "DEFINEPROC ", "DEFINEVAR ",
    "ASM ",   "PROCEDURE ", "FUNCTION ", "RESULT(", "INC(",   "DEC(",  "CONST ", "TYPE ",   "-->",         "CONST "};
enum : int32_t {
  kKwIfNot, kKwScript, kKwVar, kKwBegin, kKwIf, kKwFor, kKwWhile, kKwRepeat, kKwDefineProc, kKwDefineVar,
  kKwAsm, kKwProcedure, kKwFunction, kKwResult, kKwInc, kKwDec, kKwConstUnused, kKwType, kKwStackPop, kKwConst
};

inline constexpr std::string_view kStatementKeywords[] = {"BEGIN ", "IF ",      "IFNOT ", "FOR ",  "REPEAT ", "WHILE ", "CASE ",
                                          "WITH ",  "ASM ",     "RESULT(", "INC(", "DEC(",    "-->"};

inline constexpr char UpperChar(char C) { return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 'a' + 'A') : C; }
std::string Upper(std::string_view S);
inline bool SameNoCase(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (UpperChar(A[i]) != UpperChar(B[i])) return false;
  return true;
}
// The N characters at A and B are equal; compared here, as the texts compared are short.
inline bool SameChars(const char* A, const char* B, size_t N) {
  for (size_t i = 0; i < N; ++i)
    if (A[i] != B[i]) return false;
  return true;
}
inline bool SameText(std::string_view A, std::string_view B) {
  return A.size() == B.size() && SameChars(A.data(), B.data(), A.size());
}
// Word stands in Text at I.
inline bool StartsAt(std::string_view Text, size_t I, std::string_view Word) {
  return !Word.empty() && I + Word.size() <= Text.size() && SameChars(Text.data() + I, Word.data(), Word.size());
}
// Every keyword and statement head ends in a blank, "(" or ">".
inline bool MayEndKeyword(std::string_view Head) {
  if (Head.empty()) return false;
  const char c = Head.back();
  return c == ' ' || c == '(' || c == '>';
}
inline bool StartsWith(std::string_view Text, std::string_view Word) { return Text.substr(0, Word.size()) == Word; }
inline bool IsNameChar(char C) {
  return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_';
}
bool IsLiteralStart(const std::string& S);
std::vector<std::string> SplitOutsideQuotes(std::string_view S, char Sep);
std::vector<std::string> SplitPlain(std::string_view S, char Sep);
std::vector<std::string> SplitArgs(std::string_view Args);
std::string Join(const std::vector<std::string>& Items, const std::string& Sep);
std::string Quoted(const std::string& S);
// Reports a compiler error; false.
bool Fail(const std::string& Message);
// A == B, the last characters compared first: names in the tables often differ only there.
inline bool SameName(const std::string& A, const std::string& B) {
  return A.size() == B.size() && (A.empty() || A.back() == B.back()) && SameChars(A.data(), B.data(), A.size());
}
// The 1-based position in Text where the Depth open blocks have closed (each Close closes one,
// Open1 and Open2 open one), quotes passed over; -1 for none.
int32_t BlockEnd(std::string_view Text, std::string_view Close, std::string_view Open1, std::string_view Open2,
                 int32_t Depth);

// Counts one level of nesting for as long as it lives. Every way the compiler recurses passes
// one: a keyword statement (CompileStatement) or a call with arguments (CompileCall).
class NestingGuard {
 public:
  explicit NestingGuard(int32_t& Depth) : depth_(Depth) {
    entered_ = depth_ < kSourceNestingLimit;
    if (entered_) ++depth_;
    else Fail("H-020 : ERROR : Nesting too deep (more than " + std::to_string(kSourceNestingLimit) + " levels)!");
  }
  ~NestingGuard() {
    if (entered_) --depth_;
  }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
  bool Entered() const { return entered_; }

 private:
  int32_t& depth_;
  bool entered_ = false;
};

}  // namespace source_text
