// Procedure calls and their frames: PROC, CALL, RET and CALLEXT, the procedure stack and the
// stack of open calls.
#include "script/procedures.h"

TSProcedure::~TSProcedure() {
  for (int32_t i = 0; i < Params.Count; ++i) delete static_cast<TSProcPar*>(Params.Items[i]);
  Params.Clear();
  delete ResultPar;
  ResultPar = nullptr;
}

namespace vm {

TSProcedure Procedures[kScriptPoolSize];
int32_t ProcedureCount = 0;
int32_t ProcedureDepthsWithGuard[kScriptPoolSize + 1] = {-1};
int32_t ReturnOffsets[kScriptMaxCallDepth];
TFastIns* ReturnCode[kScriptMaxCallDepth];
int32_t OpenCalls = 0;

void DefineProcedure() {
  const uint32_t end = ReadU32();
  const uint16_t name = ProcNumber(ReadU16());
  const uint16_t params = ReadU16();
  NeedBytes(int32_t(params) * 8);
  ProgramCounter += int32_t(params) * 8;
  const int32_t target = JumpTarget(end);
  if (ProcedureCount >= kScriptPoolSize) Fault("I-020 : ERROR : Capacity exceeded (procedures)");
  PushProcedure(name, ProgramCounter);
  ProgramCounter = target;
}

void CallProcedure() {
  const uint16_t name = ProcNumber(ReadU16());
  auto* p = static_cast<TSProcedure*>(ProcLinks[name].Current);
  if (p == nullptr) Fault("I-015 : ERROR : Unknown procedure called (\"" + ProcLinks[name].Name + "\")");
  if (OpenCalls >= kScriptMaxCallDepth) Fault("I-020 : ERROR : Capacity exceeded (calls)");
  ReturnCode[OpenCalls] = nullptr;
  ReturnOffsets[OpenCalls++] = ProgramCounter;
  ProgramCounter = p->Entry;
}

void ReturnToCaller() {
  if (OpenCalls == 0) Fault("I-014 : ERROR : Return without call");
  const int32_t depth = OpenCalls;
  while (Allocated[AllocatedEnd - 1].Depth >= depth)  // the guard's depth is -1
    ReleaseSlot(VariableSlots[Allocated[AllocatedEnd - 1].Slot]);
  while (ProcedureCount > 0 && Procedures[ProcedureCount - 1].CallDepth >= depth) {
    Unbind(ProcLinks[Procedures[ProcedureCount - 1].NameIndex]);
    --ProcedureCount;
  }
  ProgramCounter = ReturnOffsets[--OpenCalls];
}

// RET's first word counts the procedures declared in the returning procedure, as the assembler
// saw them. That count misses a PROC run twice or skipped, so releasing by it would leave a stale
// inner procedure bound or release an outer one: RET releases what the returning call defined,
// procedures and variables alike (ReturnToCaller).
void ReturnFromProcedure() {
  if (CodeSize - ProgramCounter >= 10) ProgramCounter += 10;  // five words, unused
  else
    for (int i = 0; i < 5; ++i) ReadU16();
  ReturnToCaller();
}

void CallHostRoutine() {
  NeedBytes(2);
  const uint16_t n = static_cast<uint16_t>(CodeBuffer[ProgramCounter] | (CodeBuffer[ProgramCounter + 1] << 8));
  ProcNumber(n);
  const TScriptRoutine routine = HostRoutineTable[n - 1];
  if (routine == nullptr) Fault("I-016 : ERROR : External procedure not linked (\"" + ProcLinks[n].Name + "\")");
  routine();
  ProgramCounter += 2;
}

}  // namespace vm
