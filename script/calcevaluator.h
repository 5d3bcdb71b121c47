// The CALC evaluator: a CALC instruction read once from the code (its operands, its steps and
// what the plain paths need), the operators on integers and floats, and the plain paths that
// compute an integer or float CALC straight from the slots (inline here, for the dispatch). The
// operator rules for every pair of kinds with their error texts are in calcevaluator.cpp.
// Internal to the interpreter's files.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "script/slotstore.h"

namespace vm {

// A CALC instruction read once: its operands and steps, each with the code offset after it (the
// position of an error met there). Kept per code offset of the image linked last.
struct TCalcOperand {
  uint8_t Kind = kOperandInteger;
  uint16_t Index = 0;  // variable or temporary number
  int32_t After = 0;
  TQzVariant Constant;
};
struct TCalcStep {
  uint8_t A = 0, B = 0, Op = 0, D = 0, E = 0;
  bool InRange = false;  // A, B, D and E name working values of the CALC
  int32_t After = 0;
};
enum : uint8_t { kChainConstant, kChainVariable, kChainTemporary, kChainLast };
struct TDecodedCalc {
  std::vector<TCalcOperand> Operands;
  std::vector<TCalcStep> Steps;
  int32_t End = 0;  // after the closing 255
  // The steps it is charged beyond its instruction's one: CalcSteps but the first (the passes
  // of its float remainders are added as it runs, ExtraSteps).
  int32_t Extra = 0;
  // Every operand a variable of the image's list, a temporary, or an integer or float constant,
  // and every step within the working values: RunNumericCalc may take it.
  bool Numeric = false;
  // Numeric without float constants, every step an operation: the integer path may take it.
  bool Integer = false;
  // Numeric without integer constants, with only +, -, * and /: the float path may take it.
  bool Float = false;
  // For those two: the variable and temporary operands to read into the working values, the
  // constants (a constant's bits are its integer or its float's; no operand at all reads as the
  // integer 0), the steps, and the working value of the result.
  struct TCalcLoad {
    const TSNLink* Link;  // null for a temporary
    uint16_t Temporary;
    uint8_t Slot;
  };
  struct TCalcConstant {
    uint8_t Slot;
    uint8_t Kind;  // kVarInteger or kVarFloat
    int32_t Bits;
  };
  struct TCalcOp {
    uint8_t Op, A, B, D, E;
  };
  std::vector<TCalcLoad> Loads;  // the variables first
  size_t VariableLoads = 0;
  std::vector<TCalcConstant> Constants;
  // With at most four operands: the first four working values with the constants in place.
  bool Small = false;
  int32_t Initial[4] = {};
  std::vector<TCalcOp> Ops;
  uint8_t Last = 0;
  // Two operands and one step: the operands read straight from where they are.
  struct TCalcSource {
    const TSNLink* Link;  // a variable's
    uint16_t Temporary;   // else a temporary's, else 0: the constant Bits
    int32_t Bits;
  };
  bool Binary = false;
  TCalcSource Sources[2] = {};
  // Steps that each read operands of the CALC or the result of the step before (every operand
  // read by some step): computed one after the other without working values.
  struct TChainSource {
    uint8_t From;          // kChainConstant, kChainVariable, kChainTemporary or kChainLast
    uint16_t Temporary;
    int32_t Bits;
    const TSNLink* Link;
  };
  struct TChainOp {
    uint8_t Op;
    TChainSource X, Y;
  };
  bool Chain = false;
  std::vector<TChainOp> ChainOps;
  // An integer CALC of one step X Op Y on a variable X and a variable or integer constant Y (its
  // Bits when YLink is null): read straight from the slots.
  bool IntPair = false;
  uint8_t PairOp = 0;
  const TSNLink* XLink = nullptr;
  const TSNLink* YLink = nullptr;
  int32_t YBits = 0;
  // For an IntPair CALC that compares: its result by the order of X and Y, as bit 0 (below), 1
  // (equal) and 2 (above); else 0. Ordered holds the same results one by one, so that the result
  // is picked without shifting.
  uint8_t CompareMask = 0;
  int32_t Ordered[3] = {};
  // For an IntPair CALC of + or -: y is added as (y ^ Negate) - Negate, Negate being 0 for + and
  // -1 for - (in 32 bits that is y or -y), so that neither needs the operator's switch.
  bool AddOrSubtract = false;
  int32_t Negate = 0;
  // The IntPair forms whose Y is a constant, each taken by a path that reads X alone: a compare,
  // or + or - with Addend the constant or its negation (x - y and x + (0 - y) wrap to the same
  // 32 bits). They check of X and of the temporaries what ReadIntegerPair checks, and Y needs no
  // check, so they take the CALCs it would take with the same result and touch nothing else; any
  // other CALC goes on to the paths after them as before.
  enum : uint8_t { kPairGeneral, kPairCompareConstant, kPairAddConstant };
  uint8_t PairForm = kPairGeneral;
  int32_t Addend = 0;
};

extern TQzVariant WorkingValues[256];  // of the CALC being executed

// The steps a CALC of Operations operations on Operands operands is charged: one per operation,
// at least one. An image may give a CALC more operands than its operations read, each of them
// loaded all the same: those beyond the first count as operations do.
constexpr int64_t CalcSteps(int64_t Operations, int64_t Operands) {
  return std::max<int64_t>({Operations, Operands - 1, 1});
}
// The steps of a CALC's texts, charged as it runs (ExtraSteps; kScriptCalcTextCharsPerStep).
inline void ChargeCalcText(size_t Characters) { ExtraSteps += int64_t(Characters) / kScriptCalcTextCharsPerStep; }
// A working value just loaded as an operand: its text's charge.
inline void ChargeLoadedOperand(const TQzVariant& W) {
  if (W.Kind == kVarString) ChargeCalcText(W.StrValue.size());
}

// Forgets every CALC read from the code of the image linked before.
void ResetCalcs();
// Reads the CALC whose operand count is at At, or returns false when it runs past the code.
bool DecodeCalc(int32_t At, TDecodedCalc& C);
// The CALC whose operand count is at At, read once and kept for the image linked last; null
// when it runs past the code.
const TDecodedCalc* DecodedCalcAt(int32_t At);
// Keeps a CALC read by the decoder for the image linked last.
const TDecodedCalc* KeepCalc(TDecodedCalc&& C);
// D := A Op B. False after a reported error, which leaves D as it was. A float remainder adds
// the steps of its passes to ExtraSteps (kScriptRemainderPassSteps each).
bool CalcOperate(uint8_t Op, const TQzVariant& A, const TQzVariant& B, TQzVariant& D);
// The CALC as read once, once the plain paths have not taken it; leaves ProgramCounter after it.
// The steps of its float remainders' passes go to ExtraSteps.
void RunCalcGenerally(const TDecodedCalc& C);
// The CALC as read once, by whichever path takes it, its steps beyond the first to ExtraSteps.
void RunDecodedCalc(const TDecodedCalc& C);

// x Op y of two integers as CalcOperate computes it, into R; false for a division by zero, which
// CalcOperate reports. An operator that does nothing (0, "^") leaves R as it was.
VM_HOT bool OperateIntegers(uint8_t Op, int32_t x, int32_t y, int32_t& R) {
  const uint32_t ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
  switch (Op) {
    case 1: R = static_cast<int32_t>(ux + uy); break;
    case 2: R = static_cast<int32_t>(ux - uy); break;
    case 3: R = static_cast<int32_t>(ux * uy); break;
    case 4:  // by -1 without the machine division, as CalcOperate
      if (y == 0) return false;
      R = y == -1 ? static_cast<int32_t>(0u - ux) : x / y;
      break;
    case 5:
      if (y == 0) return false;
      R = y == -1 ? 0 : x % y;
      break;
    case 7: R = x == y; break;
    case 8: R = x != y; break;
    case 9: R = (x & y) & 255; break;
    case 11: R = (x | y) & 255; break;
    case 10: R = x == 1 && y == 1; break;
    case 12: R = x == 1 || y == 1; break;
    case 17: R = x == 1 && y != 1; break;
    case 18: R = x == 1 || y == 0; break;
    case 13: R = x < y; break;
    case 14: R = x > y; break;
    case 15: R = x <= y; break;
    case 16: R = x >= y; break;
    default: break;
  }
  return true;
}

// x Op y of two floats for +, -, * and / as CalcOperate computes it, into R; false for any other
// operator and for a division by zero. Double holds more than twice a float's digits, so each
// operation rounds to the same float as through the extended type.
VM_HOT bool OperateFloats(uint8_t Op, double x, double y, float& R) {
  switch (Op) {
    case 1: R = static_cast<float>(x + y); return true;
    case 2: R = static_cast<float>(x - y); return true;
    case 3: R = static_cast<float>(x * y); return true;
    case 4:
      if (y == 0) return false;
      R = static_cast<float>(x / y);
      return true;
    default: return false;
  }
}

inline bool IsNoOperation(uint8_t Op) { return Op == 0 || Op == 6; }

// The working values of a CALC taken by RunPlainCalc: false when one of its
// variables or temporaries is not an own value of Kind.
template <uint8_t Kind, typename T>
VM_HOT bool LoadWorkingValues(const TDecodedCalc& C, T* W) {
  static_assert(sizeof(T) == 4);
  if (C.Small) std::memcpy(W, C.Initial, sizeof(C.Initial));
  else
    for (const TDecodedCalc::TCalcConstant& k : C.Constants) std::memcpy(&W[k.Slot], &k.Bits, 4);
  const auto take = [W](const TQzVariant& v, uint8_t Slot) {
    if (v.Kind != Kind) return false;
    if constexpr (Kind == kVarInteger) W[Slot] = v.IntValue;
    else W[Slot] = v.FloatValue;
    return true;
  };
  const TDecodedCalc::TCalcLoad* l = C.Loads.data();
  const TDecodedCalc::TCalcLoad* const variablesEnd = l + C.VariableLoads;
  const TDecodedCalc::TCalcLoad* const end = l + C.Loads.size();
  for (; l != variablesEnd; ++l) {
    const auto* s = static_cast<const TSVariable*>(l->Link->Current);
    if (s == nullptr || !IsPlainSlot(*s) || !take(s->Own, l->Slot)) return false;
  }
  for (; l != end; ++l)
    if (l->Temporary == 0 || l->Temporary > TempCount || !take(Temporaries[l->Temporary], l->Slot)) return false;
  return true;
}

// x Op y of two integers or two floats as CalcOperate computes it.
template <uint8_t Kind, typename T>
VM_HOT bool PlainOperation(uint8_t Op, T X, T Y, T& R) {
  if constexpr (Kind == kVarInteger) return OperateIntegers(Op, X, Y, R);
  else return OperateFloats(Op, X, Y, R);
}

// The value of one operand of a binary CALC, if it is an own value of Kind.
template <uint8_t Kind, typename T>
VM_HOT bool ReadSource(const TDecodedCalc::TCalcSource& S, T& X) {
  const TQzVariant* v;
  if (S.Link != nullptr) {
    const auto* slot = static_cast<const TSVariable*>(S.Link->Current);
    if (slot == nullptr || !IsPlainSlot(*slot)) return false;
    v = &slot->Own;
  } else if (S.Temporary != 0) {
    if (S.Temporary > TempCount) return false;
    v = &Temporaries[S.Temporary];
  } else {
    std::memcpy(&X, &S.Bits, 4);
    return true;
  }
  if (v->Kind != Kind) return false;
  if constexpr (Kind == kVarInteger) X = v->IntValue;
  else X = v->FloatValue;
  return true;
}

// The value a step of a chain reads, if it is an own value of Kind; Last is the step before's.
template <uint8_t Kind, typename T>
VM_HOT bool ReadChainSource(const TDecodedCalc::TChainSource& S, T Last, T& X) {
  const TQzVariant* v;
  switch (S.From) {
    case kChainLast: X = Last; return true;
    case kChainConstant: std::memcpy(&X, &S.Bits, 4); return true;
    case kChainVariable: {
      const auto* slot = static_cast<const TSVariable*>(S.Link->Current);
      if (slot == nullptr || !IsPlainSlot(*slot)) return false;
      v = &slot->Own;
      break;
    }
    default:
      if (S.Temporary > TempCount) return false;
      v = &Temporaries[S.Temporary];
      break;
  }
  if (v->Kind != Kind) return false;
  if constexpr (Kind == kVarInteger) X = v->IntValue;
  else X = v->FloatValue;
  return true;
}

// RunNumericCalc for a CALC whose values are all integers (Kind kVarInteger, T int32_t:
// TDecodedCalc::Integer) or all floats (kVarFloat, float: TDecodedCalc::Float), every variable
// operand an own value of its slot of that kind, leaving ProgramCounter. Only while no error is
// flagged. Without Keep the result goes to the accumulator alone, for a BUFFC that follows.
template <uint8_t Kind, typename T, bool Keep>
VM_HOT bool RunPlainCalc(const TDecodedCalc& C) {
  if (TempCount >= kScriptPoolSize) return false;
  T r = 0;  // every step does something (no operator 0 or "^")
  if (C.Binary) {
    T x, y;
    if (!ReadSource<Kind>(C.Sources[0], x) || !ReadSource<Kind>(C.Sources[1], y)) return false;
    const TDecodedCalc::TCalcOp& st = C.Ops[0];
    if (!PlainOperation<Kind>(st.Op, st.A == 0 ? x : y, st.B == 0 ? x : y, r)) return false;
  } else if (C.Chain) {
    for (const TDecodedCalc::TChainOp& st : C.ChainOps) {
      T x, y;
      if (!ReadChainSource<Kind>(st.X, r, x) || !ReadChainSource<Kind>(st.Y, r, y)) return false;
      if (!PlainOperation<Kind>(st.Op, x, y, r)) return false;
    }
  } else {
    T w[256];
    if (!LoadWorkingValues<Kind>(C, w)) return false;
    // The last result is read from where it was computed.
    int32_t lastD = -1, lastE = -1;
    for (const TDecodedCalc::TCalcOp& st : C.Ops) {
      const T x = st.A == lastD || st.A == lastE ? r : w[st.A];
      const T y = st.B == lastD || st.B == lastE ? r : w[st.B];
      if (!PlainOperation<Kind>(st.Op, x, y, r)) return false;
      w[st.D] = r;
      w[st.E] = r;
      lastD = st.D;
      lastE = st.E;
    }
    if (C.Ops.empty()) r = w[C.Last];
  }
  if constexpr (Kind == kVarInteger) Accumulator.IntValue = r;
  else Accumulator.FloatValue = r;
  Accumulator.Kind = Kind;
  if constexpr (Keep) {
    TQzVariant& t = Temporaries[++TempCount];
    if constexpr (Kind == kVarInteger) t.IntValue = r;
    else t.FloatValue = r;
    t.Kind = Kind;
  }
  return true;
}

// The variable X of a TDecodedCalc::IntPair CALC, while a temporary is free for its result and
// it is an own integer.
VM_HOT bool ReadPairX(const TDecodedCalc& C, int32_t& X) {
  if (TempCount >= kScriptPoolSize) return false;
  const auto* x = static_cast<const TSVariable*>(C.XLink->Current);
  if (x == nullptr || !IsPlainSlot(*x) || x->Own.Kind != kVarInteger) return false;
  X = x->Own.IntValue;
  return true;
}

// The result of a compare by the order of X and Y.
VM_HOT int32_t CompareResult(const TDecodedCalc& C, int32_t X, int32_t Y) {
  return X < Y ? C.Ordered[0] : X == Y ? C.Ordered[1] : C.Ordered[2];
}

// The operands of a TDecodedCalc::IntPair CALC, while a temporary is free for its result and
// they are own integers.
VM_HOT bool ReadIntegerPair(const TDecodedCalc& C, int32_t& X, int32_t& Y) {
  if (TempCount >= kScriptPoolSize) return false;
  const auto* x = static_cast<const TSVariable*>(C.XLink->Current);
  if (x == nullptr || !IsPlainSlot(*x) || x->Own.Kind != kVarInteger) return false;
  Y = C.YBits;
  if (C.YLink != nullptr) {
    const auto* v = static_cast<const TSVariable*>(C.YLink->Current);
    if (v == nullptr || !IsPlainSlot(*v) || v->Own.Kind != kVarInteger) return false;
    Y = v->Own.IntValue;
  }
  X = x->Own.IntValue;
  return true;
}

// The integer result R of a CALC into the accumulator and, with Keep, a new temporary.
template <bool Keep>
VM_HOT void TakeIntegerResult(int32_t R) {
  Accumulator.IntValue = R;
  Accumulator.Kind = kVarInteger;
  if constexpr (Keep) {
    TQzVariant& t = Temporaries[++TempCount];
    t.IntValue = R;
    t.Kind = kVarInteger;
  }
}

// RunPlainCalc for a TDecodedCalc::IntPair CALC of the form kPairAddConstant.
template <bool Keep>
VM_HOT bool AddConstant(const TDecodedCalc& C) {
  int32_t x;
  if (!ReadPairX(C, x)) return false;
  TakeIntegerResult<Keep>(static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(C.Addend)));
  return true;
}

