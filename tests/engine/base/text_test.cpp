#include "engine/base/text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

// The file's own namespace: test programs compile several files as one unit.
namespace test_engine_base_text_test {

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr float kInf = std::numeric_limits<float>::infinity();

// ---- Splitting

TEST(LibSplit, WordsFieldsAndItemsKeepQuotedTextTogether) {
  struct Case {
    const char* text;
    char sep;
    int32_t n;
    const char* piece;
  };
  const Case cases[] = {
      {"a  b", ' ', 1, "a"},
      {"a  b", ' ', 2, ""},  // two blanks in a row enclose an empty word
      {"a  b", ' ', 3, "b"},
      {"x 'a b' y", ' ', 2, "'a b'"},
      {"x 'a b' y", ' ', 3, "y"},
      {"a b", ' ', 5, "a b"},  // beyond the last word: the whole text
      {"a b", ' ', 0, "a b"},
      {"a b", ' ', -1, "a b"},
      {"a ", ' ', 2, ""},
      {" a", ' ', 1, ""},
      {"", ' ', 1, ""},
      {"a 'b c", ' ', 2, "'b c"},  // an open quote runs to the end
      {"1,'x,y',3", ',', 2, "'x,y'"},
      {"1,'x,y',3", ',', 3, "3"},
      {"one, two", ',', 2, " two"},
      {"P1|P2", '|', 2, "P2"},
      {"P1|P2", '|', 1, "P1"},
      {"a|'|'|b", '|', 3, "b"},
  };
  for (const Case& c : cases) {
    std::string piece;
    if (c.sep == ' ')
      piece = GetWord(c.text, c.n);
    else if (c.sep == ',')
      piece = GetField(c.text, c.n);
    else
      piece = GetItem(c.text, c.n, c.sep);
    EXPECT_EQ(piece, c.piece) << '"' << c.text << "\" " << c.n;
    EXPECT_EQ(GetItem(c.text, c.n, c.sep), c.piece) << '"' << c.text << "\" " << c.n;
  }
}

TEST(LibSplit, CountsOnePlusSeparatorsOutsideQuotes) {
  struct Case {
    const char* text;
    char sep;
    int32_t count;
  };
  const Case cases[] = {
      {"", ' ', 0},         {"a", ' ', 1},         {"a ", ' ', 2},         {"a  b", ' ', 3},
      {"x 'a b' y", ' ', 3}, {"'a b c'", ' ', 1},  {"a 'b c", ' ', 2},     {"1,'x,y',3", ',', 3},
      {",", ',', 2},        {"P1|P2", '|', 2},     {"a|'|'|b", '|', 3},    {"no seps", '|', 1},
  };
  for (const Case& c : cases) {
    if (c.sep == ' ') {
      EXPECT_EQ(CountWords(c.text), c.count) << '"' << c.text << '"';
    } else if (c.sep == ',') {
      EXPECT_EQ(CountFields(c.text), c.count) << '"' << c.text << '"';
    }
    EXPECT_EQ(CountItems(c.text, c.sep), c.count) << '"' << c.text << '"';
  }
}

TEST(LibSplit, CountingReadsTheWholeTextButPiecesOnlyTheFirst255Characters) {
  std::string text;
  for (int i = 0; i < 150; ++i) text += "x ";  // 300 characters, 151 words (the last one empty)
  EXPECT_EQ(CountWords(text), 151);
  EXPECT_EQ(GetWord(text, 128), "x");  // starts at character 255
  // Word 129 starts beyond the short string: the whole (cut) text comes back.
  EXPECT_EQ(GetWord(text, 129), text.substr(0, 255));
}

TEST(LibSplit, SplitWordsGivesCountWordsAndEachGetWordInOnePass) {
  std::string spaced;
  for (int i = 0; i < 150; ++i) spaced += "x ";
  const std::string texts[] = {"",
                               "a",
                               "a ",
                               " a",
                               "a  b",
                               "x 'a b' y",
                               "a 'b c",
                               "MOV X 'it''s a b'",
                               spaced,
                               "a '" + std::string(300, 'q') + " b' c",  // a quote open across the cut
                               std::string(254, 'y') + " z",             // a blank as character 255
                               std::string(255, 'w') + " v"};            // a blank just past the cut
  constexpr int32_t kWords = 132;
  for (const std::string& text : texts) {
    std::string_view words[kWords];
    EXPECT_EQ(SplitWords(text, words, kWords), CountWords(text)) << text;
    for (int32_t k = 0; k < kWords; ++k) ASSERT_EQ(std::string(words[k]), GetWord(text, k + 1)) << text << " " << k + 1;
  }
}

TEST(LibText, SignedDigitsAndUpperCase) {
  EXPECT_TRUE(IsSignedDigits(""));
  EXPECT_TRUE(IsSignedDigits("-+-"));
  EXPECT_TRUE(IsSignedDigits("+0123456789-"));
  EXPECT_FALSE(IsSignedDigits("1.5"));
  EXPECT_FALSE(IsSignedDigits("1 5"));
  EXPECT_FALSE(IsSignedDigits("$1F"));

  EXPECT_EQ(UpperShort("\xE4" "bc"), "\xE4" "BC");  // Windows-1252 a-umlaut stays
  EXPECT_EQ(UpperShort("azAZ09_{}`@"), "AZAZ09_{}`@");
  EXPECT_EQ(UpperShort(std::string(300, 'q')), std::string(255, 'Q'));
}

TEST(LibText, ReplaceAllIgnoresCaseAndRespectsTheLimit) {
  struct Case {
    const char* text;
    int32_t maxLen;
    const char* find;
    const char* repl;
    const char* result;
  };
  const Case cases[] = {
      {"a-b-c", 255, "-", "_", "a_b_c"},
      {"aBc-b", 255, "B", "x", "axc-x"},
      {"aBc-b", 255, "b", "XY", "aXYc-XY"},
      {"a-b", 3, "-", "__", "a__"},   // cut to the limit
      {"-x-", 2, "-", "+++", "++"},
      {"a--b", 255, "-", "", "ab"},
      {"abc", 255, "", "z", "abc"},   // an empty Find is never found
      {"abc", 255, "d", "z", "abc"},
      // Every search starts from the first character: an occurrence that a replacement forms
      // with the text before it is replaced as well.
      {"aaabb", 255, "ab", "", "a"},
      {"a--b", 255, "A-", "a", "ab"},
      {"aab", 255, "ab", "ba", "baa"},
      // A replacement that contains the searched text (in any case) would be found again
      // forever: each occurrence of the original text is replaced once.
      {"a-b", 255, "-", "--", "a--b"},
      {"ab ab", 255, "ab", "xAB", "xAB xAB"},
      {"-", 255, "-", "_-_", "_-_"},
      {"ab", 255, "b", "Bx", "aBx"},
  };
  for (const Case& c : cases) {
    std::string s = c.text;
    ReplaceAll(s, c.maxLen, c.find, c.repl);
    EXPECT_EQ(s, c.result) << c.text << " / " << c.find << " / " << c.repl;
  }
  // A replacement that keeps growing the text stops at the limit.
  std::string s(200, '-');
  ReplaceAll(s, 255, "-", "--");
  EXPECT_EQ(s, std::string(255, '-'));
}

// ---- Line ends

TEST(LibLineEnds, TheFirstCrOrLfEndsTheLine) {
  struct Case {
    std::string bytes;
    size_t searched;  // how many of the bytes are looked at
    std::ptrdiff_t at;  // -1: none
  };
  const Case cases[] = {
      {"AB\r\nC", 5, 2},       // CR LF: at the CR
      {"AB\nC\r", 5, 2},       // LF alone, a CR after it
      {"AB\rC\n", 5, 2},       // CR alone, an LF after it
      {"\n", 1, 0},
      {"ABC", 3, -1},
      {"AB\nC", 2, -1},         // the break lies past the bytes looked at
      {"", 0, -1},
      {std::string(300, 'x') + "\n", 301, 300},
  };
  for (const Case& c : cases) {
    const char* end = FindLineBreak(c.bytes.data(), c.searched);
    EXPECT_EQ(end ? end - c.bytes.data() : -1, c.at) << c.bytes;
  }
  EXPECT_EQ(FindLineBreak(nullptr, 0), nullptr);
}

// ---- Number to text

TEST(LibNumberText, IntegersWithMinusOrUnderscore) {
  struct Case {
    int32_t n;
    const char* plain;
    const char* underscore;
  };
  const Case cases[] = {
      {0, "0", "0"},
      {7, "7", "7"},
      {-12, "-12", "_12"},
      {kMax, "2147483647", "2147483647"},
      {kMin, "-2147483648", "_2147483648"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IntToStrShort(c.n), c.plain);
    EXPECT_EQ(IntToStrUnderscore(c.n), c.underscore);
  }
}

TEST(LibNumberText, FloatsWithFixedDecimalsAndNeverAnExponent) {
  struct Case {
    int32_t digits;
    float x;
    const char* text;
  };
  const Case cases[] = {
      {3, 2.0f, "2.000"},
      {3, 3.14159265f, "3.142"},
      {2, -0.5f, "-0.50"},
      {1, -12.25f, "-12.2"},  // exact tie: to even
      {2, 0.125f, "0.12"},
      {2, 0.375f, "0.38"},
      {0, 2.5f, "2"},
      {0, 3.5f, "4"},
      {-1, 3.5f, "4"},  // no negative decimals
      {2, 0.0f, "0.00"},
      {2, -0.0f, "0.00"},
      {3, 1e-10f, "0.000"},
      {2, 1e20f, "100000002004087734272.00"},
      {0, -3.4028235e38f, "-340282346638528859811704183484516925440"},
      {3, 1e-3f, "0.001"},
      {2, 0.1f, "0.10"},
      {2, std::numeric_limits<float>::quiet_NaN(), "NAN"},
      {2, kInf, "INF"},
      {2, -kInf, "-INF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FloatToStrDigits(c.digits, c.x), c.text) << c.digits << " " << c.x;
  }
  EXPECT_EQ(FloatDecimals, 3);
  EXPECT_EQ(PointDecimals, 2);
  EXPECT_EQ(FloatToStrPoint(-0.5f), "-0.50");
  EXPECT_EQ(FloatToStrPoint(1234.5678f), "1234.57");
  EXPECT_EQ(FloatToStrDigits(300, 1.0f).size(), 255u);  // cut to a short string
}

// Values whose decimals end within the asked number and values that need rounding, beside them:
// every one shows as the standard library's fixed notation shows it.
TEST(LibTextNumber, FloatToStrDigitsShowsWhatFixedNotationShows) {
  const auto fixed = [](int32_t digits, float x) {
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof(buf), x, std::chars_format::fixed, digits);
    return std::string(buf, res.ptr);
  };
  std::vector<float> values;
  for (int32_t k = -4100; k <= 4100; ++k)
    for (const float unit : {1.0f, 0.5f, 0.25f, 0.125f, 1.0f / 1024, 0.1f, 0.001f, 1e6f, 1e9f})
      values.push_back(static_cast<float>(k) * unit);
  // Around the largest scaled whole number written digit by digit (10^15) and past a float's
  // 24 bits.
  for (const float big : {1e5f, 1e6f, 1e7f, 1e9f, 1e12f, 1e14f, 1e15f, 1e16f, 16777216.0f, 16777217.0f})
    for (const float near : {std::nextafter(big, 0.0f), big, std::nextafter(big, 1e30f)}) {
      values.push_back(near);
      values.push_back(-near);
    }
  values.push_back(std::numeric_limits<float>::denorm_min());
  values.push_back(std::numeric_limits<float>::min());
  values.push_back(std::numeric_limits<float>::max());
  uint32_t bits = 12345;
  for (int32_t k = 0; k < 20000; ++k) {
    bits = bits * 1664525u + 1013904223u;
    float x;
    std::memcpy(&x, &bits, 4);
    if (std::isfinite(x)) values.push_back(x);
  }
  for (int32_t digits = 0; digits <= 12; ++digits)
    for (const float x : values) {
      // A zero shows without its sign.
      ASSERT_EQ(FloatToStrDigits(digits, x), fixed(digits, x == 0 ? 0.0f : x)) << digits << " " << x;
    }
}

// The shortest text from MinDigits decimals on that reads back as the float, as trying every
// count of decimals from MinDigits to 150 finds it: for tiny and huge values, values at the powers
// of ten where the first significant digit moves, zeros, and random bit patterns, from several
// minimum counts (a negative one too).
TEST(LibTextNumber, FloatToStrExactIsTheFirstCountThatReadsBack) {
  const auto everyCount = [](int32_t minDigits, float x) {
    if (std::isnan(x) || std::isinf(x)) return FloatToStrDigits(minDigits, x);
    for (int32_t digits = minDigits; digits <= 150; ++digits) {
      const std::string s = FloatToStrDigits(digits, x);
      if (ControlTextToFloat(s) == x) return s;
    }
    return FloatToStrDigits(minDigits, x);
  };
  std::vector<float> values = {0.0f, -0.0f, 0.125f, 12.5f, 0.1f, -0.3f, 0.5f, 0.05f, 0.04f, 0.049999997f,
                               0.005f, 0.0049999994f, 0.45f, 0.4f, 0.39999998f,
                               std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
                               std::numeric_limits<float>::min(), std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::quiet_NaN(), kInf, -kInf};
  for (int32_t e = -45; e <= 38; ++e)
    for (const float m : {1.0f, 4.0f, 4.5f, 5.0f, 9.5f}) {
      const float x = m * std::pow(10.0f, static_cast<float>(e));
      for (const float near : {std::nextafter(x, 0.0f), x, std::nextafter(x, kInf)}) {
        values.push_back(near);
        values.push_back(-near);
      }
    }
  uint32_t bits = 987654321;
  for (int32_t k = 0; k < 3000; ++k) {
    bits = bits * 1664525u + 1013904223u;
    float x;
    std::memcpy(&x, &bits, 4);
    values.push_back(x);
  }
  for (const int32_t minDigits : {-2, 0, 1, 2, 7, 40, 150, 151})
    for (const float x : values) ASSERT_EQ(FloatToStrExact(minDigits, x), everyCount(minDigits, x)) << minDigits << " " << x;
  EXPECT_EQ(FloatToStrExact(2, 12.5f), "12.50");
  EXPECT_EQ(FloatToStrExact(2, 0.125f), "0.125");
  EXPECT_EQ(FloatToStrExact(2, 1e-30f), "0.000000000000000000000000000001");
}

// ---- Text to number

TEST(LibTextNumber, StrToIntValStopsAtABadCharacterWithoutTheSign) {
  struct Case {
    const char* text;
    int32_t value;
  };
  const Case cases[] = {
      {"  42", 42},          {"-42", -42},          {"+42", 42},           {"007", 7},
      {"$1F", 31},           {"0x1f", 31},          {"0X1F", 31},          {"x1F", 31},
      {"X1f", 31},           {"$ff", 255},          {"12.5", 12},          {"-3.7", 3},
      {"-12 ", 12},          {"12 ", 12},           {"1 2", 1},            {"abc", 0},
      {"", 0},               {"-", 0},              {"  ", 0},             {"\t5", 0},
      {"-$1F", 0},           {"+0x1F", 0},          {"$", 0},              {"0x", 0},
      {"$1G", 1},            {"-$", 0},
      {"2147483647", kMax},  {"-2147483648", kMin},
      {"2147483648", 214748364},    // the digit that would leave the range ends the parse
      {"-2147483649", 214748364},
      {"99999999999", 999999999},
      {"$7FFFFFFF", kMax},   {"$FFFFFFFF", -1},     {"$80000000", kMin},
      {"$100000000", 0x10000000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StrToIntVal(c.text), c.value) << '"' << c.text << '"';
  }
  // Only the first 255 characters are read.
  EXPECT_EQ(StrToIntVal(std::string(254, ' ') + "123"), 1);
}

TEST(LibTextNumber, StrToFloatValStopsAtABadCharacterWithTheDigitsAsOneNumber) {
  struct Case {
    const char* text;
    float value;
  };
  const Case cases[] = {
      {"1.5", 1.5f},       {"-2.5e1", -25.0f},   {"12.7", 12.7f},     {"  3", 3.0f},
      {"+4.25", 4.25f},    {".5", 0.5f},         {"5.", 5.0f},        {"1e3", 1000.0f},
      {"1E-2", 0.01f},     {"2.5E+2", 250.0f},   {"0.1", 0.1f},       {"-0.001", -0.001f},
      {"3.4028235e38", FLT_MAX},  {"1e39", kInf},  {"-1e39", -kInf},   {"1e-50", 0.0f},
      {"1e99999999999", kInf},    {"0e99999", 0.0f},
      {"16777217", 16777216.0f},  // rounds to the nearest float
      // At a bad character: the digits read so far, no point, no exponent, no sign.
      {"1,5", 1.0f},       {"2.5x", 25.0f},      {"-3.7 ", 37.0f},    {"1.5e", 15.0f},
      {"1.5e+", 15.0f},    {"1.5e3x", 15.0f},    {"-1.25.", 125.0f},  {"12 ", 12.0f},
      {"", 0.0f},          {"abc", 0.0f},        {".", 0.0f},         {"-", 0.0f},
      {"e5", 0.0f},        {"$10", 0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StrToFloatVal(c.text), c.value) << '"' << c.text << '"';
  }
  EXPECT_TRUE(std::signbit(StrToFloatVal("-0")));
}

// ---- The reading of a float text, against the long exact conversion it replaces where it can

// <digits>e<exponent> read exactly and rounded to a long double, then to a float: what every
// float text was read as before the quick ways were taken.
float ExtendedThenFloat(const std::string& digits, int64_t exponent, bool negative) {
  const std::string text = digits + "e" + std::to_string(exponent);
  long double v = 0;
  if (std::from_chars(text.data(), text.data() + text.size(), v).ec == std::errc::result_out_of_range)
    v = exponent > 0 ? std::numeric_limits<long double>::infinity() : 0.0L;
  const float f = static_cast<float>(v);
  return negative ? -f : f;
}

// The decimal digits of a whole number given in base 10^9, most significant first.
std::string DecimalDigits(const std::vector<uint32_t>& limbs) {
  std::string s = std::to_string(limbs.back());
  for (size_t k = limbs.size() - 1; k-- > 0;) {
    const std::string part = std::to_string(limbs[k]);
    s += std::string(9 - part.size(), '0') + part;
  }
  return s;
}

// M * 2^E written exactly as <digits>e<exponent>: M times 2^E or 5^-E, in base 10^9.
std::pair<std::string, int64_t> ExactDecimal(unsigned __int128 M, int32_t E) {
  std::vector<uint32_t> limbs;
  for (; M > 0; M /= 1000000000u) limbs.push_back(static_cast<uint32_t>(M % 1000000000u));
  const uint32_t factor = E >= 0 ? 2 : 5;
  for (int32_t k = 0; k < (E >= 0 ? E : -E); ++k) {
    uint64_t carry = 0;
    for (uint32_t& l : limbs) {
      const uint64_t x = uint64_t(l) * factor + carry;
      l = static_cast<uint32_t>(x % 1000000000u);
      carry = x / 1000000000u;
    }
    if (carry > 0) limbs.push_back(static_cast<uint32_t>(carry));
  }
  return {DecimalDigits(limbs), E >= 0 ? 0 : E};
}

// A float text is read as its value rounded exactly to a long double and then to a float, the same
// whether the reading takes the long exact conversion or finds the value at once (a zero or an
// infinity far outside the floats' range, or a whole number of at most 19 digits times a power of
// ten a long double holds exactly). Over random texts and the hard ones: the edges of those ways
// (19 and 20 digits, powers 10^27 and 10^28 and their negatives, the ends of the floats' range),
// the midpoints between neighbouring floats, normal and denormal, and the values just beside them
// that round to a midpoint as a long double (where the two roundings part from one rounding to a
// float), written exactly and cut to 17 to 25 digits; each with zeros around its digits, a point
// inside them and either sign. Every reading is charged the long conversion's work exactly where
// it takes it.
TEST(LibTextNumber, FloatTextReadsAsItsValueRoundedToALongDoubleThenToAFloat) {
  std::vector<std::pair<std::string, int64_t>> values;  // digits and exponent
  uint64_t state = 0x9E3779B97F4A7C15u;
  const auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  const auto randomDigits = [&next](size_t n) {
    std::string d;
    for (size_t k = 0; k < n; ++k) d += static_cast<char>('0' + next() % 10);
    if (d[0] == '0') d[0] = '1';
    return d;
  };
  for (int k = 0; k < 20000; ++k) {
    const size_t n = k % 4 == 0 ? 1 + next() % 240 : 1 + next() % 24;
    const int64_t magnitude = k % 16 == 0 ? int64_t(next() % 20000) - 10000 : int64_t(next() % 110) - 60;
    values.emplace_back(randomDigits(n), magnitude - int64_t(n) + 1);
  }
  for (const size_t n : {18, 19, 20, 21})
    for (int64_t scale = -30; scale <= 40; ++scale) values.emplace_back(randomDigits(n), scale);
  for (const char* edge : {"1", "9999999999", "7006492321624085354618647916449580656401309709382578858785341419448955413429303",
                           "3402823466385288598117041834845169254400", "34028235677973366163753939545", "1"})
    for (int64_t scale = -90; scale <= 40; ++scale) values.emplace_back(edge, scale);
  // Midpoints of floats and the long doubles beside them, by their bits: a float of significand F
  // (24 bits) and binary exponent E has the neighbour (F + 1) * 2^E; their midpoint is
  // (2F + 1) * 2^(E-1), and (2F + 1) * 2^40 -+ 1 times 2^(E-41) lie within a long double's
  // rounding of it.
  for (int k = 0; k < 600; ++k) {
    const unsigned __int128 f = (k % 5 == 0) ? 1 + next() % (1u << 23) : (1u << 23) + next() % (1u << 23);
    const int32_t e = k % 5 == 0 ? -149 : int32_t(next() % 250) - 149 - 23;
    const unsigned __int128 mid = 2 * f + 1;
    const std::pair<unsigned __int128, int32_t> forms[] = {
        {mid, e - 1}, {(mid << 40) - 1, e - 41}, {(mid << 40) + 1, e - 41}, {(mid << 39) - 1, e - 40}};
    for (const auto& [m, x] : forms) {
      const auto [digits, exponent] = ExactDecimal(m, x);
      values.emplace_back(digits, exponent);
      for (const size_t cut : {17, 18, 19, 20, 25})
        if (cut < digits.size()) values.emplace_back(digits.substr(0, cut), exponent + int64_t(digits.size() - cut));
    }
  }
  size_t longReadings = 0;
  for (size_t k = 0; k < values.size(); ++k) {
    const auto& [digits, exponent] = values[k];
    const bool negative = k % 3 == 1;
    // Zeros before and after the digits, or a point inside them, change the text but not the value.
    std::string mantissa = digits;
    int64_t written = exponent;
    if (k % 7 == 2) mantissa = "000" + mantissa + "00", written -= 2;
    if (k % 5 == 3 && mantissa.size() > 1) {
      const size_t point = 1 + k % (mantissa.size() - 1);
      written += int64_t(mantissa.size() - point);
      mantissa.insert(point, ".");
    }
    const std::string text = (negative ? "-" : "") + mantissa + "e" + std::to_string(written);
    if (text.size() > 255) continue;
    const float expected = ExtendedThenFloat(digits, exponent, negative);
    uint32_t work = 0;
    const float read = StrToFloatVal(text, work);
    ASSERT_EQ(std::memcmp(&read, &expected, 4), 0) << text << ": " << read << " where " << expected;
    EXPECT_EQ(ControlTextToFloat(text), std::isinf(expected) ? std::copysign(FLT_MAX, expected) : expected) << text;
    // The long conversion's work, where it is taken: within the floats' range, more than 19
    // significant digits or a power below 10^-27.
    const size_t first = digits.find_first_not_of('0');
    const size_t last = digits.find_last_not_of('0');
    const int64_t n = int64_t(last - first + 1);
    const int64_t scale = exponent + int64_t(digits.size() - 1 - last);
    const bool inRange = scale + n - 1 >= -46 && scale + n - 1 <= 38;
    const bool isLong = inRange && (n > 19 || scale < -27);
    longReadings += isLong;
    EXPECT_EQ(work, text.size() + (isLong ? kLongConversionWork + kLongDigitWork * uint32_t(n) : 0)) << text;
  }
  // Both ways were taken many times.
  EXPECT_GT(longReadings, values.size() / 10);
  EXPECT_LT(longReadings, values.size() * 9 / 10);
}

TEST(LibControlText, IntegerIsTheSignedValueOfTheLeadingNumber) {
  struct Case {
    const char* text;
    int32_t value;
  };
  const Case cases[] = {
      {"-3.7", -3},  {"3.7", 3},        {"2.5x", 2},      {"42", 42},       {"  -42abc", -42},
      {"+7", 7},     {"1e3", 1},        {"-12 ", -12},    {"abc", 0},       {"", 0},
      {"-", 0},      {"$1F", 31},       {"-$1F", -31},    {"0x10", 16},
      {"2147483647", kMax},    {"-2147483648", kMin},
      {"99999999999", kMax},   {"-99999999999", kMin},    {"2147483648x", kMax},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ControlTextToInt(c.text), c.value) << '"' << c.text << '"';
  }
}

