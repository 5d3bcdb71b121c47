// Source preparation: the text helpers of the source compiler, joining the source lines,
// removing comments, normalising blanks and line ends into statements, and finding the ends of
// blocks and the arguments of calls.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "script/bytegroups.h"
#include "script/sdatabase.h"
#include "script/sourcetext.h"

namespace source_text {

std::string Upper(std::string_view S) {
  std::string out(S);
  for (char& c : out) c = UpperChar(c);
  return out;
}

// A literal: it starts with a single quote, a digit, "+" or "-".
bool IsLiteralStart(const std::string& S) {
  if (S.empty()) return false;
  const char c = S[0];
  return c == '\'' || c == '+' || c == '-' || (c >= '0' && c <= '9');
}

// Splits at Sep outside single quotes; an empty text has no piece.
std::vector<std::string> SplitOutsideQuotes(std::string_view S, char Sep) {
  std::vector<std::string> pieces;
  if (S.empty()) return pieces;
  std::string cur;
  bool quote = false;
  for (const char c : S) {
    if (c == '\'') quote = !quote;
    if (!quote && c == Sep) {
      pieces.push_back(cur);
      cur.clear();
      continue;
    }
    cur += c;
  }
  pieces.push_back(cur);
  return pieces;
}

// Splits at every Sep (no quotes tracked); an empty text has no piece.
std::vector<std::string> SplitPlain(std::string_view S, char Sep) {
  std::vector<std::string> pieces;
  if (S.empty()) return pieces;
  size_t from = 0;
  for (;;) {
    const size_t at = S.find(Sep, from);
    if (at == std::string_view::npos) {
      pieces.emplace_back(S.substr(from));
      return pieces;
    }
    pieces.emplace_back(S.substr(from, at - from));
    from = at + 1;
  }
}

std::vector<std::string> SplitArgs(std::string_view Args) {
  std::vector<std::string> args;
  if (Args.empty()) return args;
  bool quote = false;
  int32_t depth = 0;
  size_t from = 0;
  for (size_t i = 0; i < Args.size(); ++i) {
    const char c = Args[i];
    if (c == '\'') quote = !quote;
    if (quote) continue;
    if (c == '(') ++depth;
    else if (c == ')') --depth;
    else if (c == ',' && depth <= 0) {
      args.emplace_back(Args.substr(from, i - from));
      from = i + 1;
    }
  }
  args.emplace_back(Args.substr(from));
  return args;
}

std::string Join(const std::vector<std::string>& Items, const std::string& Sep) {
  std::string out;
  for (size_t i = 0; i < Items.size(); ++i) {
    if (i > 0) out += Sep;
    out += Items[i];
  }
  return out;
}

std::string Quoted(const std::string& S) { return "\"" + S + "\""; }

bool Fail(const std::string& Message) {
  ScriptError(Message);
  return false;
}


}  // namespace source_text

using namespace source_text;
using bytegroups::BytesEqual;
using bytegroups::FirstMarked;
using bytegroups::Load;
using bytegroups::Store;
using bytegroups::UpperBytes;


// ---- Text routines

bool HasCalcChar(const std::string& S) {
  bool quote = false;
  for (const char c : S) {
    if (c == '\'') quote = !quote;
    else if (!quote && IsCalcChar(c)) return true;
  }
  return false;
}

