#include "engine/base/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>

#include "platform/platform.h"

int32_t FloatDecimals = 3;
int32_t PointDecimals = 2;
int32_t FileMode = 0;

namespace {
constexpr size_t kShortMax = 255;

std::string_view Short(std::string_view s) { return s.substr(0, std::min(s.size(), kShortMax)); }

char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

int32_t CountPieces(std::string_view s, char sep) {
  if (s.empty()) return 0;
  int32_t count = 1;
  bool quoted = false;
  for (char c : s) {
    if (c == '\'')
      quoted = !quoted;
    else if (!quoted && c == sep)
      ++count;
  }
  return count;
}

// The N-th piece: Start and End move only when the counter reaches N and N + 1, so an N outside
// the pieces keeps the whole text.
std::string_view PieceView(std::string_view s, int32_t n, char sep) {
  s = Short(s);
  size_t start = 1, end = s.size();  // 1-based, inclusive
  int64_t counter = 1;
  bool quoted = false;
  for (size_t i = 1; i <= s.size(); ++i) {
    const char c = s[i - 1];
    if (c == '\'') {
      quoted = !quoted;
    } else if (!quoted && c == sep) {
      ++counter;
      if (counter == n) start = i + 1;
      if (counter == int64_t(n) + 1) {
        end = i - 1;
        break;  // nothing moves after the piece's end
      }
    }
  }
  if (end < start) return std::string_view();
  return s.substr(start - 1, end - start + 1);
}

std::string GetPiece(std::string_view s, int32_t n, char sep) { return std::string(PieceView(s, n, sep)); }

// CountPieces(s, sep), and pieces[k] = PieceView(s, k + 1, sep) for k below n, in one pass.
int32_t SplitPieces(std::string_view s, char sep, std::string_view* pieces, int32_t n) {
  const std::string_view shortText = Short(s);
  int32_t count = s.empty() ? 0 : 1;
  int32_t ended = 0;  // pieces that a separator of the short text ends
  size_t start = 0;
  bool quoted = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\'') {
      quoted = !quoted;
    } else if (!quoted && c == sep) {
      ++count;
      if (i < shortText.size()) {
        if (ended < n) pieces[ended] = shortText.substr(start, i - start);
        ++ended;
        start = i + 1;
      }
    }
  }
  // The piece the short text ends in; past it the whole short text, as PieceView gives.
  if (ended < n) pieces[ended] = shortText.substr(start);
  for (int32_t k = ended + 1; k < n; ++k) pieces[k] = shortText;
  return count;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

size_t SkipBlanks(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return i;
}

// One pass over an integer text.
struct IntScan {
  uint32_t magnitude = 0;  // the digits read
  bool negative = false;
  bool whole = false;       // the text parsed to its end with at least one digit
  bool overflow = false;    // stopped where the value would leave the 32-bit range
};

// signedHex: whether a sign may stand before a hexadecimal prefix.
IntScan ScanInt(std::string_view s, bool signedHex) {
  IntScan r;
  size_t i = SkipBlanks(s);
  bool sign = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    r.negative = s[i] == '-';
    sign = true;
    ++i;
  }
  bool hex = false;
  if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (hex && sign && !signedHex) return r;
  size_t digits = 0;
  if (hex) {
    for (; i < s.size(); ++i) {
      const int v = HexValue(s[i]);
      if (v < 0) break;
      if (r.magnitude > 0x0FFFFFFFu) {
        r.overflow = true;
        break;
      }
      r.magnitude = (r.magnitude << 4) | static_cast<uint32_t>(v);
      ++digits;
    }
  } else {
    const uint64_t limit = r.negative ? 2147483648u : 2147483647u;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
      const uint64_t next = uint64_t(r.magnitude) * 10 + static_cast<uint64_t>(s[i] - '0');
      if (next > limit) {
        r.overflow = true;
        break;
      }
      r.magnitude = static_cast<uint32_t>(next);
      ++digits;
    }
  }
  r.whole = digits > 0 && i == s.size();
  return r;
}

int32_t SignedValue(uint32_t magnitude, bool negative) {
  return static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
}

