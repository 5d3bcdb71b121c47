// The interpreter's machine: the state every part of a run shares (the code buffer, the value
// stack, the temporaries, the name links, the host routine table), how an error ends an
// instruction, the plain-value copies the hot paths use, reading operands from the code and the
// value stack. Internal to the interpreter's files; callers use script/interpreter.h.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/base/scriptvalue.h"
#include "script/interpreter.h"
#include "script/sdatabase.h"

// The hot paths' small routines are forced into the dispatch, which keeps the handlers in one body.
// Under the sanitizers the checks in that body grow the compiler's work on it from seconds to
// minutes, so there the compiler is left to decide; the code it checks is the same.
#if defined(__SANITIZE_ADDRESS__)
#define VM_HOT inline
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VM_HOT inline
#endif
#endif
#ifndef VM_HOT
#define VM_HOT [[gnu::always_inline]] inline
#endif

namespace vm {

// ---- The pools, created once and reused by every run (interpreter.cpp)

extern uint8_t CodeBuffer[kScriptCodeBufferSize];
extern TQzVariant ValueStack[kScriptPoolSize + 1];   // numbered from 1
extern TQzVariant Temporaries[kScriptPoolSize + 1];  // numbered from 1
extern TSNLink VarLinks[kScriptPoolSize + 1];        // numbered from 1 by the image's variable names
extern TSNLink ProcLinks[kScriptPoolSize + 1];       // numbered from 1 by the image's procedure names
extern int32_t VarLinkCount;
extern int32_t ProcLinkCount;
extern TScriptRoutine HostRoutineTable[kScriptPoolSize];
extern int32_t OpenCalls;   // CALLs not returned yet (procedures.cpp)
extern uint64_t StepLimit;  // steps a run may take (kScriptStepBudget)
// Steps the instruction just run is charged beyond its own one that only running it tells: the
// passes of its CALC's float remainders, its SET's search for free slots (FindFreeSlot), the texts
// it read as numbers (the script values charge them) and, where an instruction runs on the
// byte-reading path, all its other steps beyond the first (CalcSteps, NameSteps,
// kScriptHostCallSteps). Whoever runs the instruction takes them and sets this back to 0.
inline int64_t& ExtraSteps = ScriptChargedSteps;

// The steps of a SET or UNSET of Names names.
constexpr int64_t NameSteps(int64_t Names) { return Names > 1 ? Names : 1; }

inline int64_t TakeExtraSteps() {
  const int64_t n = ExtraSteps;
  ExtraSteps = 0;
  return n;
}
extern bool DecodedRuns;    // false: every instruction is read from the code as it runs

// The two ways of running an image: the decoded code (dispatch.cpp) and one instruction read
// from the code at ProgramCounter (bytereader.cpp), the reference the decoded code is held to.
void Execute();
void StepBytes();

// ---- Errors

// An error has been reported and ends the current instruction; the run ends after it.
struct RunFault {};
// An error inside CALC: the run ends at once with the result "0".
struct CalcAbort {};

[[noreturn]] void Fault(const std::string& Message);

inline std::string Num(int64_t N) { return std::to_string(N); }

// ---- Plain values

// AssignVariant into one of the interpreter's own plain values (stack, temporaries, working
// values, accumulator): the same result, with the fields written directly.
inline void CopyToPlain(const TQzVariant& Src, TQzVariant& Dst) {
  switch (Src.Kind) {
    case kVarInteger:
      Dst.IntValue = Src.GetInteger();
      Dst.Kind = kVarInteger;
      break;
    case kVarFloat:
      Dst.FloatValue = Src.GetFloat();
      Dst.Kind = kVarFloat;
      break;
    case kVarString:
      Dst.StrValue = Src.GetString();
      Dst.Kind = kVarString;
      break;
    case kVarRecord:
      Dst.IntValue = Src.GetRecord();
      Dst.Kind = kVarRecord;
      break;
    default: break;
  }
}

// Reads and writes of a value that is known to be a plain TQzVariant (a slot's own value, the
// accumulator, the stack, temporaries, working values): the same results as the virtual
// operations, without the call for the common kinds.
inline int32_t PlainInteger(const TQzVariant& V) {
  if (V.Kind == kVarInteger || V.Kind == kVarRecord) [[likely]] return V.IntValue;
  return V.TQzVariant::GetInteger();
}
inline void PlainSetInteger(TQzVariant& V, int32_t X) {
  V.IntValue = X;
  V.Kind = kVarInteger;
}

// CopyPlainToPlain of a text: the text as GetString gives it (its first 255 characters), into
// Dst's own buffer. Out of the line of the hot paths, which it would crowd.
[[gnu::noinline]] void CopyPlainText(const TQzVariant& Src, TQzVariant& Dst);

// CopyToPlain from a plain source.
VM_HOT void CopyPlainToPlain(const TQzVariant& Src, TQzVariant& Dst) {
  if (Src.Kind == kVarInteger) [[likely]] {
    Dst.IntValue = Src.IntValue;
    Dst.Kind = kVarInteger;
    return;
  }
  switch (Src.Kind) {
    case kVarInteger:
    case kVarRecord:
      Dst.IntValue = Src.IntValue;
      Dst.Kind = Src.Kind;
      break;
    case kVarFloat:
      Dst.FloatValue = Src.FloatValue;
      Dst.Kind = kVarFloat;
      break;
    case kVarString: CopyPlainText(Src, Dst); break;
    default: break;
  }
}

// PushBinding and PopBinding, inline while the binding list has room or entries.
inline void Bind(TSNLink& Link, void* Obj) {
  TList& b = Link.Bindings;
  if (b.Count < b.Capacity) [[likely]] {
    b.Items[b.Count++] = Obj;
    Link.Current = Obj;
    return;
  }
  PushBinding(Link, Obj);
}

inline void Unbind(TSNLink& Link) {
  TList& b = Link.Bindings;
  if (b.Count > 0) [[likely]] {
    --b.Count;
    Link.Current = b.Count > 0 ? b.Items[b.Count - 1] : nullptr;
    return;
  }
  PopBinding(Link);
}

// ---- Reading the code; nothing is read beyond the image

[[noreturn, gnu::noinline, gnu::cold]] inline void FaultPastEnd() {
  Fault("I-013 : ERROR : Instruction runs past the end of the code");
}

inline void NeedBytes(int32_t N) {
  if (N > CodeSize - ProgramCounter) [[unlikely]] FaultPastEnd();
}

inline uint8_t ReadU8() {
  NeedBytes(1);
  return CodeBuffer[ProgramCounter++];
}

inline uint16_t ReadU16() {
  NeedBytes(2);
  const uint8_t* p = CodeBuffer + ProgramCounter;
  ProgramCounter += 2;
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t ReadU32() {
  NeedBytes(4);
  const uint8_t* p = CodeBuffer + ProgramCounter;
  ProgramCounter += 4;
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline float ReadSingle() {
  const uint32_t bits = ReadU32();
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

inline std::string ReadShortString() {
  const uint8_t n = ReadU8();
  NeedBytes(n);
  std::string s(reinterpret_cast<const char*>(CodeBuffer + ProgramCounter), n);
  ProgramCounter += n;
  return s;
}

// A code offset to continue at: inside the instructions or their end.
[[noreturn, gnu::noinline, gnu::cold]] inline void FaultJumpTarget(uint32_t Target) {
  Fault("I-013 : ERROR : Jump target out of range (" + Num(Target) + ")");
}

inline int32_t JumpTarget(uint32_t Target) {
  if (Target < 4 || Target > static_cast<uint32_t>(CodeSize)) [[unlikely]] FaultJumpTarget(Target);
  return static_cast<int32_t>(Target);
}

inline uint32_t LoadU32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Reads the code in the code buffer from Pc on, without a check: the caller asks Fits first.
struct TCodeReader {
  int32_t Pc;
  bool Fits(int32_t N) const { return N <= CodeSize - Pc; }
  uint16_t U16() {
    const uint16_t v = static_cast<uint16_t>(CodeBuffer[Pc] | (CodeBuffer[Pc + 1] << 8));
    Pc += 2;
    return v;
  }
  uint32_t U32() {
    const uint32_t v = LoadU32(CodeBuffer + Pc);
    Pc += 4;
    return v;
  }
};

// ---- The value stack

[[gnu::noinline, gnu::cold]] inline TQzVariant* FaultStackEnd() {
  ScriptError("I-010 : ERROR : Stack overflow");
  return nullptr;
}

// The script's own pushes: above depth 1,998 the value is stored and the run ends.
VM_HOT TQzVariant* PushSlot() {
  if (StackDepth >= kScriptPoolSize) [[unlikely]] return FaultStackEnd();
  ++StackDepth;
  if (StackDepth > kScriptStackLimit) ScriptError("I-010 : ERROR : Stack overflow");
  return &ValueStack[StackDepth];
}

// A host routine's push may fill the stack to its last value. Only the push past that one is
// refused: it would write outside the stack.
VM_HOT TQzVariant* HostPushSlot() {
  if (StackDepth >= kScriptPoolSize) [[unlikely]] return FaultStackEnd();
  return &ValueStack[++StackDepth];
}

inline void PushCopy(const TQzVariant& V) {
  if (TQzVariant* s = PushSlot()) CopyToPlain(V, *s);
}
VM_HOT void PushPlain(const TQzVariant& V) {
  if (TQzVariant* s = PushSlot()) CopyPlainToPlain(V, *s);
}

VM_HOT bool PopToAccumulator() {
  if (StackDepth <= 0) [[unlikely]] {
    ScriptError("I-009 : ERROR : Tryed to pop of empty stack");
    return false;
  }
  CopyPlainToPlain(ValueStack[StackDepth], Accumulator);
  if (ScriptErrorFlag) return false;
  --StackDepth;
  return true;
}

}  // namespace vm