std::string JoinSourceLines(const std::vector<std::string>& Lines) {
  size_t size = 0;
  for (const std::string& line : Lines) size += line.size() + 2;
  std::string text;
  text.reserve(size);
  for (const std::string& line : Lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

namespace {
// A table of the characters in Marks.
constexpr std::array<bool, 256> CharSet(std::string_view Marks) {
  std::array<bool, 256> t{};
  for (const char c : Marks) t[static_cast<uint8_t>(c)] = true;
  return t;
}
}  // namespace

std::string StripComments(const std::string& Text) {
  enum State { kNone, kQuote, kLine, kSlashStar, kParenStar, kBrace };
  // The characters that may open a quote or a comment.
  static constexpr std::array<bool, 256> kOpeners = CharSet("'(/{");
  const char* const t = Text.data();
  const size_t size = Text.size();
  // Every character is kept at most once, so the result fits in the text's size.
  std::string out(size, '\0');
  char* const o = out.data();
  size_t n = 0;
  State state = kNone;
  size_t start = 0;  // where the open comment began
  size_t i = 0;
  // The last character (the line feed of the final line break) is never examined itself.
  while (i + 1 < size) {
    const char c = t[i];
    const char next = t[i + 1];
    switch (state) {
      case kNone:
        if (!kOpeners[static_cast<uint8_t>(c)]) {  // plain text, copied up to the next opener
          o[n++] = c;
          ++i;
          // Eight at a time while all eight lie before the last character; the output never
          // runs ahead of the text, so eight bytes always fit at o + n.
          while (i + 9 <= size) {
            const uint64_t eight = Load(t + i);
            const uint64_t openers = BytesEqual(eight, '\'') | BytesEqual(eight, '(') | BytesEqual(eight, '/') |
                                     BytesEqual(eight, '{');
            Store(o + n, eight);
            const size_t plain = openers == 0 ? 8 : FirstMarked(openers);
            n += plain;
            i += plain;
            if (plain < 8) break;
          }
          while (i + 1 < size && !kOpeners[static_cast<uint8_t>(t[i])]) o[n++] = t[i++];
          break;
        }
        if (c == '\'') state = kQuote;
        else if (c == '(' && next == '*') state = kParenStar;
        else if (c == '/' && next == '/') state = kLine;
        else if (c == '/' && next == '*') state = kSlashStar;
        else if (c == '{') state = kBrace;
        if (state == kNone || state == kQuote) o[n++] = c;
        else start = i;
        ++i;  // the opener's "*" may also close the comment: "/*/" and "(*)" are whole
        break;
      case kQuote:
        if (c == '\'') state = kNone;
        o[n++] = c;
        ++i;
        break;
      case kLine:
        if (c == '\r' && next == '\n') {
          i += 2;  // the line break goes with the comment
          state = kNone;
        } else {
          ++i;
        }
        break;
      case kSlashStar:
      case kParenStar:
        if (c == '*' && next == (state == kSlashStar ? '/' : ')')) {
          i += 2;
          state = kNone;
        } else {
          ++i;
        }
        break;
      case kBrace:
        ++i;
        if (c == '}') state = kNone;
        break;
    }
  }
  // A comment still open stays.
  const size_t from = (state == kNone || state == kQuote) ? std::min(i, size) : start;
  Text.copy(o + n, size - from, from);
  out.resize(n + (size - from));
  return out;
}

std::string SplitStatements(const std::string& Text) {
  const std::string_view t = Text;
  // The words are upper case: a word can only end before I when the character before I is its
  // last letter, and only start after I when the character after I is its first.
  const auto before = [t](size_t I, std::string_view W) {
    return I >= W.size() && UpperChar(t[I - 1]) == W.back() && SameNoCase(t.substr(I - W.size(), W.size()), W);
  };
  // Whether one of the words after which a blank or a line end stays ends before I: DO, TO, IF,
  // IFNOT, SCRIPT, VAR, CONST, TYPE, BEGIN, FOR, WHILE, REPEAT, DEFINEPROC, DEFINEVAR, PROCEDURE,
  // FUNCTION, ASM, THEN and ELSE, each tried only when its last letter stands before I.
  const auto afterKeyword = [&before, t](size_t I) {
    if (I == 0) return false;
    switch (UpperChar(t[I - 1])) {
      case 'O': return before(I, "DO") || before(I, "TO");
      case 'F': return before(I, "IF");
      case 'T': return before(I, "IFNOT") || before(I, "SCRIPT") || before(I, "CONST") || before(I, "REPEAT");
      case 'R': return before(I, "VAR") || before(I, "FOR") || before(I, "DEFINEVAR");
      case 'E': return before(I, "TYPE") || before(I, "WHILE") || before(I, "PROCEDURE") || before(I, "ELSE");
      case 'N': return before(I, "BEGIN") || before(I, "FUNCTION") || before(I, "THEN");
      case 'C': return before(I, "DEFINEPROC");
      case 'M': return before(I, "ASM");
      default: return false;
    }
  };
  const auto after = [t](size_t I, std::string_view W) {
    return I + W.size() < t.size() && UpperChar(t[I + 1]) == W[0] && SameNoCase(t.substr(I + 1, W.size()), W);
  };
  // Outside quotes, everything but these is plain text, kept upper-cased.
  static constexpr std::array<bool, 256> kSpecial = CharSet("' \r\n");
  const char* const text = t.data();
  const size_t size = t.size();
  // Every character gives at most one, so the result fits in the text's size.
  std::string out(size, '\0');
  char* const o = out.data();
  size_t n = 0;
  bool quote = false;
  static constexpr std::array<char, 256> kUpper = [] {
    std::array<char, 256> t{};
    for (size_t c = 0; c < 256; ++c) t[c] = UpperChar(static_cast<char>(c));
    return t;
  }();
  for (size_t i = 0; i < size; ++i) {
    const char c = text[i];
    if (!quote && !kSpecial[static_cast<uint8_t>(c)]) {  // plain text, up to the next special
      o[n++] = kUpper[static_cast<uint8_t>(c)];
      // Eight at a time; the output never runs ahead of the text, so eight bytes fit at o + n.
      while (i + 9 <= size) {
        const uint64_t eight = Load(text + i + 1);
        const uint64_t specials = BytesEqual(eight, '\'') | BytesEqual(eight, ' ') | BytesEqual(eight, '\r') |
                                  BytesEqual(eight, '\n');
        Store(o + n, UpperBytes(eight));
        const size_t plain = specials == 0 ? 8 : FirstMarked(specials);
        n += plain;
        i += plain;
        if (plain < 8) break;
      }
      while (i + 1 < size && !kSpecial[static_cast<uint8_t>(text[i + 1])])
        o[n++] = kUpper[static_cast<uint8_t>(text[++i])];
      continue;
    }
    if (c == '\'') quote = !quote;
    if (quote) {  // quoted text, kept as it is up to the closing quote
      o[n++] = c;
      while (i + 1 < size && text[i + 1] != '\'') o[n++] = text[++i];
      continue;
    }
    if (c == ' ') {
      // A blank between two characters that no word ends or starts with goes at once.
      const char prev = i > 0 ? UpperChar(text[i - 1]) : '\0';
      const char next = i + 1 < size ? UpperChar(text[i + 1]) : '\0';
      if (!(prev >= 'A' && prev <= 'Z') && next != 'D' && next != 'T' && next != 'E') continue;
      const bool keep = afterKeyword(i) || after(i, "DO") || after(i, "TO") || after(i, "THEN");
      if (keep) o[n++] = ' ';
      else if (after(i, "ELSE")) o[n++] = ';';
    } else if (c == '\r') {
      if (afterKeyword(i)) o[n++] = ' ';
    } else if (c == '\n') {
      if (after(i, "DO") || after(i, "TO") || after(i, "THEN")) o[n++] = ' ';
      else if (after(i, "ELSE")) o[n++] = ';';
    } else {
      o[n++] = UpperChar(c);
    }
  }
  out.resize(n);
  return out;
}

namespace source_text {
int32_t BlockEnd(std::string_view Text, std::string_view Close, std::string_view Open1, std::string_view Open2,
                 int32_t Depth) {
  if (Text.empty() || Close.empty()) return -1;
  if (Open1.empty() && Open2.empty() && Close.size() == 1 && Close[0] != '\'' && Depth >= 1) {
    // The end of a statement: only quotes and the one closing character count, and the depth
    // reaches 0 only at a closing character.
    bool quote = false;
    const char close = Close[0];
    for (size_t i = 0; i < Text.size(); ++i) {
      // Eight at a time up to the next quote or closing character.
      while (i + 8 <= Text.size()) {
        const uint64_t eight = Load(Text.data() + i);
        const uint64_t marks = BytesEqual(eight, '\'') | BytesEqual(eight, close);
        if (marks != 0) {
          i += FirstMarked(marks);
          break;
        }
        i += 8;
      }
      if (i >= Text.size()) break;
      const char c = Text[i];
      if (c == '\'') quote = !quote;
      else if (!quote && c == close && --Depth == 0) return static_cast<int32_t>(i) + 1;
    }
    return -1;
  }
  // Only a quote or the first character of a word can change the depth.
  std::array<bool, 256> marks{};
  marks[static_cast<uint8_t>('\'')] = true;
  char markChars[4] = {'\'', '\'', '\'', '\''};  // the same marks, for eight at a time
  for (size_t k = 0; const std::string_view w : {Close, Open1, Open2}) {
    ++k;
    if (w.empty()) continue;
    marks[static_cast<uint8_t>(w[0])] = true;
    markChars[k] = w[0];
  }
  bool quote = false;
  if (Text.size() < Close.size()) return -1;
  const size_t limit = Text.size() - Close.size() + 1;  // where Close still fits
  for (size_t i = 0; i < limit; ++i) {
    const char c = Text[i];
    if (!marks[static_cast<uint8_t>(c)]) {
      if (Depth == 0 && !quote) return static_cast<int32_t>(i) + 1;
      // Only a mark changes the depth or the quote: the characters up to the next one are
      // passed over together.
      while (i + 9 <= limit) {
        const uint64_t eight = Load(Text.data() + i + 1);
        const uint64_t found = BytesEqual(eight, markChars[0]) | BytesEqual(eight, markChars[1]) |
                               BytesEqual(eight, markChars[2]) | BytesEqual(eight, markChars[3]);
        if (found != 0) {
          i += FirstMarked(found);
          break;
        }
        i += 8;
      }
      while (i + 1 < limit && !marks[static_cast<uint8_t>(Text[i + 1])]) ++i;
      continue;
    }
    if (c == '\'') quote = !quote;
    if (quote) continue;
    if (StartsAt(Text, i, Open1) || StartsAt(Text, i, Open2)) ++Depth;
    if (StartsAt(Text, i, Close)) --Depth;
    if (Depth == 0) return static_cast<int32_t>(i) + 1;
  }
  return -1;
}
}  // namespace source_text

int32_t FindBlockEnd(std::string_view Text, const std::string& Close, const std::string& Open1,
                     const std::string& Open2, int32_t Depth) {
  return BlockEnd(Text, Close, Open1, Open2, Depth);
}

int32_t FindBlockEnd(const std::string& Text, const std::string& Close, const std::string& Open1,
                     const std::string& Open2, int32_t Depth) {
  return BlockEnd(Text, Close, Open1, Open2, Depth);
}

int32_t ArgCount(const std::string& Args) { return static_cast<int32_t>(SplitArgs(Args).size()); }

std::string GetArg(const std::string& Args, int32_t K) {
  const std::vector<std::string> args = SplitArgs(Args);
  return K >= 1 && K <= static_cast<int32_t>(args.size()) ? args[size_t(K - 1)] : std::string();
}

bool IsStatementKeyword(std::string_view Head) {
  if (!MayEndKeyword(Head)) return false;
  for (const std::string_view k : kStatementKeywords)
    if (SameText(Head, k)) return true;
  return false;
}