// One pass over a float text. Keeps the mantissa digits and the exponent both of the whole text
// and of its longest valid beginning.
struct FloatScan {
  std::string digits;      // every mantissa digit read, point left out
  bool whole = false;
  // the longest valid beginning: its digits, decimals after the point and exponent
  size_t validDigits = 0;
  int32_t validDecimals = 0;
  int32_t validExponent = 0;
  bool negative = false;
};

constexpr int32_t kExponentCap = 100000;

FloatScan ScanFloat(std::string_view s) {
  FloatScan r;
  size_t i = SkipBlanks(s);
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    r.negative = s[i] == '-';
    ++i;
  }
  // The digits are taken a run at a time, into room for all of them: one allocation at most.
  r.digits.reserve(s.size() - i);
  const auto digitRun = [&] {
    const size_t from = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    r.digits.append(s.data() + from, i - from);
    return static_cast<int32_t>(i - from);
  };
  int32_t decimals = 0;
  digitRun();
  if (i < s.size() && s[i] == '.') {
    ++i;
    decimals = digitRun();
  }
  if (r.digits.empty()) return r;  // no number at all
  r.validDigits = r.digits.size();
  r.validDecimals = decimals;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
    size_t j = i + 1;
    bool expNegative = false;
    if (j < s.size() && (s[j] == '-' || s[j] == '+')) {
      expNegative = s[j] == '-';
      ++j;
    }
    int32_t exponent = 0;
    size_t expDigits = 0;
    for (; j < s.size() && IsDigit(s[j]); ++j, ++expDigits) {
      exponent = std::min(kExponentCap, exponent * 10 + (s[j] - '0'));
    }
    if (expDigits == 0) return r;  // an exponent without digits ends the number before the 'E'
    r.validExponent = expNegative ? -exponent : exponent;
    i = j;
  }
  r.whole = i == s.size();
  return r;
}

// Powers of ten as a long double holds them exactly: 10^k = 2^k * 5^k, and 5^27 < 2^64.
constexpr int32_t kExactPowers = 27;
constexpr auto kPowersOfTen = [] {
  std::array<long double, kExactPowers + 1> p{};
  long double x = 1;
  for (long double& q : p) {
    q = x;
    x *= 10;
  }
  return p;
}();

// The long exact conversion of <digits>e<exponent>: its time grows with the digits and the
// exponent.
long double LongConversion(std::string_view digits, int64_t exponent) {
  // "<digits>e<exponent>" is read as one number; the digits of a short string and an exponent fit
  // the buffer.
  char text[kShortMax + 1 + 24];
  digits = Short(digits);
  std::memcpy(text, digits.data(), digits.size());
  text[digits.size()] = 'e';
  const char* end = std::to_chars(text + digits.size() + 1, text + sizeof(text), exponent).ptr;
  long double v = 0;
  const auto res = std::from_chars(text, end, v);
  // The mantissa alone fits, so only the exponent can be out of range.
  if (res.ec == std::errc::result_out_of_range) v = exponent > 0 ? std::numeric_limits<long double>::infinity() : 0.0L;
  return v;
}

