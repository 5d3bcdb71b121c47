// The reference path: one instruction read from the code at ProgramCounter and executed, every
// operand checked as it is read. Decoded runs are held to it (same results, errors and error
// positions), and it runs what the decoder leaves to it: instructions whose operands run past
// the code or fail while read, and every run begun while an earlier error is still flagged.
#include "script/calcevaluator.h"
#include "script/procedures.h"

namespace vm {

namespace {

// The constant of a MOV or PUSHVA of the type code, read from the code: an integer, a float, a
// text, or (type code 4 and any other) none, which reads as the integer 0.
TQzVariant ReadConstant(uint8_t TypeCode) {
  TQzVariant c;
  if (TypeCode == 1) c.SetInteger(static_cast<int32_t>(ReadU32()));
  else if (TypeCode == 2) c.SetFloat(ReadSingle());
  else if (TypeCode == 3) c.SetString(ReadShortString());
  return c;
}

// PUSHVA: the constant of the type code; type code 4 pushes the record 0.
TQzVariant PushedConstant(uint8_t TypeCode) {
  TQzVariant v = ReadConstant(TypeCode);
  if (TypeCode == 4) v.SetRecord(0);
  return v;
}

// CALC: the CALC as read once while decoded runs are on, else read from the code as it runs;
// its steps beyond the first (one per operation, those of its float remainders' passes and of its
// texts) to ExtraSteps.
void ExecuteCalc() {
  if (DecodedRuns) {
    if (const TDecodedCalc* c = DecodedCalcAt(ProgramCounter)) {
      RunDecodedCalc(*c);
      return;
    }
  }
  try {
    const int32_t n = ReadU8();
    for (int32_t i = 0; i < n; ++i) {
      TQzVariant& w = WorkingValues[i];
      w.Kind = kVarInteger;
      w.IntValue = 0;
      switch (OperandCodeMap[ReadU8()]) {
        case kOperandVariable: CopyToPlain(ValueOf(ReadU16()), w); break;
        case kOperandTemporary: {
          const uint16_t k = ReadU16();
          if (k == 0 || k > TempCount) Fault("I-018 : ERROR : Invalid temporary number (" + Num(k) + ")");
          CopyToPlain(Temporaries[k], w);
          break;
        }
        case kOperandFloat:
          w.FloatValue = ReadSingle();
          w.Kind = kVarFloat;
          break;
        case kOperandString: w.SetString(ReadShortString()); break;
        case kOperandRecord:
          w.IntValue = static_cast<int32_t>(ReadU32());
          w.Kind = kVarRecord;
          break;
        default: w.IntValue = static_cast<int32_t>(ReadU32()); break;  // an integer, as set above
      }
      ChargeLoadedOperand(w);
      if (ScriptErrorFlag) throw CalcAbort{};
    }
    if (n == 0) {
      WorkingValues[0].Kind = kVarInteger;
      WorkingValues[0].IntValue = 0;
    }
    int32_t last = 0;
    int64_t operations = 0;
    for (;; ++operations) {
      const uint8_t a = ReadU8();
      if (a == 255) break;
      const uint8_t b = ReadU8(), op = ReadU8(), d = ReadU8(), e = ReadU8();
      if (ScriptErrorFlag) throw CalcAbort{};
      if (a >= n || b >= n || d >= n || e >= n) Fault("I-018 : ERROR : Invalid working value number");
      if (!CalcOperate(OperatorMap[op], WorkingValues[a], WorkingValues[b], WorkingValues[d])) throw CalcAbort{};
      if (e != d) CopyToPlain(WorkingValues[d], WorkingValues[e]);
      last = d;
    }
    CopyToPlain(WorkingValues[last], Accumulator);
    if (TempCount >= kScriptPoolSize) Fault("I-020 : ERROR : Capacity exceeded (temporaries)");
    ++TempCount;
    CopyToPlain(Accumulator, Temporaries[TempCount]);
    ExtraSteps += CalcSteps(operations, n) - 1;
  } catch (const RunFault&) {
    throw CalcAbort{};
  }
}

// IF and IFNT: skip the next instruction.
void SkipNext() {
  const uint8_t next = ReadU8();
  switch (OpcodeMap[next]) {
    case kMnCall:
    case kMnCallExt: ProgramCounter += 2; break;
    case kMnJump: ProgramCounter += 4; break;
    case kMnBlock: ProgramCounter = JumpTarget(ReadU32()); break;
    default: ScriptError("I-008 : ERROR : Only calls/blocks/jumps allowed after IF/IFNOT!"); break;
  }
}

// SET and UNSET, their names beyond the first to ExtraSteps.
void ExecuteSet() {
  const uint8_t count = ReadU8();
  const uint8_t type = ReadU8();
  for (int32_t i = 0; i < count; ++i) {
    const uint16_t name = ReadU16();
    if (name == 0 || name > VarLinkCount) Fault("I-018 : ERROR : Invalid variable number (" + Num(name) + ")");
    DeclareVariable(name, type, ProgramCounter);
  }
  ExtraSteps += NameSteps(count) - 1;
}

void ExecuteUnset() {
  const uint8_t count = ReadU8();
  for (int32_t i = 0; i < count; ++i) {
    const uint16_t name = ReadU16();
    if (name == 0) continue;
    if (name > VarLinkCount) Fault("I-018 : ERROR : Invalid variable number (" + Num(name) + ")");
    UnsetVariable(name);
  }
  ExtraSteps += NameSteps(count) - 1;
}

}  // namespace

// One instruction read from the code at ProgramCounter, which it leaves after the instruction.
void StepBytes() {
  const uint8_t opcode = CodeBuffer[ProgramCounter++];
  {
    switch (OpcodeMap[opcode]) {
      case kMnMov: {
        TQzVariant& v = ValueOf(ReadU16());
        const uint8_t type = ReadU8();
        MoveConstant(v, type, ReadConstant(type));
        break;
      }
      case kMnCall: CallProcedure(); break;
      case kMnSet: ExecuteSet(); break;
      case kMnJump: ProgramCounter = JumpTarget(ReadU32()); break;
      case kMnRet: ReturnFromProcedure(); break;
      case kMnProc: DefineProcedure(); break;
      case kMnPush: PushPlain(Accumulator); break;
      case kMnPop: PopToAccumulator(); break;
      case kMnCalc: ExecuteCalc(); break;
      case kMnBuffc: TempCount = 0; break;
      case kMnUnset: ExecuteUnset(); break;
      case kMnMovr: {
        const uint8_t direction = ReadU8();
        TSVariable& v = VariableOf(ReadU16());
        if (direction != 0) CopySlotToPlain(v, Accumulator);
        else StoreIntoSlot(Accumulator, v);
        break;
      }
      case kMnMovd: {
        TQzVariant& src = ValueOf(ReadU16());
        TQzVariant& dst = ValueOf(ReadU16());
        AssignVariant(src, dst);
        break;
      }
      case kMnCallExt:
        CallHostRoutine();
        ExtraSteps += kScriptHostCallSteps - 1;
        break;
      case kMnIf:
        if (PlainInteger(Accumulator) == 0) SkipNext();
        break;
      case kMnIfnt:
        if (PlainInteger(Accumulator) == 1) SkipNext();
        break;
      case kMnPushV: {
        const TSVariable& v = VariableOf(ReadU16());
        if (TQzVariant* s = PushSlot()) CopySlotToPlain(v, *s);
        break;
      }
      case kMnPopV: {
        TSVariable& v = VariableOf(ReadU16());
        if (StackDepth <= 0) {
          ScriptError("I-009 : ERROR : Tryed to pop of empty stack");
          break;
        }
        StoreIntoSlot(ValueStack[StackDepth], v);
        --StackDepth;
        break;
      }
      case kMnPushVA: PushCopy(PushedConstant(ReadU8())); break;
      case kMnBlock: ReadU32(); break;
      case kMnInc:
      case kMnDec: {
        const bool inc = OpcodeMap[opcode] == kMnInc;
        TSVariable& v = VariableOf(ReadU16());
        const uint32_t amount = ReadU32();
        const uint32_t x = static_cast<uint32_t>(SlotInteger(v));
        const int32_t r = static_cast<int32_t>(inc ? x + amount : x - amount);
        if (IsPlainSlot(v)) PlainSetInteger(v.Own, r);
        else v.Value->SetInteger(r);
        break;
      }
      case kMnSme: {
        const TSVariable& a = VariableOf(ReadU16());
        const TSVariable& b = VariableOf(ReadU16());
        const int32_t x = SlotInteger(a);
        PlainSetInteger(Accumulator, x <= SlotInteger(b) ? 1 : 0);
        break;
      }
      case kMnPushPointer: PushPointer(VariableOf(ReadU16())); break;
      case kMnQuit: QuitFlag = true; break;
      default: break;  // XXX, DEFINE, LABEL, the unnamed byte, ENDBLOCK, NONE
    }
  }
}

}  // namespace vm