// RunPlainCalc for a TDecodedCalc::IntPair CALC.
template <bool Keep>
VM_HOT bool RunIntegerPair(const TDecodedCalc& C) {
  int32_t x, y, r = 0;
  if (!ReadIntegerPair(C, x, y)) return false;
  if (C.AddOrSubtract) {
    const uint32_t negate = static_cast<uint32_t>(C.Negate);
    r = static_cast<int32_t>(static_cast<uint32_t>(x) + ((static_cast<uint32_t>(y) ^ negate) - negate));
  } else if (!OperateIntegers(C.PairOp, x, y, r)) {
    return false;
  }
  TakeIntegerResult<Keep>(r);
  return true;
}

// RunPlainCalc for an IntPair CALC with a CompareMask, leaving the accumulator: its result, or
// false (also for a CALC that does not compare).
VM_HOT bool ComparePair(const TDecodedCalc& C, int32_t& R) {
  int32_t x, y;
  if (C.PairForm == TDecodedCalc::kPairCompareConstant) {
    if (!ReadPairX(C, x)) return false;
    R = CompareResult(C, x, C.YBits);
    return true;
  }
  if (C.CompareMask == 0 || !ReadIntegerPair(C, x, y)) return false;
  R = CompareResult(C, x, y);
  return true;
}

// A CALC through the plain paths that take it; false when neither does.
template <bool Keep>
VM_HOT bool RunPlainCalc(const TDecodedCalc& C) {
  if (C.PairForm == TDecodedCalc::kPairAddConstant) return AddConstant<Keep>(C);
  if (C.IntPair) return RunIntegerPair<Keep>(C);
  return C.Integer ? RunPlainCalc<kVarInteger, int32_t, Keep>(C) : C.Float && RunPlainCalc<kVarFloat, float, Keep>(C);
}

}  // namespace vm
