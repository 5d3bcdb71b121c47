// The slot store: the slot pool and the allocated list, the store rules of MOV, MOVR and POPV
// with their error texts, and the pointer handles made by PUSHPOINTER and read by host routines.
#include "script/slotstore.h"

#include "engine/base/maths.h"
#include "engine/base/text.h"

namespace vm {

TSVariable VariableSlots[kScriptPoolSize];
int32_t FreeSlotHint = 0;
namespace {
[[maybe_unused]] const bool kSlotsNumbered = [] {
  for (int32_t i = 0; i < kScriptPoolSize; ++i) VariableSlots[i].Number = i;
  return true;
}();
}  // namespace
TAllocation AllocatedWithGuard[2 * kScriptPoolSize + 1] = {{-1, -1}};
int32_t AllocatedEnd = 0;
int32_t FreedEntries = 0;
int32_t EntryOfSlot[kScriptPoolSize];
uint32_t AllocationCounter = 0;
int32_t HostSlots = 0;
uint32_t HostGenerationBase = 0;
bool HostSlotFreed = false;

int32_t FindFreeSlot(int32_t From, int32_t At) {
  int32_t i = From;
  while (i < kScriptPoolSize && VariableSlots[i].InUse) ++i;
  ExtraSteps += (i - From) / kSlotsPerStep;
  if (i >= kScriptPoolSize) [[unlikely]] FaultVariablesFull(At);
  return i;
}

[[gnu::noinline]] void DropAllocated(int32_t Number) {
  Allocated[EntryOfSlot[Number]].Slot = kFreedEntry;
  if (++FreedEntries < kScriptPoolSize) return;
  // A pool's worth gathered: the list is closed up over them.
  int32_t n = 0;
  for (int32_t k = 0; k < AllocatedEnd; ++k) {
    if (Allocated[k].Slot == kFreedEntry) continue;
    EntryOfSlot[Allocated[k].Slot] = n;
    Allocated[n++] = Allocated[k];
  }
  AllocatedEnd = n;
  FreedEntries = 0;
}

[[gnu::noinline]] void DropFreedEntries() {
  while (Allocated[AllocatedEnd - 1].Slot == kFreedEntry) {
    --AllocatedEnd;
    --FreedEntries;
  }
}

// A float in an error text: 3 decimals and the closing bracket.
std::string FloatText(float F) { return FloatToStrDigits(3, F) + ")"; }

// MOVR into a variable and POPV: by the source's kind and the variable's current kind. The source
// is one of the interpreter's plain values.
void StoreValue(const TQzVariant& Src, TQzVariant& Var) {
  const uint8_t vk = Var.Kind;
  switch (Src.Kind) {
    case kVarInteger: {
      const int32_t n = Src.GetInteger();
      if (vk == kVarInteger) Var.SetInteger(n);
      else if (vk == kVarFloat) Var.SetFloat(static_cast<float>(n));
      else if (vk == kVarRecord) Var.SetRecord(n);
      else if (vk == kVarString)
        ScriptError("I-011 : ERROR : Can't set a string to an integer-value! (" + IntToStrUnderscore(n) + ")");
      break;
    }
    case kVarFloat: {
      const float f = Src.GetFloat();
      if (vk == kVarInteger) Var.SetInteger(RoundToInt(f));
      else if (vk == kVarFloat) Var.SetFloat(f);
      else if (vk == kVarString) ScriptError("I-011 : ERROR : Can't set a string to a float-value! (" + FloatText(f));
      else if (vk == kVarRecord) ScriptError("I-011 : ERROR : Can't set a record to a float-value! (" + FloatText(f));
      break;
    }
    case kVarString: {
      if (vk == kVarString) {
        Var.SetString(Src.StrValue);  // straight from the plain source, without a copy between
        break;
      }
      const std::string s = Src.GetString();
      if (vk == kVarInteger) ScriptError("I-011 : ERROR : Can't set an integer to a string-value! (" + s + ")");
      else if (vk == kVarFloat) ScriptError("I-011 : ERROR : Can't set a float to a string-value! (" + s + ")");
      else if (vk == kVarRecord) ScriptError("I-011 : ERROR : Can't set a record to a string-value! (" + s + ")");
      break;
    }
    default: break;  // a record changes nothing
  }
}


// MOV: the constant C of the type code into a variable, by the variable's current kind.
void MoveConstant(TQzVariant& Var, uint8_t TypeCode, const TQzVariant& C) {
  const uint8_t vk = Var.Kind;
  if (TypeCode == 1) {
    MoveIntegerConstant(Var, C.IntValue);
  } else if (TypeCode == 2) {
    const float f = C.FloatValue;
    if (vk == kVarInteger) Var.SetInteger(RoundToInt(f));
    else if (vk == kVarFloat) Var.SetFloat(f);
    else if (vk == kVarString) ScriptError("I-011-005 : ERROR : Can't set a string to a float-value! (" + FloatText(f));
    else if (vk == kVarRecord) ScriptError("I-011-004 : ERROR : Can't set a record to a float-value! (" + FloatText(f));
  } else if (TypeCode == 3) {
    const std::string& s = C.StrValue;
    if (vk == kVarString) Var.SetString(s);
    else if (vk == kVarInteger) ScriptError("I-011-002 : ERROR : Can't set an integer to a string-value! (" + s + ")");
    else if (vk == kVarFloat) ScriptError("I-011-003 : ERROR : Can't set a float to a string-value! (" + s + ")");
    else if (vk == kVarRecord) ScriptError("I-011-001 : ERROR : Can't set a record to a string-value! (" + s + ")");
  }
  // type code 4 (and any other): no constant follows, nothing changes
}

void MoveIntegerConstant(TQzVariant& Var, int32_t N) {
  const uint8_t vk = Var.Kind;
  if (vk == kVarInteger) Var.SetInteger(N);
  else if (vk == kVarFloat) Var.SetFloat(static_cast<float>(N));
  else if (vk == kVarRecord) Var.SetRecord(N);
  else if (vk == kVarString)
    ScriptError("I-011 : ERROR-006 : Can't set a string to an integer-value! (" + IntToStrUnderscore(N) + ")");
}


// ---- Pointer handles: a tag bit, 19 bits of the allocation and the slot number

constexpr int32_t kPointerTag = 0x40000000;
constexpr uint32_t kPointerGenerationMask = 0x7FFFF;

int32_t PointerHandle(int32_t Slot) {
  const uint32_t gen = SlotGeneration(Slot) & kPointerGenerationMask;
  return kPointerTag | static_cast<int32_t>(gen << 11) | Slot;
}

TSVariable* PointerSlot(int32_t Handle) {
  if (ScriptRunning && Handle >= 0 && (Handle & kPointerTag) != 0) {
    const int32_t slot = Handle & 0x7FF;
    const uint32_t gen = (static_cast<uint32_t>(Handle) >> 11) & kPointerGenerationMask;
    if (slot < kScriptPoolSize && VariableSlots[slot].InUse &&
        (SlotGeneration(slot) & kPointerGenerationMask) == gen)
      return &VariableSlots[slot];
  }
  ScriptError("I-021 : ERROR : Invalid pointer (" + IntToStrShort(Handle) + ")");
  return nullptr;
}

void PushPointer(const TSVariable& v) {
  const int32_t slot = static_cast<int32_t>(&v - VariableSlots);
  TQzVariant h;
  h.SetInteger(slot >= 0 && slot < kScriptPoolSize ? PointerHandle(slot) : 0);
  PushCopy(h);
}

}  // namespace vm

using namespace vm;

TQzVariant* ScriptPointerTarget(int32_t Handle) {
  TSVariable* s = PointerSlot(Handle);
  return s != nullptr ? s->Value : nullptr;
}

bool ScriptPointerGetFloat(int32_t Handle, float& X) {
  TQzVariant* v = ScriptPointerTarget(Handle);
  if (v == nullptr) return false;
  X = v->GetFloat();
  return true;
}

bool ScriptPointerSetFloat(int32_t Handle, float X) {
  TSVariable* s = PointerSlot(Handle);
  if (s == nullptr) return false;
  if (s->Value != &s->Own) {
    s->Value->SetFloat(X);  // a host variable converts into its registered type
    return true;
  }
  switch (s->Own.Kind) {
    case kVarInteger: s->Own.SetInteger(RoundToInt(X)); break;
    case kVarString: s->Own.SetString(FloatToStrDigits(3, X)); break;
    case kVarRecord: s->Own.SetRecord(RoundToInt(X)); break;
    default: s->Own.SetFloat(X); break;
  }
  return true;
}

namespace interpreter_test {
void ResetPointerGenerations() { AllocationCounter = 0; }
}  // namespace interpreter_test