// A whole-number field takes a text that is one whole number, blanks around it aside, inside its
// range, checked before any saturation; the leading digits of a longer text do not fit.
TEST(LibControlText, IntegerFitsItsFieldOnlyAsOneWholeNumberInsideTheRange) {
  struct Case {
    std::string text;
    int64_t min, max;
    bool fits;
  };
  const Case cases[] = {
      // The range.
      {"65535", 0, 65535, true},         {"65536", 0, 65535, false},        {"-1", 0, 65535, false},
      {"$FF", 0, 255, true},             {"$100", 0, 255, false},           {"$FFFFFFFF", 0, 65535, false},
      {"2147483647", kMin, kMax, true},  {"2147483648", kMin, kMax, false}, {"-2147483648", kMin, kMax, true},
      {"-2147483649", kMin, kMax, false}, {"99999999999x", kMin, kMax, false},
      // Only the number: the reading would take the leading digits of these.
      {"125.000", kMin, kMax, false},    {"2OO", kMin, kMax, false},        {"19O5", 0, 65535, false},
      {"2O5O", 0, 65535, false},         {"255x", 0, 255, false},           {"256.5", 0, 255, false},
      {"1e3", kMin, kMax, false},        {"1,5", kMin, kMax, false},        {"12 5", kMin, kMax, false},
      {"abc", 0, 255, false},            {"-", 0, 255, false},              {"$", 0, 255, false},
      {"0x", 0, 255, false},             {"$1G", 0, 255, false},            {"\t5", 0, 255, false},
      // Blanks around it, signs, hexadecimal; blanks only stand for 0.
      {"  1905 ", 0, 65535, true},       {"+7", 0, 255, true},              {"-$1F", -31, 0, true},
      {"0x1f", 0, 255, true},            {"", 0, 255, true},                {"   ", 0, 255, true},
      {"", 1, 255, false},
      // The reading takes 255 characters: a number it would cut is refused, blanks after it are not.
      {std::string(253, ' ') + "12", 0, 255, true}, {std::string(254, ' ') + "12", 0, 255, false},
      {"12" + std::string(300, ' '), 0, 255, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ControlTextIntFits(c.text, c.min, c.max), c.fits) << '"' << c.text << '"';
  }
}

