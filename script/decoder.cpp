// The decoder: reads each instruction of the image linked last once, where a run first reaches
// it, into its row of the instruction table (instructions.h): single instructions with their
// operands resolved, and the runs the compiler writes together with what they need.
#include <deque>
#include <initializer_list>

#include "script/calcevaluator.h"
#include "script/instructions.h"
#include "script/loops.h"

namespace vm {

std::deque<TFastIns> FastCode;  // stays where it is while it grows
const void* const* FastHandlers = nullptr;
std::vector<TFastIns*> FastAt;
std::vector<TQzVariant> FastConstants;
std::vector<uint16_t> FastNames;

void ResetFastCode() {
  FastCode.clear();
  FastAt.assign(size_t(CodeSize) + 16, nullptr);
  FastConstants.clear();
  FastNames.clear();
  ResetLoopPlans();
}

namespace {

// Where skipping the instruction at At lands, for an IF or IFNT before it; false for an
// instruction that may not follow them or a BLOCK that cannot be read.
bool SkipLanding(int32_t At, int32_t& Target) {
  if (At >= CodeSize) return false;
  const uint8_t next = OpcodeMap[CodeBuffer[At]];
  if (next == kMnCall || next == kMnCallExt) Target = At + 3;
  else if (next == kMnJump) Target = At + 5;
  else if (next == kMnBlock && CodeSize - (At + 1) >= 4 && LoadU32(CodeBuffer + At + 1) >= 4 &&
           LoadU32(CodeBuffer + At + 1) <= static_cast<uint32_t>(CodeSize))
    Target = static_cast<int32_t>(LoadU32(CodeBuffer + At + 1));
  else return false;
  return true;
}

// Turns the run I, which ends before At, into its form with the IF or IFNT at At, when there is
// one that can be decoded.
void TakeTest(TFastIns& I, int32_t At, uint8_t Op) {
  if (At >= CodeSize) return;
  const uint8_t m = OpcodeMap[CodeBuffer[At]];
  if ((m != kMnIf && m != kMnIfnt) || !SkipLanding(At + 1, I.Target)) return;
  I.Type = m == kMnIfnt ? 1 : 0;
  I.Exit = At + 1;
  I.Op = Op;
}

// Turns the run I, which ends before At, into its form with the CALL at At, when there is one
// whose procedure number is in the image's list.
void TakeCall(TFastIns& I, int32_t At, uint8_t Op) {
  if (CodeSize - At < 3 || OpcodeMap[CodeBuffer[At]] != kMnCall) return;
  const uint16_t n = static_cast<uint16_t>(CodeBuffer[At + 1] | (CodeBuffer[At + 2] << 8));
  if (n < 1 || n > ProcLinkCount) return;
  I.A = n;
  I.Target = At;
  I.Exit = At + 3;
  I.Op = Op;
}

// The first offset from At on that holds no instruction that does nothing (XXX, DEFINE, LABEL,
// the unnamed byte, ENDBLOCK, NONE, BLOCK), each passed adding a step to Steps.
int32_t PassNops(int32_t At, int32_t& Steps) {
  while (At < CodeSize) {
    const uint8_t m = OpcodeMap[CodeBuffer[At]];
    if (m == kMnBlock && CodeSize - At >= 5) At += 5;
    else if (m == kMnXxx || m == kMnDefine || m == kMnLabel || m == kMnEmpty || m == kMnEndBlock || m == kMnNone) ++At;
    else break;
    ++Steps;
  }
  return At;
}

// The names of the UNSET at At appended to FastNames, their number added to Count: the offset
// after them, or -1 (nothing appended) when At holds no UNSET whose names all read.
int32_t ReadUnset(int32_t At, uint16_t& Count) {
  if (At >= CodeSize || OpcodeMap[CodeBuffer[At]] != kMnUnset || CodeSize - At < 2) return -1;
  const int32_t n = CodeBuffer[At + 1];
  if (CodeSize - (At + 2) < 2 * n) return -1;
  for (int32_t k = 0; k < n; ++k)
    if (static_cast<uint16_t>(CodeBuffer[At + 2 + 2 * k] | (CodeBuffer[At + 3 + 2 * k] << 8)) > VarLinkCount) return -1;
  for (int32_t k = 0; k < n; ++k)
    FastNames.push_back(static_cast<uint16_t>(CodeBuffer[At + 2 + 2 * k] | (CodeBuffer[At + 3 + 2 * k] << 8)));
  Count = static_cast<uint16_t>(Count + n);
  return At + 2 + 2 * n;
}

// From At, after the names of an UNSET: RET, or an UNSET and RET, with instructions that do
// nothing between. The second UNSET's names go to FastNames and Count; Steps gains the steps
// before the RET (the nops' and the second UNSET's). The offset after the RET, or -1.
int32_t ReadToRet(int32_t At, uint16_t& Count, int32_t& Steps) {
  int32_t steps = 0;
  int32_t at = PassNops(At, steps);
  uint16_t count = Count;
  const size_t names = FastNames.size();
  if (const int32_t after = ReadUnset(at, count); after >= 0) {
    steps += static_cast<int32_t>(NameSteps(count - Count));
    at = PassNops(after, steps);
  }
  if (at >= CodeSize || OpcodeMap[CodeBuffer[at]] != kMnRet || CodeSize - at < 11) {
    FastNames.resize(names);
    return -1;
  }
  Count = count;
  Steps += steps;
  return at + 11;
}

// Turns the run I, which ends before At, into its form Op with the UNSET and RET of UnsetRet
// after it (instructions that do nothing between), when they can be decoded: their names go to
// FastNames from I.Imm on, C of them, and Steps counts the run's steps after its first.
void TakeReturn(TFastIns& I, int32_t At, uint8_t Op) {
  int32_t steps = 0;
  const size_t first = FastNames.size();
  uint16_t count = 0;
  const int32_t after = ReadUnset(PassNops(At, steps), count);
  if (after < 0) return;
  steps += static_cast<int32_t>(NameSteps(count)) - 1;
  const int32_t exit = ReadToRet(after, count, steps);
  if (exit < 0) {
    FastNames.resize(first);
    return;
  }
  I.Imm = static_cast<int32_t>(first);
  I.C = count;
  I.Steps = RunExtraSteps(static_cast<TFastOp>(Op)) + steps + I.CalcExtra;
  I.Exit = exit;
  I.Op = Op;
}

// Whether the code from At on, past instructions that do nothing, starts with the opcodes
// Mnemonics (read, not decoded: the run that lands there checks the row it finds when it runs).
bool LandsOn(int32_t At, std::initializer_list<uint8_t> Mnemonics) {
  int32_t steps = 0;
  At = PassNops(At, steps);
  for (const uint8_t m : Mnemonics) {
    if (At >= CodeSize || OpcodeMap[CodeBuffer[At]] != m) return false;
    At += m == kMnPushV ? 3 : 1;
  }
  return true;
}

// Whether the code from At on, past instructions that do nothing, holds a CALC and, past
// nothing-doing instructions again, an UNSET.
bool LandsOnCalcUnset(int32_t At) {
  int32_t steps = 0;
  At = PassNops(At, steps);
  TDecodedCalc c;
  return At < CodeSize && OpcodeMap[CodeBuffer[At]] == kMnCalc && DecodeCalc(At + 1, c) && LandsOn(c.End, {kMnUnset});
}

// Reads the instruction at At (inside the code) as far as it can be decoded.
void DecodeFast(int32_t At, TFastIns& I) {
  I.Offset = At;
  TCodeReader code{At + 1};
  int32_t& pc = code.Pc;
  const auto fits = [&code](int32_t n) { return code.Fits(n); };
  const auto u16 = [&code] { return code.U16(); };
  const auto u32 = [&code] { return code.U32(); };
  const auto variable = [](uint16_t n) { return n >= 1 && n <= VarLinkCount; };
  const auto target = [](uint32_t t) { return t >= 4 && t <= static_cast<uint32_t>(CodeSize); };
  // The constant of a MOV or PUSHVA, or false when it runs past the code.
  const auto constant = [&](uint8_t type, TQzVariant& c) {
    if (type == 1 || type == 2) {
      if (!fits(4)) return false;
      const uint32_t bits = u32();
      if (type == 1) c.SetInteger(static_cast<int32_t>(bits));
      else {
        float f;
        std::memcpy(&f, &bits, 4);
        c.SetFloat(f);
      }
    } else if (type == 3) {
      if (!fits(1)) return false;
      const uint8_t n = CodeBuffer[pc++];
      if (!fits(n)) return false;
      c.SetString(std::string(reinterpret_cast<const char*>(CodeBuffer + pc), n));
      pc += n;
    }
    return true;
  };
  const auto names = [&](int32_t count, bool allowZero) {
    if (!fits(2 * count)) return false;
    I.Imm = static_cast<int32_t>(FastNames.size());
    I.A = static_cast<uint16_t>(count);
    for (int32_t k = 0; k < count; ++k) {
      const uint16_t n = u16();
      if (!(variable(n) || (allowZero && n == 0))) return false;
      FastNames.push_back(n);
    }
    return true;
  };
  uint8_t op = kFBytes;
  switch (OpcodeMap[CodeBuffer[At]]) {
    case kMnMov: {
      if (!fits(3)) break;
      I.A = u16();
      I.Type = CodeBuffer[pc++];
      TQzVariant c;
      if (!variable(I.A) || !constant(I.Type, c)) break;
      I.Imm = c.IntValue;
      if (I.Type == 1) op = kFMovInt;
      else {
        I.Imm = static_cast<int32_t>(FastConstants.size());
        FastConstants.push_back(std::move(c));
        op = kFMov;
      }
      break;
    }
    case kMnCall:
      if (!fits(2)) break;
      I.A = u16();
      I.Exit = pc;
      if (I.A >= 1 && I.A <= ProcLinkCount) op = kFCall;
      break;
    case kMnSet:
      if (!fits(2)) break;
      I.Type = CodeBuffer[pc + 1];
      pc += 2;
      if (!names(CodeBuffer[pc - 2], false)) break;
      op = kFSet;
      if (I.A != 1) break;
      I.B = FastNames.back();
      op = kFSetOne;
      // POPV of its one name after it.
      if (fits(3) && OpcodeMap[CodeBuffer[pc]] == kMnPopV && (CodeBuffer[pc + 1] | (CodeBuffer[pc + 2] << 8)) == I.B) {
        I.Exit = pc + 3;
        op = kFSetPopV;
        break;
      }
      {
        // A SET of one name after it, with instructions that do nothing between.
        int32_t steps = 0;
        const int32_t at = PassNops(pc, steps);
        if (CodeSize - at >= 5 && OpcodeMap[CodeBuffer[at]] == kMnSet && CodeBuffer[at + 1] == 1) {
          const uint16_t second = static_cast<uint16_t>(CodeBuffer[at + 3] | (CodeBuffer[at + 4] << 8));
          if (variable(second)) {
            I.C = second;
            I.Imm = CodeBuffer[at + 2];
            I.Target = I.Exit = at + 5;
            I.Steps = RunExtraSteps(kFSetSet) + steps;
            op = kFSetSet;
          }
        }
      }
      break;
    case kMnUnset: {
      if (!fits(1)) break;
      ++pc;
      if (!names(CodeBuffer[pc - 1], true)) break;
      op = kFUnset;
      uint16_t count = I.A;
      int32_t steps = static_cast<int32_t>(NameSteps(I.A)) - 1;
      if (const int32_t exit = ReadToRet(pc, count, steps); exit >= 0) {
        I.C = count;
        I.Steps = RunExtraSteps(kFUnsetRet) + steps;
        I.Exit = exit;
        op = kFUnsetRet;
      }
      break;
    }
    case kMnJump:
      if (!fits(4)) break;
      I.Target = static_cast<int32_t>(u32());
      if (target(uint32_t(I.Target))) op = kFJump;
      break;
    case kMnRet:
      if (!fits(10)) break;
      pc += 10;
      op = kFRet;
      break;
    case kMnProc: {
      if (!fits(8)) break;
      const uint32_t end = u32();
      I.A = u16();
      const uint16_t params = u16();
      if (I.A < 1 || I.A > ProcLinkCount || !fits(int32_t(params) * 8) || !target(end)) break;
      pc += int32_t(params) * 8;
      I.Target = static_cast<int32_t>(end);
      op = kFProc;
      break;
    }
    case kMnPush:
      op = kFPush;
      if (fits(3) && OpcodeMap[CodeBuffer[pc]] == kMnPopV) {
        I.A = static_cast<uint16_t>(CodeBuffer[pc + 1] | (CodeBuffer[pc + 2] << 8));
        if (variable(I.A)) {
          I.Exit = pc + 3;
          // A call's result taken into a variable, and an expression of the results with their
          // variables freed after it.
          op = LandsOnCalcUnset(I.Exit) ? kFPushPopVCalcUnset : kFPushPopV;
        }
      }
      break;
    case kMnPop:
      op = kFPop;
      if (fits(1) && OpcodeMap[CodeBuffer[pc]] == kMnBuffc) {
        I.Exit = pc + 1;
        I.Op = kFPopBuffc;
        TakeTest(I, pc + 1, kFPopBuffcTest);
        op = I.Op;
      }
      break;
    case kMnCalc: {
      TDecodedCalc c;
      if (!DecodeCalc(pc, c)) break;
      pc = c.End;
      I.CalcExtra = c.Extra;
      I.Calc = KeepCalc(std::move(c));
      op = kFCalc;
      // The instructions after it, read without taking them: a BUFFC after a MOVR into a
      // variable, after a PUSH, or alone.
      const auto is = [](int32_t at, uint8_t m) { return at < CodeSize && OpcodeMap[CodeBuffer[at]] == m; };
      if (is(pc, kMnBuffc) && is(pc + 1, kMnPush)) {
        I.Op = kFCalcBuffcPush;
        I.Exit = pc + 2;
        TakeCall(I, pc + 2, kFCalcBuffcPushCall);
        if (I.Op == kFCalcBuffcPush) TakeReturn(I, pc + 2, kFCalcBuffcPushRet);
        op = I.Op;
      } else if (is(pc, kMnBuffc)) {
        I.Op = kFCalcBuffc;
        I.Exit = pc + 1;
        TakeTest(I, pc + 1, kFCalcBuffcTest);
        op = I.Op;
      } else if (is(pc, kMnPush) && is(pc + 1, kMnBuffc)) {
        I.Op = kFCalcPushBuffc;
        I.Exit = pc + 2;
        TakeTest(I, pc + 2, kFCalcPushBuffcTest);
        TakeCall(I, pc + 2, kFCalcPushBuffcCall);
        // The else of an if: the skip lands on the POP of the value pushed, a BUFFC and a test.
        if (I.Op == kFCalcPushBuffcTest) {
          int32_t steps = 0;
          const int32_t at = PassNops(I.Target, steps);
          if (CodeSize - at >= 3 && OpcodeMap[CodeBuffer[at]] == kMnPop && OpcodeMap[CodeBuffer[at + 1]] == kMnBuffc &&
              (OpcodeMap[CodeBuffer[at + 2]] == kMnIf || OpcodeMap[CodeBuffer[at + 2]] == kMnIfnt))
            I.Op = kFCalcPushBuffcTestPop;
        }
        op = I.Op;
      } else if (is(pc, kMnMovr) && fits(4) && CodeBuffer[pc + 1] == 0) {
        I.A = static_cast<uint16_t>(CodeBuffer[pc + 2] | (CodeBuffer[pc + 3] << 8));
        if (variable(I.A)) {
          const bool buffc = is(pc + 4, kMnBuffc);
          op = buffc ? kFCalcStoreBuffc : kFCalcStore;
          I.Exit = pc + (buffc ? 5 : 4);
        }
      } else {
        // An UNSET after it, with instructions that do nothing between.
        int32_t steps = 0;
        const int32_t first = static_cast<int32_t>(FastNames.size());
        uint16_t count = 0;
        if (const int32_t after = ReadUnset(PassNops(pc, steps), count); after >= 0) {
          I.A = count;
          I.Imm = first;
          I.Steps = RunExtraSteps(kFCalcUnset) + steps + I.CalcExtra + static_cast<int32_t>(NameSteps(count)) - 1;
          I.Exit = after;
          op = kFCalcUnset;
        }
      }
      break;
    }
    case kMnBuffc: {
      op = kFBuffc;
      // A CALC after it that runs alone.
      if (pc >= CodeSize || OpcodeMap[CodeBuffer[pc]] != kMnCalc) break;
      const TFastIns* calc = DecodeFastAt(pc);
      if (calc->Op != kFCalc) break;
      I.Calc = calc->Calc;
      I.CalcExtra = calc->CalcExtra;
      I.Exit = calc->Next;
      op = kFBuffcCalc;
      break;
    }
    case kMnMovr:
      if (!fits(3)) break;
      I.Type = CodeBuffer[pc++];
      I.A = u16();
      if (!variable(I.A)) break;
      op = I.Type != 0 ? kFLoad : kFStore;
      if (op == kFStore && fits(1) && OpcodeMap[CodeBuffer[pc]] == kMnBuffc) {
        I.Exit = pc + 1;
        // An assignment that ends a function, its variable's value the result.
        op = LandsOn(I.Exit, {kMnPushV, kMnPop}) ? kFStoreBuffcRet : kFStoreBuffc;
      }
      break;
    case kMnMovd:
      if (!fits(4)) break;
      I.A = u16();
      I.B = u16();
      if (!variable(I.A) || !variable(I.B)) break;
      op = kFMovd;
      if (fits(1) && OpcodeMap[CodeBuffer[pc]] == kMnBuffc) {
        I.Exit = pc + 1;
        // The end of the then branch of an if with an else: the test that skips the else.
        op = LandsOn(I.Exit, {kMnPop, kMnBuffc}) ? kFMovdBuffcPopTest : kFMovdBuffc;
      }
      break;
    case kMnCallExt:
      if (!fits(2)) break;
      I.A = u16();
      if (I.A < 1 || I.A > ProcLinkCount || HostRoutineTable[I.A - 1] == nullptr) break;
      I.Routine = HostRoutineTable[I.A - 1];
      op = kFCallExt;
      break;
    case kMnIf:
    case kMnIfnt: {
      // Where skipping the next instruction lands; an instruction that may not follow, or a
      // BLOCK that cannot be read, leaves the IF to the byte code.
      if (!SkipLanding(pc, I.Target)) break;
      op = OpcodeMap[CodeBuffer[At]] == kMnIf ? kFIf : kFIfnt;
      break;
    }
    case kMnPushV:
    case kMnPopV:
    case kMnPushPointer: {
      if (!fits(2)) break;
      const uint8_t m = OpcodeMap[CodeBuffer[At]];
      I.A = u16();
      if (!variable(I.A)) break;
      op = m == kMnPushV ? kFPushV : m == kMnPopV ? kFPopV : kFPushPointer;
      if (op == kFPushV && fits(1) && OpcodeMap[CodeBuffer[pc]] == kMnPop) {
        I.Exit = pc + 1;
        I.Op = kFPushVPop;
        // The end of a function: UNSET and RET after it.
        TakeReturn(I, pc + 1, kFPushVPopRet);
        op = I.Op;
      }
      break;
    }
    case kMnPushVA: {
      if (!fits(1)) break;
      const uint8_t type = CodeBuffer[pc++];
      TQzVariant c;
      if (!constant(type, c)) break;
      if (type == 4) c.SetRecord(0);
      I.Imm = static_cast<int32_t>(FastConstants.size());
      FastConstants.push_back(std::move(c));
      op = kFPushVA;
      break;
    }
    case kMnBlock:
      if (!fits(4)) break;
      pc += 4;
      op = kFNop;
      break;
    case kMnInc:
    case kMnDec:
      if (!fits(6)) break;
      I.A = u16();
      I.Imm = static_cast<int32_t>(u32());
      I.Type = OpcodeMap[CodeBuffer[At]] == kMnInc ? 1 : 0;
      if (!variable(I.A)) break;
      op = I.Type != 0 ? kFInc : kFDec;
      // SME B C; IF; JUMP after it, read without taking them.
      if (fits(11) && OpcodeMap[CodeBuffer[pc]] == kMnSme && OpcodeMap[CodeBuffer[pc + 5]] == kMnIf &&
          OpcodeMap[CodeBuffer[pc + 6]] == kMnJump) {
        I.B = static_cast<uint16_t>(CodeBuffer[pc + 1] | (CodeBuffer[pc + 2] << 8));
        I.C = static_cast<uint16_t>(CodeBuffer[pc + 3] | (CodeBuffer[pc + 4] << 8));
        I.Target = static_cast<int32_t>(LoadU32(CodeBuffer + pc + 7));
        if (variable(I.B) && variable(I.C) && target(uint32_t(I.Target))) {
          op = kFCountLoop;
          I.Exit = pc + 11;
        }
      }
      break;
    case kMnSme:
      if (!fits(4)) break;
      I.A = u16();
      I.B = u16();
      if (variable(I.A) && variable(I.B)) op = kFSme;
      break;
    case kMnQuit: op = kFQuit; break;
    default: op = kFNop; break;  // XXX, DEFINE, LABEL, the unnamed byte, ENDBLOCK, NONE
  }
  I.Op = op;
  I.Next = pc;
}

}  // namespace

// The instruction at code offset At; past the code, an end of the run there.
[[gnu::noinline]] TFastIns* DecodeFastAt(int32_t At) {
  TFastIns** cell = size_t(At) < FastAt.size() ? &FastAt[size_t(At)] : nullptr;
  if (cell != nullptr && *cell != nullptr) return *cell;
  TFastIns& I = FastCode.emplace_back();
  if (At >= CodeSize) {
    I.Op = kFEnd;
    I.Offset = I.Next = At;
  } else {
    DecodeFast(At, I);
  }
  I.Handler = FastHandlers[I.Op];
  if (cell != nullptr) *cell = &I;
  return &I;
}

// The first instruction from At on that is not kFNop, and the kFNop passed on the way.
[[gnu::noinline]] TFastIns* Landing(int32_t At, uint32_t& Cost) {
  TFastIns* t = FastInstruction(At);
  Cost = 1;
  while (t->Op == kFNop) {  // each lies before the next, and the code ends
    ++Cost;
    t = FastInstruction(t->Next);
  }
  return t;
}

}  // namespace vm

namespace interpreter_test {

std::vector<std::string> InstructionNames() {
  std::vector<std::string> names;
  for (const vm::TFastOpInfo& op : vm::kFastOps) names.emplace_back(op.Name);
  return names;
}

std::vector<std::string> DecodedInstructionNames() {
  bool seen[vm::kFastOpCount] = {};
  for (const vm::TFastIns& I : vm::FastCode) seen[I.Op] = true;
  std::vector<std::string> names;
  for (int32_t k = 0; k < vm::kFastOpCount; ++k)
    if (seen[k]) names.emplace_back(vm::kFastOps[k].Name);
  return names;
}

}  // namespace interpreter_test
