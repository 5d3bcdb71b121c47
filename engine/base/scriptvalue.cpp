/*
 * Implements script values: a plain TQzVariant keeps each kind in its own field and converts
 * whenever it is read, while TQzVariantP reaches a host variable through HostPtr and converts on
 * both reads and writes to the host's fixed kind. Every reading of text as a number goes through
 * ReadInt or ReadFloat. These call the readers last given to SetScriptTextReaders and add the
 * reported work to ScriptChargedSteps. Texts are limited to 255 characters both when stored
 * (AssignShortText) and when read (CutShortView).
 */
#include "engine/base/scriptvalue.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "engine/base/maths.h"
#include "engine/base/text.h"

namespace {
std::string_view CutShortView(std::string_view s) { return s.substr(0, 255); }

// Only the address is kept, so a table passed to SetScriptTextReaders must stay alive as long as
// values are read through it.
const TScriptTextReaders* g_readers = &kEngineScriptTextReaders;

// A text read as a number through the readers in force, charged its work.
int32_t ReadInt(std::string_view s) {
  // Work starts at zero, so only this reading is charged; with the engine reader a 255-character
  // text reports 255, charging 255 / 4 = 63 steps.
  uint32_t work = 0;
  const int32_t v = g_readers->ToInt(s, work);
  ChargeTextWork(work);
  return v;
}
float ReadFloat(std::string_view s) {
  uint32_t work = 0;
  const float v = g_readers->ToFloat(s, work);
  ChargeTextWork(work);
  return v;
}
}  // namespace

int64_t ScriptChargedSteps = 0;

const TScriptTextReaders kEngineScriptTextReaders = {StrToIntVal, StrToFloatVal};

void SetScriptTextReaders(const TScriptTextReaders& Readers) { g_readers = &Readers; }
const TScriptTextReaders& ScriptTextReaders() { return *g_readers; }

void AssignShortText(std::string& Dst, std::string_view Src) {
  // Src may view Dst's own text, in which case n is at most Dst's size and the resize cannot grow
  // it; memmove then copies the overlapping range correctly.
  size_t n = std::min<size_t>(Src.size(), 255);
  Dst.resize(n);
  // The length, opaque to the compiler, takes the C library's copy: for a length it knows to be
  // short the compiler writes a copy in place that moves a text of 255 characters in half again
  // the time, the most of a text's move.
  __asm__("" : "+r"(n));
  std::memmove(Dst.data(), Src.data(), n);
}

// ---- TQzVariant

int32_t TQzVariant::GetInteger() const {
  switch (Kind) {
    case kVarInteger:
    case kVarRecord: return IntValue;
    // Halves round to even, so 2.5 reads as 2 and 3.5 as 4.
    case kVarFloat: return RoundToInt(FloatValue);
    case kVarString: return ReadInt(CutShortView(StrValue));
    default: return 0;
  }
}

void TQzVariant::SetInteger(int32_t X) {
  IntValue = X;
  Kind = kVarInteger;
}

float TQzVariant::GetFloat() const {
  switch (Kind) {
    case kVarInteger:
    case kVarRecord: return static_cast<float>(IntValue);
    case kVarFloat: return FloatValue;
    case kVarString: return ReadFloat(CutShortView(StrValue));
    default: return 0.0f;
  }
}

void TQzVariant::SetFloat(float X) {
  FloatValue = X;
  Kind = kVarFloat;
}

std::string_view TQzVariant::TextInto(char (&Buf)[kFloatTextMax]) const {
  switch (Kind) {
    case kVarInteger:
    case kVarRecord:  // IntToStrShort's digits
      // Twelve characters hold the longest int32 text, "-2147483648", which has 11.
      return std::string_view(Buf, size_t(std::to_chars(Buf, Buf + 12, IntValue).ptr - Buf));
    case kVarFloat: return FloatToCharsDigits(FloatDecimals, FloatValue, Buf);
    // The view points into StrValue and lasts only until the value's text next changes.
    case kVarString: return CutShortView(StrValue);
    default: return std::string_view();
  }
}

std::string TQzVariant::GetString() const {
  char buf[kFloatTextMax];
  // The string is built while buf, which the view may point into, is still in scope.
  return std::string(TextInto(buf));
}

