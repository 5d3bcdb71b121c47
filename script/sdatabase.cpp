/*
 * Keeps the script registry: two global lists of host procedures and host variables that scripts
 * link by name, filled by AddExtProc and AddExtVar and rebuilt by InitScriptDatabase, which can
 * also register the math and conversion builtins. Every change to the lists increments
 * ScriptRegistryVersion. ScriptError turns a message into a report for the hook and the profile
 * and sets ScriptErrorFlag. PushBinding and PopBinding keep a name link's stack of bindings, and
 * FindTypeFamily maps a type name to one of four families.
 */
#include "script/sdatabase.h"

#include <cmath>

#include "engine/base/maths.h"
#include "engine/base/text.h"
#include "script/interpreter.h"
#include "script/profile.h"

TList* ExtProcedures = nullptr;
TList* ExtVariables = nullptr;
bool ScriptErrorFlag = false;
uint32_t ScriptRegistryVersion = 0;
TScriptErrorReport LastScriptError;
// Called with each report before the profile's ShowError; null means no hook.
void (*ScriptErrorHook)(const TScriptErrorReport& Report) = nullptr;

namespace {

// Each builtin pops its one argument and pushes one result; the plain names take degrees, the R
// variants radians, computed in long double and narrowed to float.
void BuiltinCos() { PushFloat(static_cast<float>(std::cos(ScriptDegreesToRadians(PopFloat())))); }
void BuiltinCosR() { PushFloat(static_cast<float>(std::cos(static_cast<long double>(PopFloat())))); }
void BuiltinSin() { PushFloat(static_cast<float>(std::sin(ScriptDegreesToRadians(PopFloat())))); }
void BuiltinSinR() { PushFloat(static_cast<float>(std::sin(static_cast<long double>(PopFloat())))); }
void BuiltinTan() { PushFloat(ScriptProfile().TanDegrees(PopFloat())); }
void BuiltinTanR() { PushFloat(static_cast<float>(Tan(PopFloat()))); }
void BuiltinIntToStr() { PushString(IntToStrShort(PopInt())); }
// strtoint and strtofloat read with the base library's readers, charged as a script value's
// reading is.
void BuiltinStrToInt() {
  uint32_t work = 0;
  PushInt(StrToIntVal(PopString(), work));
  ChargeTextWork(work);
}
void BuiltinStrToFloat() {
  uint32_t work = 0;
  PushFloat(StrToFloatVal(PopString(), work));
  ChargeTextWork(work);
}
void BuiltinFloatToStr() { PushString(ScriptProfile().FloatToStr(PopFloat())); }
// Squares in long double, then narrows the product to float.
void BuiltinSqr() {
  const long double x = PopFloat();
  PushFloat(static_cast<float>(x * x));
}
void BuiltinSqrt() { PushFloat(static_cast<float>(std::sqrt(static_cast<long double>(PopFloat())))); }

// Deletes each entry as the type it was added as, then nulls the list pointers so EnsureLists
// makes new lists.
void FreeLists() {
  if (ExtProcedures != nullptr) {
    for (int32_t i = 0; i < ExtProcedures->Count; ++i) delete static_cast<TSExtProcedure*>(ExtProcedures->Items[i]);
    delete ExtProcedures;
    ExtProcedures = nullptr;
  }
  if (ExtVariables != nullptr) {
    for (int32_t i = 0; i < ExtVariables->Count; ++i) delete static_cast<TQzVariantP*>(ExtVariables->Items[i]);
    delete ExtVariables;
    ExtVariables = nullptr;
  }
}

void EnsureLists() {
  // Incremented even when both lists exist, so every add counts as a registry change.
  ++ScriptRegistryVersion;
  if (ExtProcedures == nullptr) ExtProcedures = new TList;
  if (ExtVariables == nullptr) ExtVariables = new TList;
}

}  // namespace

int32_t ExtProcCount() { return ExtProcedures != nullptr ? ExtProcedures->Count : 0; }
// Index must lie below ExtProcCount(), and the list must exist (after InitScriptDatabase or an
// add).
TSExtProcedure* ExtProc(int32_t Index) { return static_cast<TSExtProcedure*>(ExtProcedures->Get(Index)); }
int32_t ExtVarCount() { return ExtVariables != nullptr ? ExtVariables->Count : 0; }
TQzVariantP* ExtVar(int32_t Index) { return static_cast<TQzVariantP*>(ExtVariables->Get(Index)); }

void InitScriptDatabase(bool WithBuiltins) {
  // Starts from empty lists; each builtin is registered with one parameter and as a function.
  FreeLists();
  EnsureLists();
  if (!WithBuiltins) return;
  AddExtProc("cos", BuiltinCos, "FLOAT", 1, 1);
  AddExtProc("cosr", BuiltinCosR, "FLOAT", 1, 1);
  AddExtProc("sin", BuiltinSin, "FLOAT", 1, 1);
  AddExtProc("sinr", BuiltinSinR, "FLOAT", 1, 1);
  AddExtProc("tan", BuiltinTan, "FLOAT", 1, 1);
  AddExtProc("tanr", BuiltinTanR, "FLOAT", 1, 1);
  AddExtProc("inttostr", BuiltinIntToStr, "STRING", 1, 1);
  AddExtProc("strtoint", BuiltinStrToInt, "INTEGER", 1, 1);
  AddExtProc("strtofloat", BuiltinStrToFloat, "FLOAT", 1, 1);
  AddExtProc("floattostr", BuiltinFloatToStr, "STRING", 1, 1);
  AddExtProc("sqr", BuiltinSqr, "FLOAT", 1, 1);
  AddExtProc("sqrt", BuiltinSqrt, "FLOAT", 1, 1);
}

