// The run: RunScript checks an image, copies it into the code buffer, links its names to the
// registered host variables and routines (kept for the next run of the same image while the
// registry stays as it was), runs it and releases what the run took; the pools are created here
// and the host routines' calling protocol (pops and pushes) is here.
//
// The interpreter's other files, each a concern of its own:
//   machine.h          the shared state, errors, plain values, reading operands, the value stack
//   instructions.h     the instruction table: single instructions and the runs taken as one
//   decoder.cpp        reading the code once into the table's instructions
//   dispatch.cpp       running the decoded code
//   calcevaluator.*    the CALC instruction and its operators
//   procedures.*       PROC, CALL, RET, CALLEXT: procedures and the stack of open calls
//   slotstore.*        variable slots, their bindings, the store rules, pointer handles
//   bytereader.cpp     the reference path: one instruction read from the code as it runs
#include "script/interpreter.h"

#include <cstring>
#include <unordered_map>

#include "engine/base/text.h"
#include "script/calcevaluator.h"
#include "script/instructions.h"
#include "script/procedures.h"

int32_t CodeSize = 0;
int32_t ProgramCounter = 0;
TQzVariant Accumulator;
int32_t StackDepth = 0;
int32_t ScriptStackBase = 0;
int32_t TempCount = 0;
bool ScriptRunning = false;
bool QuitFlag = false;

