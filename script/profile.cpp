/*
 * Holds the profile the interpreter reads its script-dependent behaviour from, and gives strict
 * readers of integer, float and temporary-number words. g_profile starts at the shared profile;
 * SetScriptProfile swaps it and installs the profile's value readers, and ScriptProfile hands back
 * whichever profile was set last.
 */
#include "script/profile.h"

#include <algorithm>
#include <charconv>

#include "engine/base/maths.h"
#include "engine/base/pointerlist.h"
#include "engine/base/text.h"

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;

std::string SharedFloatToStr(float X) { return FloatToStrDigits(8, X); }
float SharedTanDegrees(float X) { return static_cast<float>(Tan(static_cast<float>(ScriptDegreesToRadians(X)))); }
void SharedListMisuse(const std::string& Message, int32_t Data) { TList::Error(Message, Data); }

const TScriptProfile* g_profile = &kSharedScriptProfile;

}  // namespace

const TScriptProfile kSharedScriptProfile = {
    .ValueReaders = {StrToIntVal, StrToFloatVal},
    .IntWord = StrictIntWord,
    .FloatWord = StrictFloatWord,
    .TemporaryWord = StrictTemporaryWord,
    .ShowError = nullptr,
    .FloatToStr = SharedFloatToStr,
    .TanDegrees = SharedTanDegrees,
    .ListMisuse = SharedListMisuse,
};

void SetScriptProfile(const TScriptProfile& Profile) {
  // Only the address is kept, so the profile must outlive every later ScriptProfile call.
  g_profile = &Profile;
  SetScriptTextReaders(Profile.ValueReaders);
}

const TScriptProfile& ScriptProfile() { return *g_profile; }

// For example, 90 gives 90 / 180 × π, about 1.5708.
long double ScriptDegreesToRadians(float X) { return static_cast<long double>(X) / 180.0L * kPi; }

// Takes an optional sign, then one or more decimal digits and nothing else. "-2147483648" is
// accepted, while "2147483648" is refused.
bool StrictIntWord(std::string_view S, int32_t& Value) {
  size_t i = 0;
  bool negative = false;
  if (i < S.size() && (S[i] == '+' || S[i] == '-')) {
    negative = S[i] == '-';
    ++i;
  }
  if (i == S.size()) return false;
  int64_t v = 0;
  for (; i < S.size(); ++i) {
    if (S[i] < '0' || S[i] > '9') return false;
    v = v * 10 + (S[i] - '0');
    // Allowing one past the largest int32 lets the negative limit through, and stopping here keeps
    // v from overflowing on long digit strings.
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  if (v > 2147483647LL) return false;
  Value = static_cast<int32_t>(v);
  return true;
}

// Sign, digits, point, digits, exponent; at least one digit before the exponent. Read in extended
// precision, then rounded to a single.
bool StrictFloatWord(std::string_view S, float& Value) {
  size_t i = 0;
  std::string_view text = S;
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  // A '-' is left in the text for from_chars, which reads it, while the digit scan starts after
  // it.
  if (!text.empty() && text[0] == '-') i = 1;
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  // Digits on either side of the point count, so ".5" and "5." pass but "." fails.
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != text.size()) return false;
  long double v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
  Value = static_cast<float>(v);
  return true;
}

bool StrictTemporaryWord(std::string_view Digits, uint16_t& Index) {
  // Five digits at most keeps n below 100000, so the int32 sum cannot overflow. Values from 65536
  // to 99999 are still refused below.
  if (Digits.empty() || Digits.size() > 5) return false;
  if (!std::all_of(Digits.begin(), Digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  int32_t n = 0;  // at most five digits
  for (const char c : Digits) n = n * 10 + (c - '0');
  if (n > 65535) return false;
  Index = static_cast<uint16_t>(n);
  return true;
}