void TQzVariant::SetString(const std::string& S) {
  AssignShortText(StrValue, S);
  Kind = kVarString;
}

// The qualified call skips virtual dispatch, so a record reads exactly as an integer would,
// including from a float or a text.
int32_t TQzVariant::GetRecord() const { return TQzVariant::GetInteger(); }

void TQzVariant::SetRecord(int32_t X) {
  IntValue = X;
  Kind = kVarRecord;
}

// ---- TQzVariantP

TQzVariantP::TQzVariantP(void* hostPtr, uint8_t kind, const std::string& name) : HostPtr(hostPtr) {
  Kind = kind;
  Name = name;
  for (char& c : Name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

// Each Host accessor returns a typed pointer only for its own kinds, so the getters and setters
// try them in turn and the first one that is not null decides.
int32_t* TQzVariantP::HostInt() const {
  return (Kind == kVarInteger || Kind == kVarRecord) ? static_cast<int32_t*>(HostPtr) : nullptr;
}

float* TQzVariantP::HostFloat() const { return Kind == kVarFloat ? static_cast<float*>(HostPtr) : nullptr; }

ShortString<255>* TQzVariantP::HostText() const {
  return Kind == kVarString ? static_cast<ShortString<255>*>(HostPtr) : nullptr;
}

int32_t TQzVariantP::GetInteger() const {
  if (HostPtr == nullptr) return 0;
  if (int32_t* i = HostInt()) return *i;
  if (float* f = HostFloat()) return RoundToInt(*f);
  if (ShortString<255>* t = HostText()) return ReadInt(t->str());
  return 0;
}

void TQzVariantP::SetInteger(int32_t X) {
  if (HostPtr == nullptr) return;
  if (int32_t* i = HostInt())
    *i = X;
  else if (float* f = HostFloat())
    *f = static_cast<float>(X);
  else if (ShortString<255>* t = HostText())
    t->assign(IntToStrShort(X));
}

float TQzVariantP::GetFloat() const {
  if (HostPtr == nullptr) return 0.0f;
  if (int32_t* i = HostInt()) return static_cast<float>(*i);
  if (float* f = HostFloat()) return *f;
  if (ShortString<255>* t = HostText()) return ReadFloat(t->str());
  return 0.0f;
}

void TQzVariantP::SetFloat(float X) {
  if (HostPtr == nullptr) return;
  // The float is rounded to the host integer: 2.5 stores 2.
  if (int32_t* i = HostInt())
    *i = RoundToInt(X);
  else if (float* f = HostFloat())
    *f = X;
  else if (ShortString<255>* t = HostText())
    t->assign(FloatToStrPoint(X));
}

std::string TQzVariantP::GetString() const {
  if (HostPtr == nullptr) return std::string();
  if (int32_t* i = HostInt()) return IntToStrShort(*i);
  if (float* f = HostFloat()) return FloatToStrPoint(*f);
  if (ShortString<255>* t = HostText()) return t->str();
  return std::string();
}

void TQzVariantP::SetString(const std::string& S) {
  if (HostPtr == nullptr) return;
  if (int32_t* i = HostInt())
    *i = ReadInt(S);
  else if (float* f = HostFloat())
    *f = ReadFloat(S);
  else if (ShortString<255>* t = HostText())
    t->assign(S);
}

int32_t TQzVariantP::GetRecord() const { return TQzVariantP::GetInteger(); }

// The host's kind stays as it is, so on a float host this stores the number as a float.
void TQzVariantP::SetRecord(int32_t X) { TQzVariantP::SetInteger(X); }

// Src is read through its own getters and Dst written through its virtual setters: a float Src of
// 1.25 into a bound integer Dst stores 1.
void AssignVariant(const TQzVariant& Src, TQzVariant& Dst) {
  switch (Src.Kind) {
    case kVarInteger: Dst.SetInteger(Src.GetInteger()); break;
    case kVarFloat: Dst.SetFloat(Src.GetFloat()); break;
    case kVarString: Dst.SetString(Src.GetString()); break;
    case kVarRecord: Dst.SetRecord(Src.GetRecord()); break;
    default: break;
  }
}
