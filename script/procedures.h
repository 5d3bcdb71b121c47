// Procedure calls and their frames: the procedures defined by PROC (a stack, each hiding the
// earlier definition of its name), the open CALLs with where each returns to, calling and
// returning (a return releases the slots and procedures its call made), and calls of host
// routines. Internal to the interpreter's files.
#pragma once

#include <cstdint>

#include "script/instructions.h"
#include "script/slotstore.h"

namespace vm {

extern TSProcedure Procedures[kScriptPoolSize];  // a stack; ProcedureCount are defined
extern int32_t ProcedureCount;
// Each defined procedure's CallDepth again, after a guard of -1, so that a return reads the
// newest one's without asking first whether any is defined.
extern int32_t ProcedureDepthsWithGuard[kScriptPoolSize + 1];
inline constexpr int32_t* ProcedureDepths = ProcedureDepthsWithGuard + 1;
extern int32_t ReturnOffsets[kScriptMaxCallDepth];  // of the open CALLs, OpenCalls of them
extern TFastIns* ReturnCode[kScriptMaxCallDepth];   // the decoded instruction at each, or null

[[noreturn, gnu::noinline, gnu::cold]] inline void FaultProcedureNumber(uint16_t N) {
  Fault("I-018 : ERROR : Invalid procedure number (" + Num(N) + ")");
}

inline uint16_t ProcNumber(uint16_t N) {
  if (N == 0 || N > ProcLinkCount) [[unlikely]] FaultProcedureNumber(N);
  return N;
}

// PROC, CALL, RET and CALLEXT read from the code at ProgramCounter.
void DefineProcedure();
void CallProcedure();
void ReturnFromProcedure();
void CallHostRoutine();
// Releases what the returning call allocated: its variables and the procedures it defined, and
// continues after the CALL.
void ReturnToCaller();

// Puts the procedure of name Name, which begins at code offset Entry, on the procedure stack
// (which has room), hiding the earlier definition of its name.
inline void PushProcedure(uint16_t Name, int32_t Entry) {
  ProcedureDepths[ProcedureCount] = OpenCalls;
  TSProcedure& p = Procedures[ProcedureCount++];
  p.NameIndex = Name;
  p.Entry = Entry;
  p.CallDepth = OpenCalls;
  p.EntryCode = nullptr;
  Bind(ProcLinks[Name], &p);
}

// Opens a call of procedure P by the CALL or the run ending in a CALL I, which returns to its
// Exit: the procedure's first instruction.
VM_HOT TFastIns* OpenCall(TFastIns& I, TSProcedure& P) {
  TFastIns* back = I.ExitIns;
  if (back == nullptr) [[unlikely]] back = I.ExitIns = FastInstruction(I.Exit);
  ReturnCode[OpenCalls] = back;
  ReturnOffsets[OpenCalls++] = I.Exit;
  auto* entry = static_cast<TFastIns*>(P.EntryCode);
  if (entry == nullptr) [[unlikely]] {
    entry = FastInstruction(P.Entry);
    P.EntryCode = entry;
  }
  return entry;
}

}  // namespace vm