namespace vm {

uint8_t CodeBuffer[kScriptCodeBufferSize];
TQzVariant ValueStack[kScriptPoolSize + 1];
TQzVariant Temporaries[kScriptPoolSize + 1];
TSNLink VarLinks[kScriptPoolSize + 1];
TSNLink ProcLinks[kScriptPoolSize + 1];
int32_t VarLinkCount = 0;
int32_t ProcLinkCount = 0;
TScriptRoutine HostRoutineTable[kScriptPoolSize];
uint64_t StepLimit = kScriptStepBudget;
bool DecodedRuns = true;

void CopyPlainText(const TQzVariant& Src, TQzVariant& Dst) {
  if (&Src != &Dst) AssignShortText(Dst.StrValue, Src.StrValue);
  Dst.Kind = kVarString;
}

void Fault(const std::string& Message) {
  ScriptError(Message);
  throw RunFault{};
}

namespace {

// The registry by name, made anew when it has changed: the last routine registered under each
// name, and the positions of the host variables of each name in registration order.
struct TRegistryIndex {
  bool Built = false;
  uint32_t Version = 0;
  std::unordered_map<std::string, TScriptRoutine> Routines;
  std::unordered_map<std::string, std::vector<int32_t>> Variables;
  std::vector<TQzVariantP*> HostVariables;  // in registration order
  std::vector<uint8_t> Bound;
};
TRegistryIndex Registry;

// What linking the image in the code buffer found, kept for the next run of the same image while
// the registry stays as it was: the names stay in the links, the routines in the routine table,
// and the host variables bind again as recorded (host variable k to link i, in binding order).
struct TLinkCache {
  bool Valid = false;
  uint32_t Version = 0;
  int32_t Size = 0;
  std::vector<std::pair<int32_t, int32_t>> HostBindings;
};
TLinkCache LinkCache;

// The host variables' slots (slot k for host variable k) stay bound between runs of the image
// linked last while every one of them is left as linking bound it: KeptHostSlots of them are
// then still in use, bound to their host variables and named as linked, and the next run gives
// them only their new allocations (see HostSlots).
int32_t KeptHostSlots = 0;

// Frees the kept host variables' slots, and empties their links.
void ReleaseKeptHostSlots() {
  for (int32_t k = 0; k < KeptHostSlots; ++k) {
    TSVariable& s = VariableSlots[k];
    VarLinks[s.NameIndex].Current = nullptr;
    s.Value = &s.Own;
    s.InUse = false;
  }
  KeptHostSlots = 0;
}

// The image is the one in the code buffer whose linking is kept.
bool LinkedAlready(const uint8_t* Image, size_t Length) {
  return LinkCache.Valid && LinkCache.Version == ScriptRegistryVersion && Image != nullptr && Length >= 4 &&
         size_t(LinkCache.Size) <= Length && LoadU32(Image) == uint32_t(LinkCache.Size) &&
         std::memcmp(Image, CodeBuffer, size_t(LinkCache.Size)) == 0;
}

void IndexRegistry() {
  if (Registry.Built && Registry.Version == ScriptRegistryVersion) return;
  Registry.Routines.clear();
  Registry.Variables.clear();
  for (int32_t k = 0; k < ExtProcCount(); ++k) Registry.Routines[ExtProc(k)->Name] = ExtProc(k)->Address;
  Registry.HostVariables.clear();
  for (int32_t k = 0; k < ExtVarCount(); ++k) {
    Registry.Variables[ExtVar(k)->Name].push_back(k);
    Registry.HostVariables.push_back(ExtVar(k));
  }
  Registry.Bound.assign(size_t(ExtVarCount()), 0);
  Registry.Version = ScriptRegistryVersion;
  Registry.Built = true;
}

// Why the image cannot run, or "" when it can: its size, its trailer and its names must lie
// within the bytes given and within the pools.
std::string CheckImage(const uint8_t* Image, size_t Length) {
  if (Image == nullptr || Length < 4) return "shorter than its size word";
  const uint32_t size = LoadU32(Image);
  if (size < uint32_t(kScriptMinImageSize)) return "size " + Num(size) + " below " + Num(kScriptMinImageSize);
  if (size > uint32_t(kScriptCodeBufferSize)) return "size " + Num(size) + " above " + Num(kScriptCodeBufferSize);
  if (size > Length) return "size " + Num(size) + " beyond the " + Num(int64_t(Length)) + " bytes given";
  const uint32_t t = LoadU32(Image + size - 4);
  if (t < 4 || uint64_t(t) + 5 > size - 4) return "trailer offset " + Num(t) + " outside";
  if (Image[t] != 99) return "no QUIT at the trailer offset " + Num(t);
  const uint32_t nv = Image[t + 1] | (Image[t + 2] << 8);
  const uint32_t np = Image[t + 3] | (Image[t + 4] << 8);
  if (nv > uint32_t(kScriptPoolSize) || np > uint32_t(kScriptPoolSize)) return "too many names";
  uint32_t at = t + 5;
  for (uint32_t i = 0; i < nv + np; ++i) {
    if (at >= size - 4 || at + 1 + Image[at] > size - 4) return "names beyond the trailer";
    at += 1 + Image[at];
  }
  return std::string();
}

// Every name of the image becomes a link; host variables take their slots, in registration
// order, and each binds to the first link of its name; host routines go into the routine table.
void LinkNames() {
  ReleaseKeptHostSlots();
  LinkCache.Valid = false;
  ResetCalcs();
  ResetFastCode();
  LinkCache.HostBindings.clear();
  IndexRegistry();
  const uint32_t t = LoadU32(CodeBuffer + CodeSize - 4);
  VarLinkCount = CodeBuffer[t + 1] | (CodeBuffer[t + 2] << 8);
  ProcLinkCount = CodeBuffer[t + 3] | (CodeBuffer[t + 4] << 8);
  uint32_t at = t + 5;
  const auto nextName = [&at](TSNLink& link) {
    const uint8_t n = CodeBuffer[at];
    link.Name.assign(reinterpret_cast<const char*>(CodeBuffer + at + 1), std::min<uint8_t>(n, 25));
    link.Current = nullptr;
    link.Bindings.SetCount(0);
    at += 1u + n;
  };
  for (int32_t i = 1; i <= VarLinkCount; ++i) nextName(VarLinks[i]);
  for (int32_t i = 1; i <= ProcLinkCount; ++i) {
    nextName(ProcLinks[i]);
    const auto found = Registry.Routines.find(ProcLinks[i].Name);
    HostRoutineTable[i - 1] = found != Registry.Routines.end() ? found->second : nullptr;
  }
  const int32_t hosts = static_cast<int32_t>(Registry.HostVariables.size());
  HostGenerationBase = AllocationCounter;
  for (int32_t k = 0; k < hosts; ++k) {
    TSVariable& s = AllocateSlot(ProgramCounter);
    s.Value = Registry.HostVariables[size_t(k)];
    s.NameIndex = 0;
    Registry.Bound[size_t(k)] = 0;
  }
  HostSlots = hosts;
  for (int32_t i = 1; i <= VarLinkCount && hosts > 0; ++i) {
    const auto found = Registry.Variables.find(VarLinks[i].Name);
    if (found == Registry.Variables.end()) continue;
    for (const int32_t k : found->second) {
      if (Registry.Bound[size_t(k)] != 0) continue;
      Registry.Bound[size_t(k)] = 1;
      TSVariable& s = VariableSlots[k];  // host variable k took slot k
      s.NameIndex = i;
      BindSlot(VarLinks[i], s);
      LinkCache.HostBindings.emplace_back(k, i);
    }
  }
  LinkCache.Version = ScriptRegistryVersion;
  LinkCache.Size = CodeSize;
  LinkCache.Valid = true;
}

// LinkNames for the image linked last: the links start empty and the host variables take their
// slots and bind as then.
void Relink() {
  // The end of the last run emptied every variable link but those of kept host slots.
  // Procedure names are bound only by PROC, and the end of the last run emptied them.
  // Every slot is free when a run starts: host variable k takes slot k, as AllocateSlot gives.
  const int32_t hosts = static_cast<int32_t>(Registry.HostVariables.size());
  if (hosts > kScriptPoolSize) FaultVariablesFull(ProgramCounter);
  const uint32_t generation = AllocationCounter;
  // Kept slots are still bound, and still first in the allocated list as the last run left them
  // (the end of that run bound their links again where it had emptied them).
  if (KeptHostSlots != hosts) {
    ReleaseKeptHostSlots();
    for (int32_t k = 0; k < hosts; ++k) {
      TSVariable& s = VariableSlots[k];
      s.InUse = true;
      s.Value = Registry.HostVariables[size_t(k)];
      s.NameIndex = 0;
      Allocated[k] = {k, 0};
      EntryOfSlot[k] = k;
    }
    for (const auto& [k, i] : LinkCache.HostBindings) {
      TSVariable& s = VariableSlots[k];
      s.NameIndex = i;
      BindSlot(VarLinks[i], s);
    }
  }
  HostGenerationBase = generation;
  AllocationCounter = generation + static_cast<uint32_t>(hosts);
  AllocatedEnd = hosts;
  FreeSlotHint = hosts;
  HostSlots = hosts;
}

void EndOfRun() {
  TempCount = 0;
  // The procedure names bound now are those of the procedures still defined.
  for (int32_t k = 0; k < ProcedureCount; ++k) {
    TSNLink& link = ProcLinks[Procedures[k].NameIndex];
    link.Current = nullptr;
    link.Bindings.Count = 0;
  }
  ProcedureCount = 0;
  // The host slots stay bound for the next run unless the run freed one of them.
  const int32_t hosts = HostSlots;
  const bool keep = hosts > 0 && AllocatedEnd - FreedEntries >= hosts && !HostSlotFreed;
  if (!keep) ReleaseKeptHostSlots();
  // Every variable link that is bound names a slot still allocated (a name's bindings are freed
  // newest first), so emptying the links of those slots empties them all but the kept host slots'
  // links. The kept host slots are the first entries of the list, none of them freed.
  const int32_t first = keep ? hosts : 0;
  for (int32_t k = first; k < AllocatedEnd; ++k) {
    if (Allocated[k].Slot == kFreedEntry) continue;
    TSVariable& s = VariableSlots[Allocated[k].Slot];
    VarLinks[s.NameIndex].Current = nullptr;
    s.Value = &s.Own;
    s.InUse = false;
  }
  // A kept host slot's link may have been emptied by a slot of the same name bound over it: each
  // such link takes the host slot bound to it last again, which the next run finds as linking
  // left it (the host slots' own chains of bindings are unchanged).
  if (keep && AllocatedEnd > first)
    for (const auto& [k, i] : LinkCache.HostBindings) VarLinks[i].Current = &VariableSlots[k];
  HostSlotFreed = false;
  KeptHostSlots = keep ? hosts : 0;
  HostSlots = 0;
  AllocatedEnd = FreedEntries = 0;
  FreeSlotHint = 0;
  OpenCalls = 0;
  StackDepth = 0;
  ScriptRunning = false;
}

}  // namespace

}  // namespace vm

