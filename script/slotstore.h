// The slot store: the pool of variable slots, taking and freeing them, binding them to their
// names (a slot hides the binding of its name made before it), storing values into them by the
// store rules, and the pointer handles that name one allocation of a slot. Internal to the
// interpreter's files.
#pragma once

#include <cstdint>
#include <string>

#include "script/machine.h"

namespace vm {

// The slots in use in allocation order, each with the number of open CALLs when it was allocated:
// entries 0 to AllocatedEnd - 1, oldest first.
struct TAllocation {
  int32_t Slot;
  int32_t Depth;
};

extern TSVariable VariableSlots[kScriptPoolSize];  // numbered from 0
extern int32_t FreeSlotHint;                       // no free slot lies below it
// Allocated[-1] is a guard that names no slot and no call ({-1, -1}), so that the newest entry can
// be read and compared without asking first whether the list is empty. UNSET may free any of a
// name's slots, the oldest too: a slot freed below the two newest leaves its entry in place,
// marked kFreedEntry (closing the list up at once would move every entry after it). The newest
// entry is never a freed one, and the list is closed up once a pool's worth of freed entries has
// gathered, which moves no more entries than slots were freed since.
constexpr int32_t kFreedEntry = -2;
extern TAllocation AllocatedWithGuard[2 * kScriptPoolSize + 1];
inline constexpr TAllocation* Allocated = AllocatedWithGuard + 1;
extern int32_t AllocatedEnd;  // entries, freed ones among them
extern int32_t FreedEntries;  // below kScriptPoolSize
extern int32_t EntryOfSlot[kScriptPoolSize];  // each slot in use: its entry
extern uint32_t AllocationCounter;  // counts allocations: each slot's Generation
// The host variables' slots of the run: slots 0 to HostSlots - 1, taken at the run's start with
// the allocations after HostGenerationBase, in slot order. While such a slot is still bound to
// its host variable, that allocation is its generation (its Generation field is not kept up).
extern int32_t HostSlots;
extern uint32_t HostGenerationBase;
// Set when the run frees one of its host variables' slots (cleared when a run starts), so that
// the end of the run need not look at every host slot to know whether they stay bound.
extern bool HostSlotFreed;

// A variable name's bindings are its slots, each hiding the one bound before it. A slot is
// released only while it is its name's newest binding: UNSET takes the newest, and RET releases
// the slots of the returning call newest first, when every slot allocated after them is gone.
inline void BindSlot(TSNLink& Link, TSVariable& S) {
  S.Below = static_cast<TSVariable*>(Link.Current);
  Link.Current = &S;
}

[[noreturn, gnu::noinline, gnu::cold]] inline void FaultVariableNumber(uint16_t N) {
  Fault("I-018 : ERROR : Invalid variable number (" + Num(N) + ")");
}
[[noreturn, gnu::noinline, gnu::cold]] inline void FaultVariableNotSet(uint16_t N) {
  Fault("I-019 : ERROR : Variable not set (\"" + VarLinks[N].Name + "\")");
}

inline TSVariable& VariableOf(uint16_t N) {
  if (N == 0 || N > VarLinkCount) [[unlikely]] FaultVariableNumber(N);
  auto* v = static_cast<TSVariable*>(VarLinks[N].Current);
  if (v == nullptr) [[unlikely]] FaultVariableNotSet(N);
  return *v;
}

inline TQzVariant& ValueOf(uint16_t N) { return *VariableOf(N).Value; }

// A slot's value is plain while it is the slot's own (no host variable stands in for it).
inline bool IsPlainSlot(const TSVariable& S) { return S.Value == &S.Own; }

// The allocation that slot Number's present binding is (its generation).
inline uint32_t SlotGeneration(int32_t Number) {
  const TSVariable& s = VariableSlots[Number];
  if (Number < HostSlots && !IsPlainSlot(s)) return HostGenerationBase + static_cast<uint32_t>(Number) + 1;
  return s.Generation;
}

inline int32_t SlotInteger(const TSVariable& S) {
  if (IsPlainSlot(S)) [[likely]] return PlainInteger(S.Own);
  return S.Value->GetInteger();
}

// CopyToPlain from a slot's value.
VM_HOT void CopySlotToPlain(const TSVariable& S, TQzVariant& Dst) {
  if (IsPlainSlot(S)) CopyPlainToPlain(S.Own, Dst);
  else CopyToPlain(*S.Value, Dst);
}

[[noreturn, gnu::noinline, gnu::cold]] inline void FaultVariablesFull(int32_t At) {
  ProgramCounter = At;
  Fault("I-020 : ERROR : Capacity exceeded (variables)");
}

// The lowest-numbered free slot from From on (From names a slot in use or the end of the pool);
// a full pool is reported at code offset At. A search that passes many slots in use (a pool with
// holes) adds a step to ExtraSteps for every kSlotsPerStep of them.
constexpr int32_t kSlotsPerStep = 32;
int32_t FindFreeSlot(int32_t From, int32_t At);

// Takes slot i, the lowest-numbered free slot, and appends it to the allocated list. A free
// slot's value is its own.
VM_HOT TSVariable& TakeSlot(int32_t i) {
  FreeSlotHint = i + 1;
  TSVariable& s = VariableSlots[i];
  s.InUse = true;
  s.Generation = ++AllocationCounter;
  EntryOfSlot[i] = AllocatedEnd;
  Allocated[AllocatedEnd++] = {i, OpenCalls};
  return s;
}

// Takes the lowest-numbered free slot and appends it to the allocated list. A full pool is
// reported at code offset At. Slots are mostly freed newest first, so the hint nearly always
// names the free slot itself.
inline TSVariable& AllocateSlot(int32_t At) {
  int32_t i = FreeSlotHint;
  if (i >= kScriptPoolSize || VariableSlots[i].InUse) [[unlikely]] i = FindFreeSlot(i, At);
  return TakeSlot(i);
}

// Takes the slot, which is neither of the two newest, out of the allocated list: its entry is
// marked freed.
void DropAllocated(int32_t Number);
// Drops the freed entries that the newest entry's release left at the end of the list.
void DropFreedEntries();

// Frees slot Number (s), which its name no longer names: a host variable hands the slot back to
// its own value, and the slot leaves the allocated list.
inline void FreeSlot(TSVariable& s) {
  const int32_t Number = s.Number;
  s.InUse = false;
  s.Value = &s.Own;
  if (Number < FreeSlotHint) {
    FreeSlotHint = Number;
    // Linking leaves the hint at or above HostSlots and only frees lower it, so the first host
    // slot freed always comes through here.
    if (Number < HostSlots) [[unlikely]] HostSlotFreed = true;
  }
  // A slot stands in the list once; the one released is nearly always the newest or the one
  // before it (UNSET A,B). The guard before the list names no slot and is no freed entry.
  const int32_t n = AllocatedEnd;
  if (Allocated[n - 1].Slot == Number) {
    AllocatedEnd = n - 1;
    if (Allocated[n - 2].Slot == kFreedEntry) [[unlikely]] DropFreedEntries();
  } else if (n > 1 && Allocated[n - 2].Slot == Number) {
    Allocated[n - 2] = Allocated[n - 1];
    EntryOfSlot[Allocated[n - 2].Slot] = n - 2;
    AllocatedEnd = n - 1;
  } else {
    DropAllocated(Number);
  }
}

// Frees the slot: its name's previous binding comes back.
inline void ReleaseSlot(TSVariable& s) {
  if (s.NameIndex >= 1 && s.NameIndex <= VarLinkCount) {
    TSNLink& link = VarLinks[s.NameIndex];
    if (link.Current != nullptr) link.Current = static_cast<TSVariable*>(link.Current)->Below;
  }
  FreeSlot(s);
}

// The slot S, just taken, bound to the name with a value of the type code.
VM_HOT void DeclareInSlot(TSVariable& S, uint16_t Name, uint8_t Type) {
  S.NameIndex = Name;
  // The setters of the slot's own value, written directly.
  TQzVariant& v = S.Own;
  if (Type == 2) {
    v.FloatValue = 0.0f;
    v.Kind = kVarFloat;
  } else if (Type == 3) {
    v.StrValue.clear();
    v.Kind = kVarString;
  } else {
    v.IntValue = 0;
    v.Kind = Type == 4 ? kVarRecord : kVarInteger;
  }
  BindSlot(VarLinks[Name], S);
}

// A new slot of the type code for the name, bound to it.
VM_HOT TSVariable& DeclareVariable(uint16_t Name, uint8_t Type, int32_t At) {
  TSVariable& s = AllocateSlot(At);
  DeclareInSlot(s, Name, Type);
  return s;
}

// True when the slots in use are exactly the slots below the hint, in whatever order they were
// allocated. During a run the allocated list holds one entry for each slot in use beside its freed
// ones (taking a slot appends it, freeing one removes it or marks it freed, and the run's start
// lists the host variables' slots it finds in use), and no slot below FreeSlotHint is free (the
// hint's rule); so when the hint equals the number of slots listed, the slots below it are in use
// and they are all the slots in use. The
// lowest free slot is then the hint, and once it is taken the one after it, and so on: the pool
// has no holes, as in a run whose variables are freed newest first (recursion, blocks,
// procedures that unset what they set).
inline bool SlotsWithoutHoles() { return FreeSlotHint == AllocatedEnd - FreedEntries; }

// Count allocations in a row, each of which would take the lowest free slot, a new generation
// and an entry at the end of the allocated list (AllocateSlot), taken at once when the pool has
// no holes and room for them all:
// - slots: without holes the k-th of them takes slot hint + k (see SlotsWithoutHoles);
// - generations: the k-th takes AllocationCounter + k + 1, as one AllocateSlot after another;
// - the list: the k-th entry goes to AllocatedEnd + k, with the open calls;
// - errors: none can run out of slots with room for all, and taking a slot reports nothing else;
// - steps: the instruction counts its steps as it did; only the way it takes its slots changes.
// Use(k, slot) follows each (the k-th from 0), as the instruction does with the slot its k-th
// allocation gives; it reads none of the hint, the list's length and AllocationCounter, so that
// writing them once after the last changes nothing. False, having done nothing, when
// the slots must be taken one by one, so that a pool that runs out reports it at the name that
// finds no slot, with the names before it taken and bound.
template <typename Each>
VM_HOT bool TakeSlotRun(int32_t Count, Each&& Use) {
  const int32_t first = FreeSlotHint;
  if (!SlotsWithoutHoles() || Count > kScriptPoolSize - first) [[unlikely]] return false;
  const int32_t depth = OpenCalls;
  const int32_t end = AllocatedEnd;
  uint32_t generation = AllocationCounter;
  for (int32_t k = 0; k < Count; ++k) {
    TSVariable& s = VariableSlots[first + k];
    s.InUse = true;
    s.Generation = ++generation;
    Allocated[end + k] = {first + k, depth};
    EntryOfSlot[first + k] = end + k;
    Use(k, s);
  }
  AllocationCounter = generation;
  FreeSlotHint = first + Count;
  AllocatedEnd = end + Count;
  return true;
}

// SET of Count names of one type code (Type, or the integer type code when Integer) whose names
// end at code offsets At, At + 2, ...: the names in order each take the lowest free slot and are
// bound to it.
template <bool Integer>
VM_HOT void DeclareVariables(const uint16_t* Names, int32_t Count, uint8_t Type, int32_t At) {
  const uint8_t type = Integer ? uint8_t{1} : Type;
  if (TakeSlotRun(Count, [&](int32_t k, TSVariable& s) { DeclareInSlot(s, Names[k], type); })) [[likely]] return;
  for (int32_t k = 0; k < Count; ++k) DeclareVariable(Names[k], type, At + 2 * k);
}

// DeclareVariable with the integer type code, the one nearly every SET gives, folded in.
VM_HOT TSVariable& DeclareLikelyInteger(uint16_t Name, uint8_t Type, int32_t At) {
  if (Type == 1) [[likely]] return DeclareVariable(Name, 1, At);
  return DeclareVariable(Name, Type, At);
}

// Frees the slot the name is bound to now, if any. Name 0 (which an UNSET may give) is bound to
// nothing, ever.
inline void UnsetVariable(uint16_t Name) {
  TSNLink& link = VarLinks[Name];
  auto* s = static_cast<TSVariable*>(link.Current);
  if (s == nullptr) return;
  link.Current = s->Below;
  FreeSlot(*s);
}

// The slot a decoded name is bound to; a name bound to nothing is reported at After, the code
// offset after the name.
[[noreturn, gnu::noinline, gnu::cold]] inline void FaultNotSetAt(uint16_t N, int32_t After) {
  ProgramCounter = After;
  FaultVariableNotSet(N);
}

inline TSVariable& BoundSlot(uint16_t N, int32_t After) {
  auto* v = static_cast<TSVariable*>(VarLinks[N].Current);
  if (v == nullptr) [[unlikely]] FaultNotSetAt(N, After);
  return *v;
}

// ---- Storing

// A float in an error text: 3 decimals and the closing bracket.
std::string FloatText(float F);
// MOVR into a variable and POPV: by the source's kind and the variable's current kind. Src is one of
// the interpreter's plain values (the accumulator, the stack's).
void StoreValue(const TQzVariant& Src, TQzVariant& Var);
// MOV: the constant C of the type code into a variable, by the variable's current kind.
void MoveConstant(TQzVariant& Var, uint8_t TypeCode, const TQzVariant& C);
void MoveIntegerConstant(TQzVariant& Var, int32_t N);

// StoreValue of an integer into a slot's own integer or of a float into its own float, which
// reports nothing: false, having done nothing, for any other store.
VM_HOT bool StoreSameNumber(const TQzVariant& Src, TSVariable& S) {
  if (!IsPlainSlot(S)) return false;
  TQzVariant& v = S.Own;
  if (Src.Kind == kVarInteger && v.Kind == kVarInteger) {
    v.IntValue = Src.IntValue;
    return true;
  }
  if (Src.Kind == kVarFloat && v.Kind == kVarFloat) {
    v.FloatValue = Src.FloatValue;
    return true;
  }
  return false;
}

// StoreValue from a plain source into a slot's value.
inline void StoreIntoSlot(const TQzVariant& Src, TSVariable& S) {
  if (!StoreSameNumber(Src, S)) StoreValue(Src, *S.Value);
}

// StoreIntoSlot reporting its errors at code offset At: false on an error.
VM_HOT bool StoreIntoSlotAt(const TQzVariant& Src, TSVariable& S, int32_t At) {
  if (StoreSameNumber(Src, S)) [[likely]] return true;
  ProgramCounter = At;
  StoreValue(Src, *S.Value);
  return !ScriptErrorFlag;
}

// ---- Pointer handles

// PUSHPOINTER: pushes the handle of the slot's allocation.
void PushPointer(const TSVariable& V);

}  // namespace vm
