/*
 * Builds the building program's script profile. The number readers work on a copy of the text cut
 * to 255 characters. They normalise that copy, then hand it to StrToIntVal or StrToFloatVal,
 * adding their own passes to a work counter. The one-argument readers call the counting ones with
 * a throwaway counter. The caption builder and the small adapters are all bundled into
 * kBuildingScriptProfile for the shared interpreter.
 */
#include "script/buildingscript.h"

#include <algorithm>

#include "engine/base/buildingmaths.h"
#include "engine/base/text.h"
#include "platform/platform.h"
#include "script/interpreter.h"

namespace {

// Long double, so the degree-to-radian product rounds to float only once, at the end.
constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr float kHalfTurnDegrees = 180.0f;
constexpr char kDegreeSign = '\xB0';

std::string Cut(std::string_view S) { return std::string(S.substr(0, 255)); }

// Always true: a word that the shared classification passes is never refused here.
bool IntWord(std::string_view Word, int32_t& Value) {
  Value = ScriptStrToInt(Word);
  return true;
}

bool FloatWord(std::string_view Word, float& Value) {
  Value = ScriptStrToFloat(Word);
  return true;
}

// The cast wraps modulo 65536, so "70000" gives index 4464.
bool TemporaryWord(std::string_view Digits, uint16_t& Index) {
  Index = static_cast<uint16_t>(ScriptStrToInt(Digits));
  return true;
}

void ShowErrorBox(const TScriptErrorReport& Report) {
  platform::MessageBox(BuildingErrorCaption(Report), Report.Text);
}

std::string FloatToStr(float X) { return FloatToStrDigits(3, X); }

float TanDegrees(float X) { return static_cast<float>(brumin::Tan(ScriptDegreesToRadians(X))); }

void ListMisuse(const std::string& /*Message*/, int32_t Data) {
  ScriptError(std::string(ScriptRunning ? "I-023" : "C-024") + " : ERROR : List index out of range (" +
              IntToStrShort(Data) + ")");
}

}  // namespace

int32_t ScriptStrToInt(std::string_view S) {
  uint32_t work = 0;
  return ScriptStrToInt(S, work);
}

int32_t ScriptStrToInt(std::string_view S, uint32_t& Work) {
  std::string text = Cut(S);
  // The copy and its three rewritings pass the text before the reading does.
  Work += 4 * static_cast<uint32_t>(text.size());
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  std::replace(text.begin(), text.end(), '_', '-');
  // Blanks go before the zeros, so " 0 7" becomes "07" and then "7". For "000", find_first_not_of
  // gives npos, which erases everything, and the empty check then returns 0.
  text.erase(0, text.find_first_not_of('0'));
  if (text.empty() || !IsSignedDigits(text)) return 0;
  return StrToIntVal(text, Work);
}

float ScriptStrToFloat(std::string_view S) {
  uint32_t work = 0;
  return ScriptStrToFloat(S, work);
}

float ScriptStrToFloat(std::string_view S, uint32_t& Work) {
  std::string text = Cut(S);
  // The copy and its two rewritings pass the text before the reading does.
  Work += 3 * static_cast<uint32_t>(text.size());
  std::replace(text.begin(), text.end(), ',', '.');
  std::replace(text.begin(), text.end(), '_', '-');
  if (text.empty()) return 0.0f;
  // "90" plus the degree sign reads 90, then becomes 90 * pi / 180, which is about 1.5707964.
  const bool degrees = text.back() == kDegreeSign;
  if (degrees) text.pop_back();
  const float value = StrToFloatVal(text, Work);
  if (!degrees) return value;
  return static_cast<float>(kPi * static_cast<long double>(value) / static_cast<long double>(kHalfTurnDegrees));
}

std::string BuildingErrorCaption(const TScriptErrorReport& Report) {
  if (!Report.Title.empty()) return Report.Title.substr(0, 255);
  // The letter is upper-cased, so Message "c..." with Code "012" gives "Quillon-Compiler-Error
  // (C-012)".
  const char letter = Report.Message.empty() ? 'H' : UpperShort(Report.Message.substr(0, 1))[0];
  return ("Quillon-Compiler-Error (" + std::string(1, letter) + "-" + Report.Code + ")").substr(0, 255);
}

const TScriptProfile kBuildingScriptProfile = {
    .ValueReaders = {ScriptStrToInt, ScriptStrToFloat},
    .IntWord = IntWord,
    .FloatWord = FloatWord,
    .TemporaryWord = TemporaryWord,
    .ShowError = ShowErrorBox,
    .FloatToStr = FloatToStr,
    .TanDegrees = TanDegrees,
    .ListMisuse = ListMisuse,
};