void AddExtProc(const std::string& Name, TScriptRoutine Address, const std::string& ResultType,
                int32_t ParamCount, int32_t IsFunction) {
  EnsureLists();
  auto* p = new TSExtProcedure;
  // Stored upper-cased so the compiler's upper-cased names match; a repeated name is added as
  // another entry.
  p->Name = UpperShort(Name);
  p->ParamCount = ParamCount;
  p->IsFunction = IsFunction;
  p->ResultType = ResultType.substr(0, 255);
  p->Address = Address;
  ExtProcedures->Add(p);
}

int32_t AddExtVar(const std::string& Name, uint8_t TypeCode, void* Host) {
  EnsureLists();
  // Type codes above kVarRecord are registered as strings; the result is the new entry's index in
  // the list.
  const uint8_t kind = TypeCode <= kVarRecord ? TypeCode : kVarString;
  return ExtVariables->Add(new TQzVariantP(Host, kind, UpperShort(Name)));
}

void FreeScriptDatabase() {
  FreeLists();
  // Incremented after freeing, so an emptied registry reads as changed.
  ++ScriptRegistryVersion;
}

void PushBinding(TSNLink& Link, void* Obj) {
  Link.Current = Obj;
  Link.Bindings.Add(Obj);
}

// Popping an empty stack reports the list-index misuse with -1 and leaves the link unchanged;
// otherwise Current becomes the binding below, or null.
void PopBinding(TSNLink& Link) {
  if (Link.Bindings.Count == 0) {
    ScriptProfile().ListMisuse(kListIndexError, -1);
    return;
  }
  Link.Bindings.Delete(Link.Bindings.Count - 1);
  Link.Current = Link.Bindings.Count > 0 ? Link.Bindings.Items[Link.Bindings.Count - 1] : nullptr;
}

TScriptErrorReport ComposeScriptError(const std::string& Message, int32_t Position) {
  TScriptErrorReport r;
  r.Message = Message.substr(0, 255);
  const char letter = r.Message.empty() ? '\0' : UpperShort(r.Message.substr(0, 1))[0];
  const std::string rest = r.Message.size() > 2 ? r.Message.substr(2) : std::string();
  r.Code = rest.substr(0, rest.find(' '));
  r.Text = rest;
  for (int i = 0; i < 4; ++i) {
    const size_t blank = r.Text.find(' ');
    if (blank != std::string::npos) r.Text.erase(0, blank + 1);
  }
  if (letter == 'I')
    r.Title = "Quillon-Interpreter-Error (I-" + r.Code + ")" + " at position " + IntToStrShort(Position);
  else if (letter == 'C')
    r.Title = "Quillon-Compiler-Error (C-" + r.Code + ")";
  return r;
}

void ScriptError(const std::string& Message) {
  // The position is the current ProgramCounter; the hook runs first, then ShowError, then the flag
  // is set.
  LastScriptError = ComposeScriptError(Message, ProgramCounter);
  if (ScriptErrorHook != nullptr) ScriptErrorHook(LastScriptError);
  if (ScriptProfile().ShowError != nullptr) ScriptProfile().ShowError(LastScriptError);
  ScriptErrorFlag = true;
}

int32_t FindTypeFamily(std::string_view TypeName) {
  // Words start after each text's first character and end only at a "/", so a final word without a
  // closing "/" never matches; no match gives -1.
  if (TypeName.find('/') == std::string_view::npos) {
    // A name without "/" stands in a text only as one of its words, between two "/"; each word
    // stands in one family only.
    for (int32_t i = 0; i < 4; ++i) {
      const char* word = TypeFamilyTexts[i] + 1;
      for (const char* end = word; *end != '\0'; ++end) {
        if (*end != '/') continue;
        if (size_t(end - word) == TypeName.size() && std::string_view(word, TypeName.size()) == TypeName) return i;
        word = end + 1;
      }
    }
    return -1;
  }
  int32_t family = -1;
  for (int32_t i = 0; i < 4; ++i) {
    // Some occurrence of the name with a "/" on either side.
    const std::string_view text = TypeFamilyTexts[i];
    // The search starts at 1 so that text[at - 1] exists; only the inner loop breaks, so the
    // highest-numbered family containing the name wins.
    for (size_t at = text.find(TypeName, 1); at != std::string_view::npos; at = text.find(TypeName, at + 1)) {
      const size_t end = at + TypeName.size();
      if (text[at - 1] == '/' && end < text.size() && text[end] == '/') {
        family = i;
        break;
      }
    }
  }
  return family;
}
