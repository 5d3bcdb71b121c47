// The dispatch: runs the decoded code, one handler per row of the instruction table
// (instructions.h), threaded through computed gotos with the dispatch copied at the end of
// every handler, and the step budget counted as the table's costs and the CALCs' operations say.
#include <algorithm>

#include "script/calcevaluator.h"
#include "script/instructions.h"
#include "script/loops.h"
#include "script/procedures.h"

namespace vm {

namespace {

// How the CALC of a run and what the run does after it went: on to the rest of the run, an error
// reported (the run ends), or the run stops after its CALC (GeneralCalcInRun).
enum class TCalcRun : uint8_t { On, Failed, Stopped };

// The CALC of a run through its general path: false when its float remainders charged passes
// (ExtraSteps), which the budget may not hold beside the rest of the run; the run then stops after
// its CALC (CalcStopped in Execute).
inline bool GeneralCalcInRun(const TDecodedCalc& C) {
  RunCalcGenerally(C);
  return ExtraSteps == 0;
}

// The MOVR into variable A after the CALC of a run: false when it reported an error.
VM_HOT bool StoreAfterCalc(const TFastIns& I) {
  const int32_t after = I.Calc->End + 4;
  return StoreIntoSlotAt(Accumulator, BoundSlot(I.A, after), after);
}

// The CALC of a run and the MOVR into variable A after it.
// (The store is written twice so that after a plain CALC it takes the result as computed.)
template <bool Keep>
VM_HOT TCalcRun CalcThenStore(const TFastIns& I) {
  if (RunPlainCalc<Keep>(*I.Calc)) return StoreAfterCalc(I) ? TCalcRun::On : TCalcRun::Failed;
  if (!GeneralCalcInRun(*I.Calc)) return TCalcRun::Stopped;
  return StoreAfterCalc(I) ? TCalcRun::On : TCalcRun::Failed;
}

// MOVD of a decoded instruction: false where it went through AssignVariant, which charges a text
// set into a host number (ExtraSteps).
VM_HOT bool MoveBetweenSlots(const TFastIns& I) {
  TSVariable& src = BoundSlot(I.A, I.Offset + 3);
  TSVariable& dst = BoundSlot(I.B, I.Offset + 5);
  if (IsPlainSlot(src) && IsPlainSlot(dst) && src.Own.Kind <= kVarString) {
    // A number or a text between the slots' own values, as their setters copy it (a text into the
    // value's own buffer).
    if (src.Own.Kind == kVarInteger) dst.Own.IntValue = src.Own.IntValue;
    else if (src.Own.Kind == kVarFloat) dst.Own.FloatValue = src.Own.FloatValue;
    else if (&src != &dst) AssignShortText(dst.Own.StrValue, src.Own.StrValue);
    dst.Own.Kind = src.Own.Kind;
    return true;
  }
  AssignVariant(*src.Value, *dst.Value);
  return false;
}

// The integer a test or a comparison reads: a text read as a number charges its work to Budget.
VM_HOT int32_t ChargedInteger(const TQzVariant& V, int64_t& Budget) {
  if (V.Kind == kVarInteger || V.Kind == kVarRecord) [[likely]] return V.IntValue;
  const int32_t x = V.TQzVariant::GetInteger();
  Budget -= TakeExtraSteps();
  return x;
}

// SlotInteger of both slots, the SME's: false where either is not an integer of its own, when a
// text read as a number has charged its work (ExtraSteps).
VM_HOT bool OwnIntegers(const TSVariable& A, const TSVariable& B, int32_t& X, int32_t& Y) {
  if (IsPlainSlot(A) && IsPlainSlot(B) && A.Own.Kind == kVarInteger && B.Own.Kind == kVarInteger) [[likely]] {
    X = A.Own.IntValue;
    Y = B.Own.IntValue;
    return true;
  }
  X = SlotInteger(A);
  Y = SlotInteger(B);
  return false;
}

// The CALC of a run with a BUFFC after it: its result goes to the accumulator alone. False when
// the run stops after it.
VM_HOT bool CalcBeforeBuffc(const TDecodedCalc& C) { return RunPlainCalc<false>(C) || GeneralCalcInRun(C); }

// The CALC of a run with a BUFFC and a test after it: the accumulator's integer into R (the test's
// reading of a text charged to Budget). False when the run stops after the CALC.
VM_HOT bool CalcTested(const TDecodedCalc& C, int32_t& R, int64_t& Budget) {
  if (ComparePair(C, R)) [[likely]] {
    PlainSetInteger(Accumulator, R);
    return true;
  }
  if (!CalcBeforeBuffc(C)) return false;
  R = ChargedInteger(Accumulator, Budget);
  return true;
}

// The PUSH of a run's result, ending at code offset After: false when it reported an error.
VM_HOT bool PushResult(int32_t After) {
  if (Accumulator.Kind == kVarInteger && StackDepth < kScriptStackLimit) [[likely]] {
    PlainSetInteger(ValueStack[++StackDepth], Accumulator.IntValue);
    return true;
  }
  ProgramCounter = After;
  PushPlain(Accumulator);
  return !ScriptErrorFlag;
}

// The CALC, BUFFC and PUSH of a run ending in CALL at Target (PushFirst: the PUSH before the
// BUFFC).
template <bool PushFirst>
VM_HOT TCalcRun CalcAndPushArgument(const TFastIns& I) {
  if (!CalcBeforeBuffc(*I.Calc)) return TCalcRun::Stopped;
  if constexpr (PushFirst) {
    if (!PushResult(I.Calc->End + 1)) return TCalcRun::Failed;
    TempCount = 0;
  } else {
    TempCount = 0;
    if (!PushResult(I.Target)) return TCalcRun::Failed;
  }
  return TCalcRun::On;
}

// The names of a decoded UNSET freed (their numbers were checked when it was read, and freeing
// reports nothing; name 0 is bound to nothing).
VM_HOT void UnsetNames(const TFastIns& I, int32_t Count) {
  const uint16_t* names = FastNames.data() + I.Imm;
  for (int32_t k = 0; k < Count; ++k) UnsetVariable(names[k]);
}

// POPV into the slot, reporting its errors at code offset At; false on an error.
VM_HOT bool PopIntoSlot(TSVariable& V, int32_t At) {
  if (StackDepth <= 0) {
    ProgramCounter = At;
    ScriptError("I-009 : ERROR : Tryed to pop of empty stack");
    return false;
  }
  const bool stored = StoreIntoSlotAt(ValueStack[StackDepth], V, At);
  --StackDepth;
  return stored;
}

[[noreturn, gnu::noinline, gnu::cold]] void FaultStepLimit(int32_t At) {
  ProgramCounter = At;
  Fault("I-022 : ERROR : Step limit reached");
}

}  // namespace

// Runs the decoded code from ProgramCounter until the code ends, QUIT, or an error. Every
// instruction first sets ProgramCounter after itself, where the byte code reports its errors.
void Execute() {
  if (ScriptErrorFlag || !DecodedRuns) [[unlikely]] {
    // Every instruction read from the code as it runs: the reference the decoded runs are checked
    // against, and a run begun while an earlier error is still flagged, which ends after its
    // first instruction.
    for (uint64_t steps = 1;; ++steps) {
      if (steps > StepLimit) Fault("I-022 : ERROR : Step limit reached");
      StepBytes();
      steps += static_cast<uint64_t>(TakeExtraSteps());
      if (ProgramCounter >= CodeSize || QuitFlag || ScriptErrorFlag) return;
    }
  }
  // The handler of each row of the table, in its order.
  static const void* const kHandlers[] = {
#define QUILLON_HANDLER(Name, Cost, Alone, Takes) &&Name,
      QUILLON_INSTRUCTIONS(QUILLON_HANDLER)
#undef QUILLON_HANDLER
  };
  static_assert(sizeof(kHandlers) / sizeof(kHandlers[0]) == kFastOpCount);
  FastHandlers = kHandlers;
  // Steps the run may still take.
  int64_t budget = static_cast<int64_t>(std::min<uint64_t>(StepLimit, INT64_MAX));
  TFastIns* ip = FastInstruction(ProgramCounter);
  int32_t after = 0;  // RET: the code offset after it
  // Every handler ends in its own copy of the dispatch, so that each predicts its successor.
  // ProgramCounter is set where it is read: by the handlers that may report an error or call the
  // host, and at the end of the run.
#define FAST_DISPATCH()                              \
  do {                                               \
    if (--budget < 0) [[unlikely]] goto OutOfSteps;  \
    goto* ip->Handler;                               \
  } while (0)
  // The IF or IFNT at the end of a run: on to where its skip lands, or after it.
#define FAST_TEST(Value)                                                 \
  do {                                                                   \
    if ((Value) == ip->Type) FAST_GO(ip->Target, TargetIns, TargetCost); \
    FAST_GO(ip->Exit, ExitIns, ExitCost);                                \
  } while (0)
  // On to the instruction at Offset, passing the ones that do nothing at once while the budget
  // holds them and the instruction after them.
#define FAST_GO(Offset, Cache, Cost)                                   \
  do {                                                                 \
    TFastIns* to = ip->Cache;                                          \
    if (to == nullptr) [[unlikely]] to = ip->Cache = Landing(Offset, ip->Cost); \
    budget -= ip->Cost;                                                \
    if (budget < 0) [[unlikely]] {                                     \
      budget += ip->Cost;                                              \
      ip = FastInstruction(Offset);                                    \
      FAST_DISPATCH();                                                 \
    }                                                                  \
    ip = to;                                                           \
    goto* ip->Handler;                                                 \
  } while (0)
#define FAST_NEXT() FAST_GO(ip->Next, NextIns, NextCost)
  // A run of the table: taken in full only while the budget holds the steps after its first
  // instruction, else its first instruction runs alone (the row's Alone). FAST_TAKEN counts them.
#define FAST_RUN(Op)                                                                     \
  do {                                                                                   \
    if (budget < RunExtraSteps(Op)) [[unlikely]] goto* kHandlers[kFastOps[Op].Alone]; \
  } while (0)
#define FAST_ALONE() goto* kHandlers[kFastOps[ip->Op].Alone]
#define FAST_TAKEN(Op) (budget -= RunExtraSteps(Op))
  // A run that starts with a CALC: the budget must hold the CALC's operations beyond its first too.
#define FAST_CALC_RUN(Op)                                                                          \
  do {                                                                                             \
    if (budget < RunExtraSteps(Op) + ip->CalcExtra) [[unlikely]] goto* kHandlers[kFastOps[Op].Alone]; \
  } while (0)
#define FAST_CALC_TAKEN(Op) (budget -= RunExtraSteps(Op) + ip->CalcExtra)
  // What a run did after its CALC (TCalcRun): on, or the run ends, or it stops after its CALC.
#define FAST_CALC_CHECK(Run)                          \
  do {                                                \
    const TCalcRun run_ = (Run);                      \
    if (run_ != TCalcRun::On) [[unlikely]] {          \
      if (run_ == TCalcRun::Failed) return;           \
      goto CalcStopped;                               \
    }                                                 \
  } while (0)
  // Runs that pass nops: their steps were counted when they were decoded.
#define FAST_RUN_STEPS()                                          \
  do {                                                            \
    if (budget < ip->Steps) [[unlikely]] FAST_ALONE();            \
  } while (0)

  FAST_DISPATCH();

OutOfSteps:
  if (ip->Op == kFEnd) goto End;
  FaultStepLimit(ip->Offset);
CalcStopped:
  // The CALC of the run at ip, whose handler the budget was as on entering, charged its float
  // remainders' passes: the instructions after it go one by one, each while the budget holds it.
  budget -= ip->CalcExtra + TakeExtraSteps();
  ip = FastInstruction(ip->Calc->End);
  FAST_DISPATCH();
End:
  ProgramCounter = ip->Offset;
  return;
Nop:
  FAST_NEXT();
Bytes:
  ProgramCounter = ip->Offset;
  StepBytes();
  budget -= TakeExtraSteps();
  if (QuitFlag || ScriptErrorFlag) return;
  ip = FastInstruction(ProgramCounter);
  FAST_DISPATCH();
MovInt: {
  TSVariable& s = BoundSlot(ip->A, ip->Offset + 3);
  if (IsPlainSlot(s) && s.Own.Kind == kVarInteger) {
    s.Own.IntValue = ip->Imm;
    FAST_NEXT();
  }
  ProgramCounter = ip->Next;
  MoveIntegerConstant(*s.Value, ip->Imm);
  if (ScriptErrorFlag) return;
  FAST_NEXT();
}
Mov:
  ProgramCounter = ip->Next;
  MoveConstant(*BoundSlot(ip->A, ip->Offset + 3).Value, ip->Type, FastConstants[size_t(ip->Imm)]);
  if (ScriptErrorFlag) return;
  FAST_NEXT();
Call: {
  auto* p = static_cast<TSProcedure*>(ProcLinks[ip->A].Current);
  if (p == nullptr || OpenCalls >= kScriptMaxCallDepth) [[unlikely]] {
    ProgramCounter = ip->Offset;
    StepBytes();  // reports it
    return;
  }
  ip = OpenCall(*ip, *p);
  FAST_DISPATCH();
}
// A SET's search for free slots in a pool with holes charges its steps (ExtraSteps) as it runs.
Set: {
  const uint16_t* names = FastNames.data() + ip->Imm;
  if (ip->Type == 1) [[likely]] DeclareVariables<true>(names, ip->A, 1, ip->Offset + 5);
  else DeclareVariables<false>(names, ip->A, ip->Type, ip->Offset + 5);
  budget -= NameSteps(ip->A) - 1;
  if (ExtraSteps != 0) [[unlikely]] budget -= TakeExtraSteps();
  FAST_NEXT();
}
SetOne:
  DeclareLikelyInteger(ip->B, ip->Type, ip->Offset + 5);
  if (ExtraSteps != 0) [[unlikely]] budget -= TakeExtraSteps();
  FAST_NEXT();
Unset:
  UnsetNames(*ip, ip->A);
  budget -= NameSteps(ip->A) - 1;
  FAST_NEXT();
Jump:
  FAST_GO(ip->Target, TargetIns, TargetCost);
Ret:
  after = ip->Next;
Return: {
  // Nothing of the returning call left to release: on after the CALL at once.
  const auto depth = OpenCalls;
  if (depth > 0 && Allocated[AllocatedEnd - 1].Depth < depth && ProcedureDepths[ProcedureCount - 1] < depth)
      [[likely]] {
    TFastIns* back = ReturnCode[--OpenCalls];
    ip = back != nullptr ? back : FastInstruction(ReturnOffsets[OpenCalls]);
    // A call's result is mostly taken into a variable at once: those handlers by a direct jump,
    // which the processor predicts better than the shared return's jump through the table.
    if (--budget < 0) [[unlikely]] goto OutOfSteps;
    if (ip->Op == kFPopV) goto PopV;
    if (ip->Op == kFPushPopV) goto PushPopV;
    goto* ip->Handler;
  }
}
  ProgramCounter = after;
  ReturnToCaller();
  ip = FastInstruction(ProgramCounter);
  FAST_DISPATCH();
Proc: {
  ProgramCounter = ip->Next;
  if (ProcedureCount >= kScriptPoolSize) Fault("I-020 : ERROR : Capacity exceeded (procedures)");
  PushProcedure(ip->A, ip->Next);
  FAST_GO(ip->Target, TargetIns, TargetCost);
}
Push:
  ProgramCounter = ip->Next;
  PushPlain(Accumulator);
  if (ScriptErrorFlag) return;
  FAST_NEXT();
Pop:
  ProgramCounter = ip->Next;
  PopToAccumulator();
  if (ScriptErrorFlag) return;
  FAST_NEXT();
Calc: {
  // A CALC alone: its operations beyond the first and its float remainders' passes are charged
  // after it, so that the instruction after it is the one refused when they overrun the budget.
  const TDecodedCalc& c = *ip->Calc;
  if (!RunPlainCalc<true>(c)) {
    RunCalcGenerally(c);
    budget -= TakeExtraSteps();
  }
  budget -= ip->CalcExtra;
  FAST_NEXT();
}
// The runs that start with a CALC: the budget must hold the CALC's operations and the
// instructions after it, else the CALC runs alone. Where a BUFFC follows, the CALC keeps no
// temporary.
CalcBuffc:
  FAST_CALC_RUN(kFCalcBuffc);
  if (!CalcBeforeBuffc(*ip->Calc)) goto CalcStopped;
  TempCount = 0;
  FAST_CALC_TAKEN(kFCalcBuffc);
  FAST_GO(ip->Exit, ExitIns, ExitCost);
CalcStore:
  FAST_CALC_RUN(kFCalcStore);
  FAST_CALC_CHECK(CalcThenStore<true>(*ip));
  FAST_CALC_TAKEN(kFCalcStore);
  FAST_GO(ip->Exit, ExitIns, ExitCost);
CalcStoreBuffc:
  FAST_CALC_RUN(kFCalcStoreBuffc);
  FAST_CALC_CHECK(CalcThenStore<false>(*ip));
  TempCount = 0;
  FAST_CALC_TAKEN(kFCalcStoreBuffc);
  FAST_GO(ip->Exit, ExitIns, ExitCost);
CalcBuffcPush:
  FAST_CALC_RUN(kFCalcBuffcPush);
  if (!CalcBeforeBuffc(*ip->Calc)) goto CalcStopped;
  TempCount = 0;
  if (!PushResult(ip->Exit)) return;
  FAST_CALC_TAKEN(kFCalcBuffcPush);
  FAST_GO(ip->Exit, ExitIns, ExitCost);
CalcBuffcPushRet:
  FAST_RUN_STEPS();
  if (!CalcBeforeBuffc(*ip->Calc)) goto CalcStopped;
  TempCount = 0;
  if (!PushResult(ip->Calc->End + 2)) return;
  UnsetNames(*ip, ip->C);
  budget -= ip->Steps;
  after = ip->Exit;
  goto Return;
CalcPushBuffc:
  FAST_CALC_RUN(kFCalcPushBuffc);
  if (!CalcBeforeBuffc(*ip->Calc)) goto CalcStopped;
  if (!PushResult(ip->Calc->End + 1)) return;
  TempCount = 0;
  FAST_CALC_TAKEN(kFCalcPushBuffc);
  FAST_GO(ip->Exit, ExitIns, ExitCost);
Buffc:
  TempCount = 0;
  FAST_NEXT();
Load:
  CopySlotToPlain(BoundSlot(ip->A, ip->Offset + 4), Accumulator);
  FAST_NEXT();
Store:
  if (!StoreIntoSlotAt(Accumulator, BoundSlot(ip->A, ip->Offset + 4), ip->Next)) return;
  FAST_NEXT();
Movd:
  if (!MoveBetweenSlots(*ip)) [[unlikely]] budget -= TakeExtraSteps();
  FAST_NEXT();
CallExt:
  ProgramCounter = ip->Offset + 1;
  ip->Routine();
  ProgramCounter = ip->Next;
  if (QuitFlag || ScriptErrorFlag) return;
  budget -= kScriptHostCallSteps - 1 + TakeExtraSteps();  // and what its readings of texts charged
  FAST_NEXT();
If:
  if (ChargedInteger(Accumulator, budget) == 0) {
    FAST_GO(ip->Target, TargetIns, TargetCost);
  }
  FAST_NEXT();
Ifnt:
  if (ChargedInteger(Accumulator, budget) == 1) {
    FAST_GO(ip->Target, TargetIns, TargetCost);
  }
  FAST_NEXT();
PushV: {
  const TSVariable& v = BoundSlot(ip->A, ip->Offset + 3);
  ProgramCounter = ip->Next;
  if (TQzVariant* d = PushSlot()) CopySlotToPlain(v, *d);
  if (ScriptErrorFlag) return;
  FAST_NEXT();
}
PopV: {
  if (!PopIntoSlot(BoundSlot(ip->A, ip->Offset + 3), ip->Next)) return;
  FAST_NEXT();
}
PushVA:
  ProgramCounter = ip->Next;
  if (TQzVariant* d = PushSlot()) CopyPlainToPlain(FastConstants[size_t(ip->Imm)], *d);
  if (ScriptErrorFlag) return;
  FAST_NEXT();
Inc:
Dec: {
  TSVariable& v = BoundSlot(ip->A, ip->Offset + 3);
  const uint32_t amount = static_cast<uint32_t>(ip->Imm);
  const bool inc = ip->Type != 0;
  if (IsPlainSlot(v) && v.Own.Kind == kVarInteger) {
    const uint32_t x = static_cast<uint32_t>(v.Own.IntValue);
    v.Own.IntValue = static_cast<int32_t>(inc ? x + amount : x - amount);
    FAST_NEXT();
  }
  const uint32_t x = static_cast<uint32_t>(SlotInteger(v));
  const int32_t r = static_cast<int32_t>(inc ? x + amount : x - amount);
  if (IsPlainSlot(v)) PlainSetInteger(v.Own, r);
  else v.Value->SetInteger(r);
  budget -= TakeExtraSteps();  // a text read as a number
  FAST_NEXT();
}
Sme: {
  const TSVariable& a = BoundSlot(ip->A, ip->Offset + 3);
  const TSVariable& b = BoundSlot(ip->B, ip->Offset + 5);
  int32_t x, y;
  if (!OwnIntegers(a, b, x, y)) [[unlikely]] budget -= TakeExtraSteps();
  PlainSetInteger(Accumulator, x <= y ? 1 : 0);
  FAST_NEXT();
}
PushPointer: {
  const TSVariable& v = BoundSlot(ip->A, ip->Offset + 3);
  ProgramCounter = ip->Next;
  PushPointer(v);
  if (ScriptErrorFlag) return;
  FAST_NEXT();
}
CountLoop:
Loop: {
  // The SME, the IF and, while the SME holds, the JUMP after the INC or DEC.
  FAST_RUN(kFCountLoop);
  TSVariable& v = BoundSlot(ip->A, ip->Offset + 3);
  if (!IsPlainSlot(v) || v.Own.Kind != kVarInteger) FAST_ALONE();
  const uint32_t amount = static_cast<uint32_t>(ip->Imm), x = static_cast<uint32_t>(v.Own.IntValue);
  v.Own.IntValue = static_cast<int32_t>(ip->Type != 0 ? x + amount : x - amount);
  const TSVariable& a = BoundSlot(ip->B, ip->Offset + 10);
  const TSVariable& b = BoundSlot(ip->C, ip->Offset + 12);
  int32_t left, right;
  const bool own = OwnIntegers(a, b, left, right);
  const bool holds = left <= right;
  PlainSetInteger(Accumulator, holds ? 1 : 0);
  if (!own && ExtraSteps != 0) [[unlikely]] {
    // The SME read a text as a number: the IF after it goes alone, while the budget holds it.
    budget -= 1 + TakeExtraSteps();
    ip = FastInstruction(ip->Offset + 12);
    FAST_DISPATCH();
  }
  if (!holds) {
    budget -= RunExtraSteps(kFCountLoop) - 1;  // the IF skips the JUMP
    FAST_GO(ip->Exit, ExitIns, ExitCost);
  }
  FAST_TAKEN(kFCountLoop);
  if (ip->Loop != nullptr) {
    // The passes of a Loop, from its JUMP back.
    TFastIns* at = ip;
    // The budget goes to the loop as a copy, so that its address is never taken and it can stay
    // in a register through the dispatch.
    int64_t left = budget;
    const TLoopEnd end = RunCountingLoop(*ip->Loop, left, at);
    budget = left;
    switch (end) {
      case TLoopEnd::Ended:
        budget -= RunExtraSteps(kFCountLoop) - 1;  // the IF skips the JUMP
        FAST_GO(ip->Exit, ExitIns, ExitCost);
      case TLoopEnd::Left:
        ip = at;
        goto* ip->Handler;
      case TLoopEnd::Refused:
        ip->Loop = nullptr;
        ip->Op = kFCountLoop;
        ip->Handler = kHandlers[kFCountLoop];
        break;
      case TLoopEnd::Stopped: break;
    }
  } else if (!ip->LoopTried) {
    bool retry = false;
    if (TLoopPlan* plan = PlanCountingLoop(*ip, retry)) {
      ip->Loop = plan;
      ip->Op = kFLoop;
      ip->Handler = kHandlers[kFLoop];
    }
    ip->LoopTried = !retry;
  }
  FAST_GO(ip->Target, TargetIns, TargetCost);
}
// The pairs of instructions taken in one step, each else its first instruction alone.
SetPopV: {
  FAST_RUN(kFSetPopV);
  TSVariable& v = DeclareLikelyInteger(ip->B, ip->Type, ip->Offset + 5);
  if (ExtraSteps != 0) [[unlikely]] {
    // The SET's search charged steps: the POPV goes alone, while the budget holds it.
    budget -= TakeExtraSteps();
    ip = FastInstruction(ip->Next);
    FAST_DISPATCH();
  }
  FAST_TAKEN(kFSetPopV);
  // An integer slot (type code 1) takes an integer from the stack as it is.
  if (StackDepth > 0 && ip->Type == 1 && ValueStack[StackDepth].Kind == kVarInteger) [[likely]] {
    v.Own.IntValue = ValueStack[StackDepth--].IntValue;
    FAST_GO(ip->Exit, ExitIns, ExitCost);
  }
  if (!PopIntoSlot(v, ip->Exit)) return;
  FAST_GO(ip->Exit, ExitIns, ExitCost);
}
UnsetRet: {
  FAST_RUN_STEPS();
  UnsetNames(*ip, ip->C);
  budget -= ip->Steps;
  after = ip->Exit;
  goto Return;
}
PushPopV: {
  // The value pushed is the one popped: the accumulator goes to the variable, the stack stays.
  auto* v = static_cast<TSVariable*>(VarLinks[ip->A].Current);
  FAST_RUN(kFPushPopV);
  if (v == nullptr || StackDepth >= kScriptStackLimit) FAST_ALONE();
  if (!StoreIntoSlotAt(Accumulator, *v, ip->Exit)) return;
  FAST_TAKEN(kFPushPopV);
  FAST_GO(ip->Exit, ExitIns, ExitCost);
}
PushPopVCalcUnset: {
  // Where the PushPopV would not run whole, what runs in its place.
  static_assert(RunExtraSteps(kFPushPopVCalcUnset) == RunExtraSteps(kFPushPopV));
  auto* v = static_cast<TSVariable*>(VarLinks[ip->A].Current);
  if (budget < RunExtraSteps(kFPushPopV) || v == nullptr || StackDepth >= kScriptStackLimit) [[unlikely]]
    goto* kHandlers[kFastOps[kFPushPopV].Alone];
  if (!StoreIntoSlotAt(Accumulator, *v, ip->Exit)) return;
  // The CalcUnset it lands on (once reached), when the budget holds the steps on the way.
  const TFastIns* t = ip->ExitIns;
  if (t != nullptr && t->Op == kFCalcUnset &&
      budget >= RunExtraSteps(kFPushPopVCalcUnset) + int64_t(ip->ExitCost) + t->Steps) [[likely]] {
    budget -= RunExtraSteps(kFPushPopVCalcUnset) + int64_t(ip->ExitCost) + t->Steps;
    ip = ip->ExitIns;
    const TDecodedCalc& c = *ip->Calc;
    if (!RunPlainCalc<true>(c) && !GeneralCalcInRun(c)) {
      budget += ip->Steps;  // as on entering the CalcUnset's handler
      goto CalcStopped;
    }
    UnsetNames(*ip, ip->A);
    FAST_GO(ip->Exit, ExitIns, ExitCost);
  }
  FAST_TAKEN(kFPushPopVCalcUnset);
  FAST_GO(ip->Exit, ExitIns, ExitCost);
}
PushVPop: {
  FAST_RUN(kFPushVPop);
  if (StackDepth >= kScriptStackLimit) FAST_ALONE();
  TQzVariant& d = ValueStack[StackDepth + 1];
  const TSVariable& v = BoundSlot(ip->A, ip->Offset + 3);
  if (IsPlainSlot(v) && v.Own.Kind == kVarInteger) [[likely]] {
    PlainSetInteger(d, v.Own.IntValue);
    PlainSetInteger(Accumulator, v.Own.IntValue);
    FAST_TAKEN(kFPushVPop);
    FAST_GO(ip->Exit, ExitIns, ExitCost);
  }
  CopySlotToPlain(v, d);
  if (ScriptErrorFlag) {
    ++StackDepth;
    ProgramCounter = ip->Next;
    return;
  }
  CopyPlainToPlain(d, Accumulator);
  FAST_TAKEN(kFPushVPop);
  FAST_GO(ip->Exit, ExitIns, ExitCost);
}
PopBuffc:
  FAST_RUN(kFPopBuffc);
  ProgramCounter = ip->Next;
  if (!PopToAccumulator()) return;
  TempCount = 0;
  FAST_TAKEN(kFPopBuffc);
  FAST_GO(ip->Exit, ExitIns, ExitCost);
CalcBuffcTest: {
  FAST_CALC_RUN(kFCalcBuffcTest);
  int32_t r;
  if (!CalcTested(*ip->Calc, r, budget)) goto CalcStopped;
  TempCount = 0;
  FAST_CALC_TAKEN(kFCalcBuffcTest);
  FAST_TEST(r);
}
CalcPushBuffcTest: {
  FAST_CALC_RUN(kFCalcPushBuffcTest);
  int32_t r;
  if (!CalcTested(*ip->Calc, r, budget)) goto CalcStopped;
  if (!PushResult(ip->Calc->End + 1)) return;
  TempCount = 0;
  FAST_CALC_TAKEN(kFCalcPushBuffcTest);
  FAST_TEST(r);
}
CalcPushBuffcTestPop: {
  static_assert(RunExtraSteps(kFCalcPushBuffcTestPop) == RunExtraSteps(kFCalcPushBuffcTest));
  FAST_CALC_RUN(kFCalcPushBuffcTestPop);
  int32_t r;
  if (!CalcTested(*ip->Calc, r, budget)) goto CalcStopped;
  // Where it skips to the PopBuffcTest (once that has been reached): the integer pushed would be
  // popped at once, so it stays in the accumulator, and that test follows, while the budget holds
  // the steps on the way.
  const TFastIns* t = ip->TargetIns;
  if (r == ip->Type && t != nullptr && t->Op == kFPopBuffcTest && Accumulator.Kind == kVarInteger &&
      StackDepth < kScriptStackLimit &&
      budget >= RunExtraSteps(kFCalcPushBuffcTest) + ip->CalcExtra + int64_t(ip->TargetCost) +
                    RunExtraSteps(kFPopBuffcTest)) {
    TempCount = 0;
    budget -= RunExtraSteps(kFCalcPushBuffcTest) + ip->CalcExtra + int64_t(ip->TargetCost) +
              RunExtraSteps(kFPopBuffcTest);
    ip = ip->TargetIns;
    FAST_TEST(r);
  }
  if (!PushResult(ip->Calc->End + 1)) return;
  TempCount = 0;
  FAST_CALC_TAKEN(kFCalcPushBuffcTestPop);
  FAST_TEST(r);
}
PopBuffcTest:
  FAST_RUN(kFPopBuffcTest);
  if (StackDepth > 0 && ValueStack[StackDepth].Kind == kVarInteger) [[likely]] {
    const int32_t r = ValueStack[StackDepth--].IntValue;
    PlainSetInteger(Accumulator, r);
    TempCount = 0;
    FAST_TAKEN(kFPopBuffcTest);
    FAST_TEST(r);
  }
  ProgramCounter = ip->Next;
  if (!PopToAccumulator()) return;
  TempCount = 0;
  FAST_TAKEN(kFPopBuffcTest);
  FAST_TEST(ChargedInteger(Accumulator, budget));
// The runs ending in CALL, and their forms that also take the SetPopV of an integer that starts
// the procedure called (made at run time, see below), each else its CALC alone.
CalcBuffcPushCall:
  FAST_CALC_RUN(kFCalcBuffcPushCall);
  FAST_CALC_CHECK(CalcAndPushArgument<false>(*ip));
  goto CallAfterRun;
CalcPushBuffcCall:
  FAST_CALC_RUN(kFCalcPushBuffcCall);
  FAST_CALC_CHECK(CalcAndPushArgument<true>(*ip));
CallAfterRun: {
  // The CALL at Target; one that would report an error runs alone.
  static_assert(RunExtraSteps(kFCalcBuffcPushCall) == RunExtraSteps(kFCalcPushBuffcCall));
  auto* p = static_cast<TSProcedure*>(ProcLinks[ip->A].Current);
  if (p == nullptr || OpenCalls >= kScriptMaxCallDepth) [[unlikely]] {
    budget -= RunExtraSteps(kFCalcBuffcPushCall) - 1 + ip->CalcExtra;
    ip = FastInstruction(ip->Target);
    FAST_DISPATCH();
  }
  FAST_CALC_TAKEN(kFCalcBuffcPushCall);
  TFastIns& run = *ip;
  ip = OpenCall(run, *p);
  // A procedure that starts by taking an integer argument: the run takes it from now on, in its
  // form with that SetPopV.
  if (ip->Op == kFSetPopV && ip->Type == 1 && (run.Op == kFCalcBuffcPushCall || run.Op == kFCalcPushBuffcCall))
      [[unlikely]] {
    run.Op = run.Op == kFCalcBuffcPushCall ? kFCalcBuffcPushCallSetPopV : kFCalcPushBuffcCallSetPopV;
    run.Handler = kHandlers[run.Op];
  }
  FAST_DISPATCH();
}
CalcBuffcPushCallSetPopV:
  FAST_CALC_RUN(kFCalcBuffcPushCallSetPopV);
  if (!CalcBeforeBuffc(*ip->Calc)) goto CalcStopped;
  TempCount = 0;
  goto CallSetPopV;
CalcPushBuffcCallSetPopV:
  FAST_CALC_RUN(kFCalcPushBuffcCallSetPopV);
  if (!CalcBeforeBuffc(*ip->Calc)) goto CalcStopped;
CallSetPopV: {
  static_assert(RunExtraSteps(kFCalcBuffcPushCallSetPopV) == RunExtraSteps(kFCalcPushBuffcCallSetPopV));
  static_assert(RunExtraSteps(kFCalcBuffcPushCallSetPopV) ==
                RunExtraSteps(kFCalcBuffcPushCall) + kFastOps[kFSetPopV].Cost);
  // The SET's slot takes the integer result at once, when nothing on the way can fail: the
  // integer's push, the call and taking the free slot. The pushed value would be popped at once,
  // so it is not written. Anything else (the procedure not defined, too many calls, another start,
  // a result that is not an integer, a full stack or pool) as the run alone, from its push on.
  auto* p = static_cast<TSProcedure*>(ProcLinks[ip->A].Current);
  const auto* entry = p != nullptr ? static_cast<const TFastIns*>(p->EntryCode) : nullptr;
  const int32_t free = FreeSlotHint;
  if (entry == nullptr || entry->Op != kFSetPopV || entry->Type != 1 || OpenCalls >= kScriptMaxCallDepth ||
      Accumulator.Kind != kVarInteger || StackDepth >= kScriptStackLimit || free >= kScriptPoolSize ||
      VariableSlots[free].InUse) [[unlikely]] {
    if (ip->Op == kFCalcBuffcPushCallSetPopV) {
      if (!PushResult(ip->Target)) return;
    } else {
      if (!PushResult(ip->Calc->End + 1)) return;
      TempCount = 0;
    }
    goto CallAfterRun;
  }
  TempCount = 0;
  FAST_CALC_TAKEN(kFCalcBuffcPushCallSetPopV);
  const int32_t argument = Accumulator.IntValue;
  ip = OpenCall(*ip, *p);
  // The slot at the hint, found free above, is the lowest free one (no free slot lies below the
  // hint), the one AllocateSlot would take; opening the call changed no slot.
  TSVariable& s = TakeSlot(free);
  DeclareInSlot(s, ip->B, 1);
  s.Own.IntValue = argument;
  FAST_GO(ip->Exit, ExitIns, ExitCost);
}
SetSet: {
  FAST_RUN_STEPS();
  const auto declare = [ip](int32_t k, TSVariable& s) {
    if (k == 0) DeclareInSlot(s, ip->B, ip->Type);
    else DeclareInSlot(s, ip->C, static_cast<uint8_t>(ip->Imm));
  };
  if (!TakeSlotRun(2, declare)) [[unlikely]] FAST_ALONE();  // a pool with holes: one by one
  budget -= ip->Steps;
  FAST_GO(ip->Exit, ExitIns, ExitCost);
}
StoreBuffc:
  FAST_RUN(kFStoreBuffc);
  if (!StoreIntoSlotAt(Accumulator, BoundSlot(ip->A, ip->Offset + 4), ip->Next)) return;
  TempCount = 0;
  FAST_TAKEN(kFStoreBuffc);
  FAST_GO(ip->Exit, ExitIns, ExitCost);
StoreBuffcRet: {
  FAST_RUN(kFStoreBuffcRet);
  if (!StoreIntoSlotAt(Accumulator, BoundSlot(ip->A, ip->Offset + 4), ip->Next)) return;
  TempCount = 0;
  // The PushVPopRet it lands on (once reached), when the budget holds the steps on the way and
  // its fast case holds: an integer of its variable's own and room on the stack.
  const TFastIns* t = ip->ExitIns;
  if (t != nullptr && t->Op == kFPushVPopRet && StackDepth < kScriptStackLimit &&
      budget >= RunExtraSteps(kFStoreBuffcRet) + int64_t(ip->ExitCost) + t->Steps) [[likely]] {
    if (const auto* v = static_cast<const TSVariable*>(VarLinks[t->A].Current);
        v != nullptr && IsPlainSlot(*v) && v->Own.Kind == kVarInteger) [[likely]] {
      budget -= RunExtraSteps(kFStoreBuffcRet) + int64_t(ip->ExitCost) + t->Steps;
      PlainSetInteger(ValueStack[StackDepth + 1], v->Own.IntValue);
      PlainSetInteger(Accumulator, v->Own.IntValue);
      UnsetNames(*t, t->C);
      after = t->Exit;
      goto Return;
    }
  }
  FAST_TAKEN(kFStoreBuffcRet);
  FAST_GO(ip->Exit, ExitIns, ExitCost);
}
MovdBuffc:
  FAST_RUN(kFMovdBuffc);
  if (!MoveBetweenSlots(*ip) && ExtraSteps != 0) [[unlikely]] goto MovdCharged;
  TempCount = 0;
  FAST_TAKEN(kFMovdBuffc);
  FAST_GO(ip->Exit, ExitIns, ExitCost);
MovdBuffcPopTest: {
  FAST_RUN(kFMovdBuffcPopTest);
  if (!MoveBetweenSlots(*ip) && ExtraSteps != 0) [[unlikely]] goto MovdCharged;
  TempCount = 0;
  // The PopBuffcTest it lands on (once reached) with an integer to pop, when the budget holds
  // the steps on the way.
  const TFastIns* t = ip->ExitIns;
  if (t != nullptr && t->Op == kFPopBuffcTest && StackDepth > 0 && ValueStack[StackDepth].Kind == kVarInteger &&
      budget >= RunExtraSteps(kFMovdBuffcPopTest) + int64_t(ip->ExitCost) + RunExtraSteps(kFPopBuffcTest)) [[likely]] {
    budget -= RunExtraSteps(kFMovdBuffcPopTest) + int64_t(ip->ExitCost) + RunExtraSteps(kFPopBuffcTest);
    const int32_t r = ValueStack[StackDepth--].IntValue;
    PlainSetInteger(Accumulator, r);
    ip = ip->ExitIns;
    FAST_TEST(r);
  }
  FAST_TAKEN(kFMovdBuffcPopTest);
  FAST_GO(ip->Exit, ExitIns, ExitCost);
}
MovdCharged:
  // The MOVD of a run set a text into a host number: the BUFFC after it goes alone, while the
  // budget holds it.
  budget -= TakeExtraSteps();
  ip = FastInstruction(ip->Next);
  FAST_DISPATCH();
CalcUnset: {
  FAST_RUN_STEPS();
  const TDecodedCalc& c = *ip->Calc;
  if (!RunPlainCalc<true>(c) && !GeneralCalcInRun(c)) goto CalcStopped;
  UnsetNames(*ip, ip->A);
  budget -= ip->Steps;
  FAST_GO(ip->Exit, ExitIns, ExitCost);
}
PushVPopRet: {
  // An integer of a variable's own as the result; else the instructions one by one.
  FAST_RUN_STEPS();
  if (StackDepth >= kScriptStackLimit) FAST_ALONE();
  const TSVariable& v = BoundSlot(ip->A, ip->Offset + 3);
  if (!IsPlainSlot(v) || v.Own.Kind != kVarInteger) FAST_ALONE();
  PlainSetInteger(ValueStack[StackDepth + 1], v.Own.IntValue);
  PlainSetInteger(Accumulator, v.Own.IntValue);
  UnsetNames(*ip, ip->C);
  budget -= ip->Steps;
  after = ip->Exit;
  goto Return;
}
BuffcCalc: {
  // The CALC ends the run: its steps beyond the first are charged after it, as for a CALC alone.
  FAST_RUN(kFBuffcCalc);
  TempCount = 0;
  const TDecodedCalc& c = *ip->Calc;
  if (!RunPlainCalc<true>(c)) {
    RunCalcGenerally(c);
    budget -= TakeExtraSteps();
  }
  FAST_TAKEN(kFBuffcCalc);
  budget -= ip->CalcExtra;
  FAST_GO(ip->Exit, ExitIns, ExitCost);
}
Quit:
  ProgramCounter = ip->Next;
  QuitFlag = true;
  return;
#undef FAST_RUN
#undef FAST_ALONE
#undef FAST_TAKEN
#undef FAST_CALC_RUN
#undef FAST_CALC_TAKEN
#undef FAST_CALC_CHECK
#undef FAST_RUN_STEPS
#undef FAST_TEST
#undef FAST_GO
#undef FAST_NEXT
#undef FAST_DISPATCH
}

}  // namespace vm