using namespace vm;

std::string CheckScriptImage(const uint8_t* Image, size_t Length) { return CheckImage(Image, Length); }

void InitInterpreter() {
  LinkCache.Valid = false;
  KeptHostSlots = HostSlots = 0;
  for (TSVariable& s : VariableSlots) {
    s.NameIndex = 0;
    s.Own = TQzVariant();
    s.Value = &s.Own;
    s.InUse = false;
  }
  for (int32_t i = 0; i <= kScriptPoolSize; ++i) {
    ValueStack[i] = TQzVariant();
    Temporaries[i] = TQzVariant();
    VarLinks[i].Name.clear();
    VarLinks[i].Current = nullptr;
    VarLinks[i].Bindings.Clear();
    ProcLinks[i].Name.clear();
    ProcLinks[i].Current = nullptr;
    ProcLinks[i].Bindings.Clear();
  }
  for (TScriptRoutine& r : HostRoutineTable) r = nullptr;
  VarLinkCount = ProcLinkCount = 0;
  ProcedureCount = 0;
  AllocatedEnd = FreedEntries = 0;
  FreeSlotHint = 0;
  OpenCalls = 0;
  Accumulator = TQzVariant();
  StackDepth = 0;
  TempCount = 0;
  CodeSize = 0;
  ProgramCounter = 0;
  ScriptRunning = false;
  QuitFlag = false;
}

void FreeInterpreter() {
  LinkCache.Valid = false;
  for (int32_t i = 0; i <= kScriptPoolSize; ++i) {
    VarLinks[i].Bindings.Clear();
    ProcLinks[i].Bindings.Clear();
  }
  OpenCalls = 0;
  ScriptRunning = false;
}