// A float field takes a text that is wholly a number as the control reading takes it; every text
// the editors show for a finite float (the load's, the tools') is one.
TEST(LibControlText, FloatTextIsWhollyANumberOnlyWithNothingButBlanksAroundIt) {
  struct Case {
    std::string text;
    bool whole;
  };
  const Case cases[] = {
      {"2.5", true},        {" -0.75 ", true},  {"+4.25", true},    {"1.5e3", true},   {"1E-2", true},
      {"6.5e+1", true},     {"-.5", true},      {"7.", true},       {"1e39", true},    {"1e99999999999", true},
      {"", true},           {"  ", true},       {"0.00", true},     {"-0.00", true},
      {"125.000", true},    {"2,25", false},    {"1.600,50", false}, {"9,5", false},   {"4,75", false},
      {"abc", false},       {"2.5x", false},    {"1e", false},      {"1.5e+", false},  {".", false},
      {"-", false},         {"1.2.3", false},   {"$1A", false},     {"INF", false},    {"NAN", false},
      {"\t1.5", false},     {"1 5", false},
      {std::string(253, ' ') + "1.5", false},   {"1.5" + std::string(300, ' '), true},
  };
  for (const Case& c : cases) EXPECT_EQ(ControlTextIsFloat(c.text), c.whole) << '"' << c.text << '"';

  std::vector<float> shown = {0.0f, -0.0f, 1.0f, -1.0f, 0.1f, 0.125f, 12.5f, -1.675f, 1e-3f, 1e10f, 123456789.0f,
                              FLT_MAX, -FLT_MAX, FLT_MIN, -FLT_MIN, std::numeric_limits<float>::denorm_min(),
                              -std::numeric_limits<float>::denorm_min(), 3.4e-40f, 16777217.0f, 0.3f};
  for (const float x : shown) {
    for (const int32_t digits : {1, 2}) {
      EXPECT_TRUE(ControlTextIsFloat(FloatToStrExact(digits, x))) << FloatToStrExact(digits, x);
      EXPECT_TRUE(ControlTextIsFloat(FloatToStrDigits(digits, x))) << FloatToStrDigits(digits, x);
    }
  }
}