// digits * 10^exponent in extended precision, rounded to a float: the value read exactly rounded
// to a long double, then to a float. Where that value comes without the long conversion it is
// found at once, and is the same:
// - a value below 10^-46 gives a zero, as its long double lies below half the least float
//   (2^-150, about 7e-46); a value of 10^39 or more gives an infinity, as its long double lies
//   above the largest float by more than half its spacing;
// - at most 19 significant digits (a whole number below 2^64, exact in a long double) times a
//   power of ten a long double holds exactly: one multiplication or division, which rounds the
//   exact value once (the power of ten above 10^27 that a value below 10^39 may need is taken
//   into the whole number, still below 10^12 then).
// Only what is left, a value within the floats' range of more digits or a smaller power of ten,
// takes the long conversion; LongDigits then gives its significant digits (else 0).
float DecimalValue(std::string_view digits, int32_t exponent, bool negative, uint32_t& LongDigits) {
  LongDigits = 0;
  if (digits.empty()) return 0.0f;
  const size_t first = digits.find_first_not_of('0');
  if (first == std::string_view::npos) return negative ? -0.0f : 0.0f;
  const size_t last = digits.find_last_not_of('0');
  const std::string_view significant = digits.substr(first, last + 1 - first);
  int64_t scale = int64_t(exponent) + int64_t(digits.size() - 1 - last);  // value = significant * 10^scale
  const int64_t magnitude = scale + int64_t(significant.size()) - 1;      // 10^magnitude <= value
  long double v;
  if (magnitude < -46) {
    v = 0;
  } else if (magnitude > 38) {
    v = std::numeric_limits<long double>::infinity();
  } else if (significant.size() <= 19 && scale >= -kExactPowers) {
    uint64_t whole = 0;
    for (const char c : significant) whole = whole * 10 + uint64_t(c - '0');
    for (; scale > kExactPowers; --scale) whole *= 10;
    const long double w = static_cast<long double>(whole);
    v = scale >= 0 ? w * kPowersOfTen[size_t(scale)] : w / kPowersOfTen[size_t(-scale)];
  } else {
    LongDigits = static_cast<uint32_t>(significant.size());
    v = LongConversion(significant, scale);
  }
  const float f = static_cast<float>(v);
  return negative ? -f : f;
}
}  // namespace

bool IsSignedDigits(std::string_view S) {
  for (char c : Short(S)) {
    if (!IsDigit(c) && c != '+' && c != '-') return false;
  }
  return true;
}

int32_t CountWords(std::string_view S) { return CountPieces(S, ' '); }
std::string GetWord(std::string_view S, int32_t N) { return GetPiece(S, N, ' '); }
int32_t CountFields(std::string_view S) { return CountPieces(S, ','); }
std::string GetField(std::string_view S, int32_t N) { return GetPiece(S, N, ','); }
int32_t CountItems(std::string_view S, char Sep) { return CountPieces(S, Sep); }
std::string GetItem(std::string_view S, int32_t N, char Sep) { return GetPiece(S, N, Sep); }
std::string_view WordView(std::string_view S, int32_t N) { return PieceView(S, N, ' '); }
std::string_view FieldView(std::string_view S, int32_t N) { return PieceView(S, N, ','); }
int32_t SplitWords(std::string_view S, std::string_view* Words, int32_t N) { return SplitPieces(S, ' ', Words, N); }

std::string UpperWhole(std::string_view S) {
  std::string out(S);
  for (char& c : out) c = UpperChar(c);
  return out;
}

std::string UpperShort(std::string_view S) { return UpperWhole(Short(S)); }

void ReplaceAll(std::string& S, int32_t MaxLen, std::string_view Find, std::string_view Repl) {
  if (S.size() > kShortMax) S.resize(kShortMax);
  if (Find.empty()) return;
  const size_t maxLen = static_cast<size_t>(std::clamp<int32_t>(MaxLen, 0, int32_t(kShortMax)));
  const std::string find = UpperShort(Find);
  const std::string_view repl = Short(Repl);
  // Each search starts again from the first character, so a replacement can join with the text
  // around it into a new occurrence. A replacement that holds the searched text itself would be
  // found again forever: then the search goes on after the inserted text, and every occurrence
  // of the original text is replaced once.
  const bool replHoldsFind = UpperShort(repl).find(find) != std::string::npos;
  size_t from = 0;
  for (;;) {
    const size_t at = UpperShort(S).find(find, from);
    if (at == std::string::npos) break;
    S.replace(at, find.size(), repl);
    if (S.size() > maxLen) S.resize(maxLen);
    if (!replHoldsFind) continue;
    from = at + repl.size();
    if (from >= S.size()) break;
  }
}

// The LF is looked for first and the CR only before it: each search runs over the line alone.
const char* FindLineBreak(const char* P, size_t N) {
  if (N == 0) return nullptr;
  const auto* lf = static_cast<const char*>(std::memchr(P, '\n', N));
  const auto* cr = static_cast<const char*>(std::memchr(P, '\r', lf ? static_cast<size_t>(lf - P) : N));
  return cr ? cr : lf;
}

std::string IntToStrShort(int32_t N) { return std::to_string(N); }

std::string IntToStrUnderscore(int32_t N) {
  std::string s = IntToStrShort(N);
  ReplaceAll(s, 255, "-", "_");
  return s;
}

