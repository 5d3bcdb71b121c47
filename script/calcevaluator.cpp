// The CALC evaluator: the operator rules for every pair of value kinds with their error texts,
// reading a CALC once from the code, and running it on plain numbers where every value is one,
// else on working values step by step as the byte-reading path does.
#include "script/calcevaluator.h"

#include <algorithm>
#include <deque>

#include "engine/base/text.h"

namespace vm {

TQzVariant WorkingValues[256];

namespace {

std::vector<int32_t> CalcAt;  // by code offset: -1 not read yet, -2 runs past the code, else an index
std::deque<TDecodedCalc> DecodedCalcs;  // stays where it is while it grows

constexpr char kKindLetters[4] = {'I', 'F', 'S', 'R'};

std::string KindPair(const TQzVariant& A, const char* Sep, const TQzVariant& B) {
  return std::string("(") + kKindLetters[A.Kind & 3] + Sep + kKindLetters[B.Kind & 3] + ")!";
}

bool CalcFail(const std::string& Message) {
  ScriptError(Message);
  return false;
}

inline bool IsNumber(uint8_t Kind) { return Kind == kVarInteger || Kind == kVarFloat; }
inline long double NumberOf(const TQzVariant& V) {
  return V.Kind == kVarInteger ? static_cast<long double>(V.IntValue) : static_cast<long double>(V.FloatValue);
}

const char* const kRecordNoCalcType = "I-004 : ERROR : A RECORD IS NO CALC-TYPE!";

// The working values are plain values: their setters need no virtual call.
inline void SetPlainInteger(TQzVariant& D, int32_t X) {
  D.IntValue = X;
  D.Kind = kVarInteger;
}
inline void SetPlainFloat(TQzVariant& D, float X) {
  D.FloatValue = X;
  D.Kind = kVarFloat;
}
// D := the first 255 characters of A's text and B's (D may be either of them): written in place,
// without the longer text between, whose making took most of a join's time; charged its length.
void JoinTexts(const TQzVariant& A, const TQzVariant& B, TQzVariant& D) {
  const size_t a = std::min<size_t>(A.StrValue.size(), 255);
  const size_t b = std::min<size_t>(B.StrValue.size(), 255 - a);
  if (&D == &B && &D != &A) {
    D.StrValue.resize(b);
    D.StrValue.insert(0, A.StrValue, 0, a);
  } else {
    if (&D == &A) D.StrValue.resize(a);
    else D.StrValue.assign(A.StrValue, 0, a);
    D.StrValue.append(B.StrValue, 0, b);  // B's first b characters are still there when B is D
  }
  D.Kind = kVarString;
  ChargeCalcText(a + b);
}
// B.GetFloat() == 0, read directly for numbers.
inline bool IsZero(const TQzVariant& B) {
  if (B.Kind == kVarInteger) return B.IntValue == 0;
  if (B.Kind == kVarFloat) return B.FloatValue == 0;
  return B.GetFloat() == 0;
}


// CalcOperate for two integers or two floats under the common operators, written directly; false
// when the operation is not one of them (CalcOperate then does it).
bool OperateDirect(uint8_t Op, const TQzVariant& A, const TQzVariant& B, TQzVariant& D) {
  if (A.Kind == kVarInteger && B.Kind == kVarInteger) {
    int32_t r = 0;
    if (IsNoOperation(Op) || !OperateIntegers(Op, A.IntValue, B.IntValue, r)) return false;
    SetPlainInteger(D, r);
    return true;
  }
  if (A.Kind == kVarFloat && B.Kind == kVarFloat) {
    float r = 0;
    if (!OperateFloats(Op, A.FloatValue, B.FloatValue, r)) return false;
    SetPlainFloat(D, r);
    return true;
  }
  return false;
}

}  // namespace

// D := A Op B. False after a reported error, which leaves D as it was.
bool CalcOperate(uint8_t Op, const TQzVariant& A, const TQzVariant& B, TQzVariant& D) {
  const uint8_t ka = A.Kind, kb = B.Kind;
  const bool numbers = IsNumber(ka) && IsNumber(kb);
  switch (Op) {
    case 1:
    case 2:
    case 3: {
      if (ka == kVarRecord) return CalcFail(kRecordNoCalcType);
      if (ka == kVarInteger && kb == kVarInteger) {
        const uint32_t x = static_cast<uint32_t>(A.IntValue), y = static_cast<uint32_t>(B.IntValue);
        const uint32_t r = Op == 1 ? x + y : Op == 2 ? x - y : x * y;
        SetPlainInteger(D, static_cast<int32_t>(r));
        return true;
      }
      if (ka == kVarFloat && kb == kVarFloat) {
        // Double holds more than twice a float's digits, so each operation rounds to the same
        // float as through the extended type.
        const double x = A.FloatValue, y = B.FloatValue;
        const double r = Op == 1 ? x + y : Op == 2 ? x - y : x * y;
        SetPlainFloat(D, static_cast<float>(r));
        return true;
      }
      if (numbers) {
        const long double x = NumberOf(A), y = NumberOf(B);
        const long double r = Op == 1 ? x + y : Op == 2 ? x - y : x * y;
        SetPlainFloat(D, static_cast<float>(r));
        return true;
      }
      if (ka == kVarString && kb == kVarString) {
        if (Op == 1) {
          JoinTexts(A, B, D);
          return true;
        }
        return CalcFail(Op == 2 ? "I-005 : ERROR : Two strings can't be substracted"
                                : "I-005 : ERROR : Two strings can't be multiplied!");
      }
      return CalcFail("I-003 : ERROR : " + KindPair(A, "-", B));
    }
    case 4:
    case 5: {
      if (IsZero(B)) return CalcFail("I-007 : ERROR : Division by Zero!");
      if (ka == kVarRecord) return CalcFail(kRecordNoCalcType);
      if (ka == kVarInteger && kb == kVarInteger) {
        const int32_t x = A.IntValue, y = B.IntValue;
        // The machine division traps for -2147483648 by -1, whose quotient has no 32-bit value:
        // by -1 the quotient is the negation, which wraps, and the remainder is 0.
        if (Op == 4) SetPlainInteger(D, y == -1 ? static_cast<int32_t>(0u - static_cast<uint32_t>(x)) : x / y);
        else SetPlainInteger(D, y == -1 ? 0 : x % y);
        return true;
      }
      if (Op == 4 && ka == kVarFloat && kb == kVarFloat) {
        SetPlainFloat(D, static_cast<float>(double(A.FloatValue) / double(B.FloatValue)));
        return true;
      }
      if (numbers) {
        const long double x = NumberOf(A), y = NumberOf(B);
        if (Op == 4) {
          SetPlainFloat(D, static_cast<float>(x / y));
          return true;
        }
        long double r = 0;
        uint32_t passes = 1;
        if (!SubtractWhileAbove(x, y, r, &passes))
          return CalcFail("I-017 : ERROR : Remainder never ends (" + A.GetString() + " mod " + B.GetString() + ")!");
        ExtraSteps += kScriptRemainderPassSteps * passes;
        SetPlainFloat(D, static_cast<float>(r));
        return true;
      }
      if (ka == kVarString && kb == kVarString) return CalcFail("I-005 : ERROR : Two strings can't be divided!");
      return CalcFail("I-003 : ERROR : " + KindPair(A, Op == 4 ? "/" : " mod ", B));
    }
    case 7:
    case 8: {
      if (ka == kVarRecord) return CalcFail(kRecordNoCalcType);
      bool equal;
      if (numbers) equal = NumberOf(A) == NumberOf(B);
      else if (ka == kVarString && kb == kVarString) {
        equal = A.StrValue == B.StrValue;
        ChargeCalcText(std::min(A.StrValue.size(), B.StrValue.size()));
      } else return CalcFail("I-003 : ERROR : " + KindPair(A, Op == 7 ? "=" : "<>", B));
      SetPlainInteger(D, (Op == 7) == equal ? 1 : 0);
      return true;
    }
    case 13:
    case 14:
    case 15:
    case 16: {
      static const char* const kSymbols[4] = {"<", ">", "<=", ">="};
      if (ka == kVarRecord) return CalcFail(kRecordNoCalcType);
      if (!numbers) return CalcFail("I-003 : ERROR : " + KindPair(A, kSymbols[Op - 13], B));
      const long double x = NumberOf(A), y = NumberOf(B);
      const bool r = Op == 13 ? x < y : Op == 14 ? x > y : Op == 15 ? x <= y : x >= y;
      SetPlainInteger(D, r ? 1 : 0);
      return true;
    }
    case 9:
    case 11: {
      if (ka == kVarRecord) return CalcFail(kRecordNoCalcType);
      if (ka != kVarInteger || kb != kVarInteger)
        return CalcFail("I-003 : ERROR : " + KindPair(A, Op == 9 ? " and " : " or ", B));
      const int32_t r = Op == 9 ? (A.IntValue & B.IntValue) : (A.IntValue | B.IntValue);
      SetPlainInteger(D, r & 255);
      return true;
    }
    case 10:
    case 12:
    case 17:
    case 18: {
      if (ka != kVarInteger || kb != kVarInteger) return CalcFail("I-006 : Boolish operator needed!");
      const bool a = A.IntValue == 1;
      const int32_t b = B.IntValue;
      bool r;
      if (Op == 10) r = a && b == 1;
      else if (Op == 12) r = a || b == 1;
      else if (Op == 17) r = a && b != 1;
      else r = a || b == 0;
      SetPlainInteger(D, r ? 1 : 0);
      return true;
    }
    default: return true;  // no operation: D stays as it was
  }
}

namespace {

// Sets TDecodedCalc::Chain and its steps for an integer or float CALC of more than one step
// whose steps read only its operands and the step before.
void FindChain(TDecodedCalc& C) {
  if (!(C.Integer || C.Float) || C.Ops.size() < 2 || C.Operands.size() > 255) return;
  bool written[256] = {};
  bool read[256] = {};
  int32_t lastD = -1, lastE = -1;
  std::vector<TDecodedCalc::TChainOp> ops;
  for (const TDecodedCalc::TCalcOp& st : C.Ops) {
    TDecodedCalc::TChainOp op{st.Op, {}, {}};
    for (int32_t k = 0; k < 2; ++k) {
      const uint8_t w = k == 0 ? st.A : st.B;
      TDecodedCalc::TChainSource& from = k == 0 ? op.X : op.Y;
      if (w == lastD || w == lastE) {
        from = {kChainLast, 0, 0, nullptr};
        continue;
      }
      if (written[w]) return;
      const TCalcOperand& o = C.Operands[w];
      read[w] = true;
      if (o.Kind == kOperandVariable) from = {kChainVariable, 0, 0, &VarLinks[o.Index]};
      else if (o.Kind == kOperandTemporary) {
        if (o.Index == 0) return;  // never reads: the general paths report it
        from = {kChainTemporary, o.Index, 0, nullptr};
      } else {
        int32_t bits = o.Constant.IntValue;
        if (o.Kind == kOperandFloat) std::memcpy(&bits, &o.Constant.FloatValue, 4);
        from = {kChainConstant, 0, bits, nullptr};
      }
    }
    written[st.D] = written[st.E] = true;
    lastD = st.D;
    lastE = st.E;
    ops.push_back(op);
  }
  for (size_t i = 0; i < C.Operands.size(); ++i)
    if (!read[i]) return;
  C.Chain = true;
  C.ChainOps = std::move(ops);
}

}  // namespace

// Reads the CALC whose operand count is at At, or returns false when it runs past the code.
bool DecodeCalc(int32_t At, TDecodedCalc& C) {
  TCodeReader code{At};
  int32_t& pc = code.Pc;
  const auto need = [&code](int32_t n) { return code.Fits(n); };
  const auto u16 = [&code] { return code.U16(); };
  const auto u32 = [&code] { return code.U32(); };
  if (!need(1)) return false;
  const int32_t n = CodeBuffer[pc++];
  for (int32_t i = 0; i < n; ++i) {
    TCalcOperand o;
    if (!need(1)) return false;
    o.Kind = OperandCodeMap[CodeBuffer[pc++]];
    switch (o.Kind) {
      case kOperandVariable:
      case kOperandTemporary:
        if (!need(2)) return false;
        o.Index = u16();
        break;
      case kOperandString: {
        if (!need(1)) return false;
        const uint8_t len = CodeBuffer[pc++];
        if (!need(len)) return false;
        o.Constant.SetString(std::string(reinterpret_cast<const char*>(CodeBuffer + pc), len));
        pc += len;
        break;
      }
      default: {
        if (!need(4)) return false;
        const uint32_t bits = u32();
        if (o.Kind == kOperandFloat) {
          std::memcpy(&o.Constant.FloatValue, &bits, 4);
          o.Constant.Kind = kVarFloat;
        } else {
          o.Constant.IntValue = static_cast<int32_t>(bits);
          o.Constant.Kind = o.Kind == kOperandRecord ? kVarRecord : kVarInteger;
        }
        break;
      }
    }
    o.After = pc;
    C.Operands.push_back(std::move(o));
  }
  for (;;) {
    if (!need(1)) return false;
    if (CodeBuffer[pc] == 255) {
      ++pc;
      break;
    }
    if (!need(5)) return false;
    TCalcStep st;
    st.A = CodeBuffer[pc];
    st.B = CodeBuffer[pc + 1];
    st.Op = OperatorMap[CodeBuffer[pc + 2]];
    st.D = CodeBuffer[pc + 3];
    st.E = CodeBuffer[pc + 4];
    st.InRange = st.A < n && st.B < n && st.D < n && st.E < n;
    pc += 5;
    st.After = pc;
    C.Steps.push_back(st);
  }
  C.End = pc;
  C.Extra = CalcSteps(static_cast<int64_t>(C.Steps.size()), n) - 1;
  C.Numeric = true;
  for (const TCalcOperand& o : C.Operands)
    if ((o.Kind == kOperandVariable && (o.Index == 0 || o.Index > VarLinkCount)) || o.Kind == kOperandString ||
        o.Kind == kOperandRecord)
      C.Numeric = false;
  for (const TCalcStep& st : C.Steps)
    if (!st.InRange) C.Numeric = false;
  C.Integer = C.Numeric;
  C.Float = C.Numeric;
  for (const TCalcStep& st : C.Steps) {
    if (st.Op < 1 || st.Op > 4) C.Float = false;
    if (IsNoOperation(st.Op)) C.Integer = false;
  }
  if (C.Operands.empty()) {
    C.Float = false;
    C.Constants.push_back({0, kVarInteger, 0});
  }
  for (size_t i = 0; i < C.Operands.size(); ++i) {
    const TCalcOperand& o = C.Operands[i];
    const uint8_t slot = static_cast<uint8_t>(i);
    if (o.Kind == kOperandFloat) C.Integer = false;
    if (o.Kind == kOperandInteger) C.Float = false;
    if (o.Kind == kOperandVariable) {
      if (C.Numeric) C.Loads.push_back({&VarLinks[o.Index], 0, slot});
    } else if (o.Kind == kOperandTemporary) {
      C.Loads.push_back({nullptr, o.Index, slot});
    } else {
      int32_t bits = o.Constant.IntValue;
      if (o.Kind == kOperandFloat) std::memcpy(&bits, &o.Constant.FloatValue, 4);
      C.Constants.push_back({slot, o.Kind == kOperandFloat ? kVarFloat : kVarInteger, bits});
    }
  }
  std::stable_partition(C.Loads.begin(), C.Loads.end(), [](const TDecodedCalc::TCalcLoad& l) { return l.Link != nullptr; });
  C.VariableLoads = size_t(std::count_if(C.Loads.begin(), C.Loads.end(), [](const TDecodedCalc::TCalcLoad& l) { return l.Link != nullptr; }));
  C.Small = C.Operands.size() <= 4;
  for (const TDecodedCalc::TCalcConstant& k : C.Constants)
    if (C.Small) C.Initial[k.Slot] = k.Bits;
  for (const TCalcStep& st : C.Steps) {
    C.Ops.push_back({st.Op, st.A, st.B, st.D, st.E});
    C.Last = st.D;
  }
  C.Binary = C.Numeric && C.Operands.size() == 2 && C.Ops.size() == 1;
  for (size_t i = 0; C.Binary && i < 2; ++i) {
    const TCalcOperand& o = C.Operands[i];
    TDecodedCalc::TCalcSource& source = C.Sources[i];
    source = {nullptr, 0, C.Initial[i]};
    if (o.Kind == kOperandVariable) source.Link = &VarLinks[o.Index];
    else if (o.Kind == kOperandTemporary) source.Temporary = o.Index;
    // a temporary numbered 0 never reads: the general paths report it
    if (o.Kind == kOperandTemporary && o.Index == 0) C.Binary = false;
  }
  FindChain(C);
  if (C.Binary && C.Integer && C.Sources[0].Link != nullptr && C.Sources[1].Temporary == 0 && C.Ops[0].A == 0 &&
      C.Ops[0].B == 1) {
    C.IntPair = true;
    C.PairOp = C.Ops[0].Op;
    switch (C.PairOp) {
      case 7: C.CompareMask = 0b010; break;   // =
      case 8: C.CompareMask = 0b101; break;   // <>
      case 13: C.CompareMask = 0b001; break;  // <
      case 14: C.CompareMask = 0b100; break;  // >
      case 15: C.CompareMask = 0b011; break;  // <=
      case 16: C.CompareMask = 0b110; break;  // >=
      case 1:                                 // +
      case 2:                                 // -
        C.AddOrSubtract = true;
        C.Negate = C.PairOp == 2 ? -1 : 0;
        break;
      default: break;
    }
    C.XLink = C.Sources[0].Link;
    C.YLink = C.Sources[1].Link;
    C.YBits = C.Sources[1].Bits;
    for (int order = 0; order < 3; ++order) C.Ordered[order] = (C.CompareMask >> order) & 1;
    if (C.YLink == nullptr && C.CompareMask != 0) C.PairForm = TDecodedCalc::kPairCompareConstant;
    if (C.YLink == nullptr && C.AddOrSubtract) {
      C.PairForm = TDecodedCalc::kPairAddConstant;
      C.Addend = static_cast<int32_t>((static_cast<uint32_t>(C.YBits) ^ static_cast<uint32_t>(C.Negate)) -
                                      static_cast<uint32_t>(C.Negate));
    }
  }
  return true;
}

namespace {

// A working value of a CALC whose values are all numbers.
struct TNumber {
  int32_t I;
  float F;
  uint8_t Kind;  // kVarInteger or kVarFloat
};
TNumber Numbers[256];

inline bool LoadNumber(const TQzVariant& V, bool Plain, TNumber& W) {
  if (V.Kind == kVarInteger) {
    W.I = Plain ? V.IntValue : V.GetInteger();
    W.Kind = kVarInteger;
    return true;
  }
  if (V.Kind == kVarFloat) {
    W.F = Plain ? V.FloatValue : V.GetFloat();
    W.Kind = kVarFloat;
    return true;
  }
  return false;
}

inline void StoreNumber(const TNumber& W, TQzVariant& D) {
  if (W.Kind == kVarInteger) D.IntValue = W.I;
  else D.FloatValue = W.F;
  D.Kind = W.Kind;
}

// D := A Op B for numbers as CalcOperate computes it; false for what CalcOperate reports as an
// error (division by zero, operators numbers do not take) and for the remainder of floats, which
// it computes itself.
inline bool OperateNumbers(uint8_t Op, TNumber A, TNumber B, TNumber& D) {
  if (IsNoOperation(Op)) return true;
  if (A.Kind == kVarInteger && B.Kind == kVarInteger) {
    int32_t r = 0;
    if (!OperateIntegers(Op, A.I, B.I, r)) return false;
    D.I = r;
    D.Kind = kVarInteger;
    return true;
  }
  if (Op >= 9 && Op <= 12) return false;
  if (Op >= 17 && Op <= 18) return false;
  if (Op == 5) return false;
  // Two floats under +, -, * and / in double (OperateFloats), everything else in the extended type.
  if (A.Kind == kVarFloat && B.Kind == kVarFloat && Op <= 4) {
    float r = 0;
    if (!OperateFloats(Op, A.F, B.F, r)) return false;
    D.F = r;
    D.Kind = kVarFloat;
    return true;
  }
  // An integer and a float here. An integer of at most 29 bits times a float is exact in double
  // as in the extended type, and rounds to the same float.
  if (Op == 3) {
    const bool integerFirst = A.Kind == kVarInteger;
    const int32_t i = integerFirst ? A.I : B.I;
    if (i >= -(1 << 29) && i <= (1 << 29)) {
      D.F = static_cast<float>(static_cast<double>(i) * static_cast<double>(integerFirst ? B.F : A.F));
      D.Kind = kVarFloat;
      return true;
    }
  }
  const long double x = A.Kind == kVarInteger ? static_cast<long double>(A.I) : static_cast<long double>(A.F);
  const long double y = B.Kind == kVarInteger ? static_cast<long double>(B.I) : static_cast<long double>(B.F);
  switch (Op) {
    case 1: D.F = static_cast<float>(x + y); break;
    case 2: D.F = static_cast<float>(x - y); break;
    case 3: D.F = static_cast<float>(x * y); break;
    case 4:
      if (y == 0) return false;
      D.F = static_cast<float>(x / y);
      break;
    case 7: D.I = x == y; break;
    case 8: D.I = x != y; break;
    case 13: D.I = x < y; break;
    case 14: D.I = x > y; break;
    case 15: D.I = x <= y; break;
    case 16: D.I = x >= y; break;
    default: return true;
  }
  D.Kind = Op <= 4 ? kVarFloat : kVarInteger;
  return true;
}

// A numeric CALC (TDecodedCalc::Numeric) whose operands are all numbers now and whose steps
// report nothing, computed on plain numbers with the same result; false, having changed nothing
// outside its own working values, when any of that does not hold: RunCalcGenerally then runs it.
bool RunNumericCalc(const TDecodedCalc& C) {
  if (ScriptErrorFlag || TempCount >= kScriptPoolSize) return false;
  for (const TDecodedCalc::TCalcConstant& k : C.Constants) {
    TNumber& w = Numbers[k.Slot];
    w.Kind = k.Kind;
    if (k.Kind == kVarFloat) std::memcpy(&w.F, &k.Bits, 4);
    else w.I = k.Bits;
  }
  for (const TDecodedCalc::TCalcLoad& l : C.Loads) {
    if (l.Link != nullptr) {
      const auto* s = static_cast<const TSVariable*>(l.Link->Current);
      if (s == nullptr || !LoadNumber(*s->Value, IsPlainSlot(*s), Numbers[l.Slot])) return false;
    } else if (l.Temporary == 0 || l.Temporary > TempCount || !LoadNumber(Temporaries[l.Temporary], true, Numbers[l.Slot])) {
      return false;
    }
  }
  for (const TDecodedCalc::TCalcOp& st : C.Ops) {
    if (!OperateNumbers(st.Op, Numbers[st.A], Numbers[st.B], Numbers[st.D])) return false;
    if (st.E != st.D) Numbers[st.E] = Numbers[st.D];
  }
  StoreNumber(Numbers[C.Last], Accumulator);
  StoreNumber(Numbers[C.Last], Temporaries[++TempCount]);
  ProgramCounter = C.End;
  return true;
}

}  // namespace

// ExecuteCalc over the CALC as read once, once the plain paths have not taken it.
void RunCalcGenerally(const TDecodedCalc& C) {
  if (C.Numeric && RunNumericCalc(C)) return;
  try {
    const int32_t n = static_cast<int32_t>(C.Operands.size());
    for (int32_t i = 0; i < n; ++i) {
      const TCalcOperand& o = C.Operands[size_t(i)];
      TQzVariant& w = WorkingValues[i];
      switch (o.Kind) {
        case kOperandVariable:
          ProgramCounter = o.After;
          w.Kind = kVarInteger;
          w.IntValue = 0;
          CopySlotToPlain(VariableOf(o.Index), w);
          break;
        case kOperandTemporary:
          ProgramCounter = o.After;
          w.Kind = kVarInteger;
          w.IntValue = 0;
          if (o.Index == 0 || o.Index > TempCount)
            Fault("I-018 : ERROR : Invalid temporary number (" + Num(o.Index) + ")");
          CopyPlainToPlain(Temporaries[o.Index], w);
          break;
        case kOperandString: w.SetString(o.Constant.StrValue); break;
        case kOperandFloat:
          w.FloatValue = o.Constant.FloatValue;
          w.Kind = kVarFloat;
          break;
        default:
          w.IntValue = o.Constant.IntValue;
          w.Kind = o.Constant.Kind;
          break;
      }
      ChargeLoadedOperand(w);
      if (ScriptErrorFlag) {
        ProgramCounter = o.After;
        throw CalcAbort{};
      }
    }
    if (n == 0) {
      WorkingValues[0].Kind = kVarInteger;
      WorkingValues[0].IntValue = 0;
    }
    int32_t last = 0;
    for (const TCalcStep& st : C.Steps) {
      ProgramCounter = st.After;
      if (ScriptErrorFlag) throw CalcAbort{};
      if (!st.InRange) Fault("I-018 : ERROR : Invalid working value number");
      if (!OperateDirect(st.Op, WorkingValues[st.A], WorkingValues[st.B], WorkingValues[st.D]) &&
          !CalcOperate(st.Op, WorkingValues[st.A], WorkingValues[st.B], WorkingValues[st.D]))
        throw CalcAbort{};
      if (st.E != st.D) CopyPlainToPlain(WorkingValues[st.D], WorkingValues[st.E]);
      last = st.D;
    }
    ProgramCounter = C.End;
    CopyPlainToPlain(WorkingValues[last], Accumulator);
    if (TempCount >= kScriptPoolSize) Fault("I-020 : ERROR : Capacity exceeded (temporaries)");
    ++TempCount;
    CopyPlainToPlain(Accumulator, Temporaries[TempCount]);
  } catch (const RunFault&) {
    throw CalcAbort{};
  }
}

// ExecuteCalc over the CALC as read once.
void RunDecodedCalc(const TDecodedCalc& C) {
  if (!ScriptErrorFlag && RunPlainCalc<true>(C)) ProgramCounter = C.End;
  else RunCalcGenerally(C);
  ExtraSteps += C.Extra;
}

void ResetCalcs() {
  CalcAt.assign(size_t(CodeSize) + 1, -1);
  DecodedCalcs.clear();
}

const TDecodedCalc* KeepCalc(TDecodedCalc&& C) { return &DecodedCalcs.emplace_back(std::move(C)); }

const TDecodedCalc* DecodedCalcAt(int32_t At) {
  if (size_t(At) >= CalcAt.size()) return nullptr;
  int32_t& k = CalcAt[size_t(At)];
  if (k == -1) {
    TDecodedCalc c;
    if (DecodeCalc(At, c)) {
      k = static_cast<int32_t>(DecodedCalcs.size());
      DecodedCalcs.push_back(std::move(c));
    } else {
      k = -2;
    }
  }
  return k >= 0 ? &DecodedCalcs[size_t(k)] : nullptr;
}

}  // namespace vm