// A float field keeps a whole number whose value rounds to a finite float, the largest one
// included; beyond it the reading would give the largest float of the sign, not the number typed.
TEST(LibControlText, FloatTextFitsOnlyWithinTheFloatRange) {
  struct Case {
    std::string text;
    bool fits;
  };
  const Case cases[] = {
      {"3.4028235e38", true},   {"-3.4028235e38", true},  {"340282346638528859811704183484516925440", true},
      {"3.40282356e38", true},  {"1e-50", true},          {"-1e-400", true},
      {"", true},               {" 2.5 ", true},
      {"1e39", false},          {"-1e39", false},         {"3.4028236e38", false},
      {"1e99999999999", false}, {"-1e400", false},        {"340282366920938463463374607431768211456", false},
      {"1e39x", false},         {"2,5", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ControlTextFloatFits(c.text), c.fits) << '"' << c.text << '"';
  for (const float x : {FLT_MAX, -FLT_MAX}) {
    EXPECT_TRUE(ControlTextFloatFits(FloatToStrExact(2, x))) << FloatToStrExact(2, x);
    EXPECT_TRUE(ControlTextFloatFits(FloatToStrDigits(2, x))) << FloatToStrDigits(2, x);
  }
}

TEST(LibControlText, FloatIsTheValueOfTheLeadingNumberWithPointExponentAndSign) {
  struct Case {
    const char* text;
    float value;
  };
  const Case cases[] = {
      {"2.5x", 2.5f},     {"0.5 ", 0.5f},     {"-3.7", -3.7f},   {"-3.7 ", -3.7f},  {"1.5e", 1.5f},
      {"1.5e+", 1.5f},    {"1.5e3x", 1500.0f}, {"1,5", 1.0f},    {"-.5", -0.5f},    {"7.", 7.0f},
      {"  12.25m", 12.25f}, {"abc", 0.0f},    {"", 0.0f},        {".", 0.0f},       {"-1.25.", -1.25f},
      // Beyond the float range: the largest finite float of the sign, never an infinity.
      {"1e39", FLT_MAX},  {"-1e39", -FLT_MAX}, {"3.4028236e38", FLT_MAX}, {"1e99999999999x", FLT_MAX},
      {"-1e400", -FLT_MAX}, {"1e-50", 0.0f},  {"3.4028235e38", FLT_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ControlTextToFloat(c.text), c.value) << '"' << c.text << '"';
  }
  // The text that a largest float shows reads back as that float.
  for (const float x : {FLT_MAX, -FLT_MAX}) EXPECT_EQ(ControlTextToFloat(FloatToStrExact(2, x)), x);
  EXPECT_FALSE(std::signbit(ControlTextToFloat("-")));
  // A text the plain reading takes as a whole gives the same value both ways.
  for (const char* whole : {"1.5", "-2.5e1", "12.7", "+4.25", "1E-2", "0.1", "-0.001", "3.4028235e38"}) {
    EXPECT_EQ(ControlTextToFloat(whole), StrToFloatVal(whole)) << whole;
  }
  for (const char* whole : {"42", "-42", "$1F", "0x1f", "-2147483648"}) {
    EXPECT_EQ(ControlTextToInt(whole), StrToIntVal(whole)) << whole;
  }
}

TEST(LibIntegers, ClampNegativeAndIntMax) {
  EXPECT_EQ(ClampNegative(5), 0);
  EXPECT_EQ(ClampNegative(0), 0);
  EXPECT_EQ(ClampNegative(-5), -5);
  EXPECT_EQ(ClampNegative(-10000), -10000);
  EXPECT_EQ(ClampNegative(-20000), -10000);
  EXPECT_EQ(ClampNegative(kMin), -10000);
  EXPECT_EQ(IntMax(-1, -2), -1);
  EXPECT_EQ(IntMax(3, 3), 3);
  EXPECT_EQ(IntMax(kMin, kMax), kMax);
}

}  // namespace

}  // namespace test_engine_base_text_test