namespace {

// "00" to "99", two characters each.
constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[size_t(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[size_t(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Writes the two digits of N (below 100) just before P; the new start.
char* PutDigitPair(char* P, uint32_t N) {
  P -= 2;
  std::memcpy(P, kDigitPairs.data() + 2 * N, 2);
  return P;
}

}  // namespace

std::string_view FloatToCharsDigits(int32_t Digits, float X, char (&Buf)[kFloatTextMax]) {
  if (std::isnan(X)) return "NAN";
  if (std::isinf(X)) return X > 0 ? "INF" : "-INF";
  if (X == 0) X = 0.0f;  // no sign on a zero
  const int precision = std::clamp<int32_t>(Digits, 0, int32_t(kShortMax));
  // A value whose decimals end within the precision is written here digit by digit: a float's
  // 24 significant bits times 10^9 (at most 21 bits besides its power of two) are exact in a
  // double, so X * 10^precision is a whole number exactly when the decimals end, and then nothing
  // rounds. Everything else goes to the full conversion below.
  if (precision <= 9) {
    static constexpr double kScale[10] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    const double scaled = static_cast<double>(X) * kScale[precision];
    if (scaled > -1e15 && scaled < 1e15) {
      const auto whole = static_cast<int64_t>(scaled);
      if (static_cast<double>(whole) == scaled) {
        static constexpr uint32_t kPowers[10] = {1,      10,      100,      1000,      10000,
                                                 100000, 1000000, 10000000, 100000000, 1000000000};
        char* const end = Buf + 24;
        char* p = end;
        const uint64_t u = whole < 0 ? uint64_t(-whole) : uint64_t(whole);
        // The whole part of |X| is u / 10^precision, as |X| is u / 10^precision exactly.
        uint64_t integer = static_cast<uint64_t>(std::fabs(static_cast<double>(X)));
        auto fraction = static_cast<uint32_t>(u - integer * kPowers[precision]);
        int left = precision;
        for (; left >= 2; left -= 2, fraction /= 100) p = PutDigitPair(p, fraction % 100);
        if (left > 0) *--p = static_cast<char>('0' + fraction % 10);
        if (precision > 0) *--p = '.';
        for (; integer > 0xFFFFFFFFu; integer /= 10) *--p = static_cast<char>('0' + integer % 10);
        auto small = static_cast<uint32_t>(integer);
        for (; small >= 100; small /= 100) p = PutDigitPair(p, small % 100);
        if (small >= 10) p = PutDigitPair(p, small);
        else *--p = static_cast<char>('0' + small);
        if (X < 0) *--p = '-';
        return std::string_view(p, size_t(end - p));
      }
    }
  }
  const auto res = std::to_chars(Buf, Buf + kFloatTextMax, X, std::chars_format::fixed, precision);
  return std::string_view(Buf, std::min<size_t>(size_t(res.ptr - Buf), kShortMax));
}

std::string FloatToStrDigits(int32_t Digits, float X) {
  char buf[kFloatTextMax];
  return std::string(FloatToCharsDigits(Digits, X, buf));
}

std::string FloatToStrPoint(float X) { return FloatToStrDigits(PointDecimals, X); }

std::string FloatToStrExact(int32_t MinDigits, float X) {
  if (std::isnan(X) || std::isinf(X)) return FloatToStrDigits(MinDigits, X);
  // Fixed point never needs more than 150 decimals to hold a float exactly.
  constexpr int32_t kMostDigits = 150;
  int32_t digits = MinDigits;
  // With too few decimals to reach the first significant digit of X, the text is all zeros and
  // reads back as 0, never as a nonzero X: those counts are not tried. A count is passed over only
  // while X times its power of ten stays below 0.4, well under the 0.5 from which the text could
  // round to a digit, so the rounding of that product cannot skip a count that might be taken.
  // A float of the order 1e-30 would otherwise write and read some thirty texts of zeros first.
  if (X != 0) {
    const double magnitude = std::fabs(static_cast<double>(X));
    double scaled = magnitude * std::pow(10.0, std::clamp<int32_t>(digits, 0, kMostDigits));
    while (digits < kMostDigits && scaled < 0.4) {
      if (++digits > 0) scaled *= 10.0;
    }
  }
  // Each text is written into a buffer and made a string only when it is taken.
  char buf[kFloatTextMax];
  for (; digits <= kMostDigits; ++digits) {
    const std::string_view s = FloatToCharsDigits(digits, X, buf);
    if (ControlTextToFloat(s) == X) return std::string(s);
  }
  return FloatToStrDigits(MinDigits, X);
}

int32_t StrToIntVal(std::string_view S) {
  uint32_t work = 0;
  return StrToIntVal(S, work);
}

int32_t StrToIntVal(std::string_view S, uint32_t& Work) {
  const std::string_view text = Short(S);
  Work += static_cast<uint32_t>(text.size());
  const IntScan r = ScanInt(text, false);
  if (r.whole) return SignedValue(r.magnitude, r.negative);
  return static_cast<int32_t>(r.magnitude);
}

float StrToFloatVal(std::string_view S) {
  uint32_t work = 0;
  return StrToFloatVal(S, work);
}

float StrToFloatVal(std::string_view S, uint32_t& Work) {
  const std::string_view text = Short(S);
  const FloatScan r = ScanFloat(text);
  uint32_t longDigits = 0;
  const float f = r.whole ? DecimalValue(r.digits, r.validExponent - r.validDecimals, r.negative, longDigits)
                          : DecimalValue(r.digits, 0, false, longDigits);
  Work += static_cast<uint32_t>(text.size());
  if (longDigits > 0) Work += kLongConversionWork + kLongDigitWork * longDigits;
  return f;
}

int32_t ControlTextToInt(std::string_view S) {
  const IntScan r = ScanInt(Short(S), true);
  if (r.overflow) return r.negative ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
  return SignedValue(r.magnitude, r.negative);
}

namespace {

// The leading number of a typed text rounded to a float; an infinity beyond the float range.
float LeadingFloat(std::string_view S) {
  const FloatScan r = ScanFloat(Short(S));
  uint32_t longDigits = 0;
  return DecimalValue(std::string_view(r.digits).substr(0, r.validDigits), r.validExponent - r.validDecimals,
                      r.negative, longDigits);
}

}  // namespace

float ControlTextToFloat(std::string_view S) {
  const float f = LeadingFloat(S);
  return std::isinf(f) ? std::copysign(std::numeric_limits<float>::max(), f) : f;
}

int32_t ClampNegative(int32_t X) { return std::clamp<int32_t>(X, -10000, 0); }

int32_t IntMax(int32_t A, int32_t B) { return A > B ? A : B; }

namespace {

// A typed text as the checks of a whole number see it: without the blanks after it, empty when it
// holds blanks only, nullopt when it is longer than the 255 characters the reading takes (the
// reading would stop inside it).
std::optional<std::string_view> TypedNumberText(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (s.size() > kShortMax) return std::nullopt;
  return s.substr(SkipBlanks(s) == s.size() ? s.size() : 0);
}

}  // namespace

bool ControlTextIsFloat(std::string_view S) {
  const auto text = TypedNumberText(S);
  return text && (text->empty() || ScanFloat(*text).whole);
}

bool ControlTextFloatFits(std::string_view S) { return ControlTextIsFloat(S) && !std::isinf(LeadingFloat(S)); }

bool ControlTextIntFits(std::string_view S, int64_t Min, int64_t Max) {
  // The reading takes the longest number at the start of the text, so "125.000" would be saved as
  // 125 and "2OO" as 2 without a word: only a text that is that number and nothing else fits.
  const auto text = TypedNumberText(S);
  if (!text) return false;
  int32_t v = 0;
  if (!text->empty()) {
    const IntScan r = ScanInt(*text, true);
    if (!r.whole) return false;  // also where the number leaves the 32-bit range
    v = SignedValue(r.magnitude, r.negative);
  }
  return v >= Min && v <= Max;
}

char16_t WinCharOf(uint8_t b) { return platform::WinCharOf(b); }

std::string DiskNameOfWinText(std::string_view bytes) { return platform::DiskNameOfWinText(bytes); }