namespace {

// How a run ended, for the result's text.
enum class TRunEnd { RunningAlready, NoData, Refused, CalcError, Ended };

TRunEnd RunImage(const uint8_t* Image, size_t Length) {
  if (ScriptRunning) return TRunEnd::RunningAlready;
  ScriptRunning = true;
  AllocatedEnd = FreedEntries = 0;
  HostSlotFreed = false;
  if (Image != nullptr && Length >= 4 && LoadU32(Image) == 0) {
    ScriptRunning = false;
    return TRunEnd::NoData;
  }
  const bool linked = LinkedAlready(Image, Length);
  if (!linked) {
    const std::string refused = CheckImage(Image, Length);
    if (!refused.empty()) {
      ScriptRunning = false;
      ProgramCounter = 0;
      ScriptError("I-012 : ERROR : Invalid script image (" + refused + ")");
      return TRunEnd::Refused;
    }
  }
  CodeSize = static_cast<int32_t>(LoadU32(Image));
  StackDepth = std::clamp(ScriptStackBase, 0, kScriptPoolSize);
  TempCount = 0;
  ProcedureCount = 0;
  OpenCalls = 0;
  FreeSlotHint = 0;
  if (!linked) std::memcpy(CodeBuffer, Image, size_t(CodeSize));
  ProgramCounter = 4;
  QuitFlag = false;
  ExtraSteps = 0;  // what a CALC of the run before charged when an error ended it
  bool calcError = false;
  try {
    if (linked) Relink();
    else LinkNames();
    ProgramCounter = 4;
    Execute();
  } catch (const RunFault&) {
  } catch (const CalcAbort&) {
    calcError = true;
  } catch (...) {
    EndOfRun();  // a fatal stop inside a host routine: the interpreter stays usable
    throw;
  }
  EndOfRun();
  return calcError ? TRunEnd::CalcError : TRunEnd::Ended;
}

// The result's text; for a run that ended, the accumulator's text as GetString gives it.
std::string_view ResultText(TRunEnd End, char (&Buf)[kFloatTextMax]) {
  switch (End) {
    case TRunEnd::RunningAlready: return "running already";
    case TRunEnd::NoData: return "NO DATA";
    case TRunEnd::Refused:
    case TRunEnd::CalcError: return "0";
    case TRunEnd::Ended: break;
  }
  return Accumulator.TextInto(Buf);
}

}  // namespace

void RunScript(const uint8_t* Image, size_t Length, bool /*Flag*/, std::string& Result) {
  char digits[kFloatTextMax];
  Result.assign(ResultText(RunImage(Image, Length), digits));
}

void RunScriptForEffect(const uint8_t* Image, size_t Length) { RunImage(Image, Length); }

std::string RunScript(const std::vector<uint8_t>& Image) {
  char digits[kFloatTextMax];
  return std::string(ResultText(RunImage(Image.data(), Image.size()), digits));
}

const TQzVariant& ValueStackEntry(int32_t N) { return ValueStack[std::clamp(N, 0, kScriptPoolSize)]; }

// The pops of the value kind asked for, while no error is flagged, as PopToAccumulator leaves
// them: the value goes through the accumulator.
int32_t PopInt() {
  const int32_t d = StackDepth;
  if (d > 0 && ValueStack[d].Kind == kVarInteger && !ScriptErrorFlag) [[likely]] {
    const int32_t n = ValueStack[d].IntValue;
    PlainSetInteger(Accumulator, n);
    StackDepth = d - 1;
    return n;
  }
  return PopToAccumulator() ? PlainInteger(Accumulator) : 0;
}
float PopFloat() {
  const int32_t d = StackDepth;
  if (d > 0 && ValueStack[d].Kind == kVarFloat && !ScriptErrorFlag) [[likely]] {
    const float x = ValueStack[d].FloatValue;
    Accumulator.FloatValue = x;
    Accumulator.Kind = kVarFloat;
    StackDepth = d - 1;
    return x;
  }
  if (!PopToAccumulator()) return 0.0f;
  if (Accumulator.Kind == kVarFloat) return Accumulator.FloatValue;
  return Accumulator.TQzVariant::GetFloat();
}
std::string PopString() { return PopToAccumulator() ? Accumulator.GetString() : std::string(); }

void PushInt(int32_t N) {
  if (TQzVariant* s = HostPushSlot()) s->SetInteger(N);
}
void PushFloat(float X) {
  if (TQzVariant* s = HostPushSlot()) s->SetFloat(X);
}
void PushString(const std::string& S) {
  if (TQzVariant* s = HostPushSlot()) s->SetString(S);
}

namespace interpreter_test {
void SetStepLimit(uint64_t Steps) { StepLimit = Steps; }
void SetDecodedRuns(bool On) { DecodedRuns = On; }
}  // namespace interpreter_test
