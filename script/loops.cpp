// Counting loops run whole (loops.h): the plan of a loop's body read from its decoded runs, the
// check of its variables when the loop is entered, and its passes.
#include "script/loops.h"

#include <deque>
#include <type_traits>
#include <vector>

#include "script/calcevaluator.h"

namespace vm {

namespace {

// Where one operand of a step is read from: a variable, a temporary, a constant, or the result
// of the step before (Last).
struct TLoopOperand {
  const TSNLink* Link = nullptr;
  uint16_t Temporary = 0;
  bool Last = false;
  uint8_t Kind = kVarInteger;  // a constant's
  int32_t Integer = 0;
  float Float = 0;
};

// One operation of a CALC; XAt and YAt are set where the loop is entered (null: the result of
// the step before).
struct TLoopStep {
  uint8_t Op = 0;
  TLoopOperand X, Y;
  const void* XAt = nullptr;
  const void* YAt = nullptr;
};

// One run of the body (kFCalc, kFCalcStore, kFCalcStoreBuffc, kFBuffcCalc, kFStore,
// kFStoreBuffc or kFBuffc).
struct TLoopRun {
  TFastIns* Ins = nullptr;
  uint8_t Op = kFBytes;
  const TSNLink* Store = nullptr;  // the variable A stored into
  std::vector<TLoopStep> Steps;    // the CALC's
  std::vector<uint16_t> Reads;     // the temporaries the CALC reads
  int64_t Before = 0;              // steps from the JUMP back to entering its handler
  // Set where the loop is entered: the kind of the CALC's values and result (of the accumulator
  // for a MOVR alone), and the value of the variable stored into.
  uint8_t Kind = kVarInteger;
  void* StoreAt = nullptr;
};

}  // namespace

struct TLoopPlan {
  const TSNLink* Counter = nullptr;  // INC or DEC A
  const TSNLink* Left = nullptr;     // SME B C
  const TSNLink* Right = nullptr;
  uint32_t Amount = 0;
  bool Up = true;
  int64_t Pass = 0;  // steps from the JUMP back to the next JUMP back
  std::vector<TLoopRun> Body;
  int32_t* CounterAt = nullptr;
  const int32_t* LeftAt = nullptr;
  const int32_t* RightAt = nullptr;
};

namespace {

std::deque<TLoopPlan> Plans;  // stays where it is while it grows

// An operand of a decoded CALC, or false for what is no number and for the temporary 0 (which
// the general path reports).
bool ReadOperand(const TCalcOperand& O, TLoopOperand& X) {
  if (O.Kind == kOperandVariable) X.Link = &VarLinks[O.Index];
  else if (O.Kind == kOperandTemporary && O.Index != 0) X.Temporary = O.Index;
  else if (O.Kind == kOperandInteger) X.Integer = O.Constant.IntValue;
  else if (O.Kind == kOperandFloat) {
    X.Kind = kVarFloat;
    X.Float = O.Constant.FloatValue;
  } else return false;
  return true;
}

// A step of a chain: reads an operand of the CALC or the step before's result.
bool ReadChainOperand(const TDecodedCalc& C, const TDecodedCalc::TChainSource& S, TLoopOperand& X) {
  switch (S.From) {
    case kChainLast: X.Last = true; return true;
    case kChainVariable: X.Link = S.Link; return true;
    case kChainTemporary: X.Temporary = S.Temporary; return true;
    case kChainConstant:
      // A chain's CALC is an integer or a float one; constants are of its kind.
      if (C.Integer) {
        X.Integer = S.Bits;
      } else {
        X.Kind = kVarFloat;
        std::memcpy(&X.Float, &S.Bits, 4);
      }
      return true;
    default: return false;
  }
}

// The steps of a CALC that the plain paths compute without working values: two operands and
// one step, or a chain.
bool ReadCalc(const TDecodedCalc& C, std::vector<TLoopStep>& Steps) {
  if (C.Binary) {
    const TDecodedCalc::TCalcOp& op = C.Ops[0];
    TLoopStep st;
    st.Op = op.Op;
    if (!ReadOperand(C.Operands[op.A], st.X) || !ReadOperand(C.Operands[op.B], st.Y)) return false;
    Steps.push_back(st);
    return true;
  }
  if (!C.Chain) return false;
  for (const TDecodedCalc::TChainOp& op : C.ChainOps) {
    TLoopStep st;
    st.Op = op.Op;
    if (!ReadChainOperand(C, op.X, st.X) || !ReadChainOperand(C, op.Y, st.Y)) return false;
    Steps.push_back(st);
  }
  return true;
}

// A plain slot of Kind bound to the name, or null.
TSVariable* PlainSlotOf(const TSNLink& Link, uint8_t Kind) {
  auto* s = static_cast<TSVariable*>(Link.Current);
  if (s == nullptr || !IsPlainSlot(*s) || s->Own.Kind != Kind) return nullptr;
  return s;
}

void* ValueAt(TSVariable& S) {
  return S.Own.Kind == kVarInteger ? static_cast<void*>(&S.Own.IntValue) : static_cast<void*>(&S.Own.FloatValue);
}

constexpr uint8_t kNoKind = 255;

// The kind of a CALC's values as the variables hold them now: kVarInteger or kVarFloat when
// every variable and constant is an own number of one kind that all its steps take, else
// kNoKind. A CALC of temporaries alone is taken to be of the kind of the accumulator before it;
// the temporaries' kinds are checked as it runs.
uint8_t CalcKind(const std::vector<TLoopStep>& Steps, uint8_t Accumulator) {
  uint8_t kind = kNoKind;
  for (const TLoopStep& st : Steps)
    for (const TLoopOperand* x : {&st.X, &st.Y})
      if (!x->Last && x->Temporary == 0 && kind == kNoKind) {
        kind = x->Kind;
        if (x->Link != nullptr) {
          const auto* s = static_cast<const TSVariable*>(x->Link->Current);
          if (s == nullptr || !IsPlainSlot(*s)) return kNoKind;
          kind = s->Own.Kind;
        }
      }
  if (kind == kNoKind) kind = Accumulator;
  const auto take = [&kind](const TLoopOperand& X) {
    if (X.Last || X.Temporary != 0) return true;
    uint8_t k = X.Kind;
    if (X.Link != nullptr) {
      const auto* s = static_cast<const TSVariable*>(X.Link->Current);
      if (s == nullptr || !IsPlainSlot(*s)) return false;
      k = s->Own.Kind;
    }
    return k == kind && (k == kVarInteger || k == kVarFloat);
  };
  for (const TLoopStep& st : Steps) {
    if (!take(st.X) || !take(st.Y)) return kNoKind;
    // Integers take every operator but the ones that do nothing, floats +, -, * and /.
    if (kind == kVarInteger ? IsNoOperation(st.Op) || st.Op > 18 : st.Op < 1 || st.Op > 4) return kNoKind;
  }
  return kind;
}

const void* OperandAt(TLoopOperand& X, uint8_t Kind) {
  if (X.Last) return nullptr;
  if (X.Link != nullptr) return ValueAt(*static_cast<TSVariable*>(X.Link->Current));
  if (X.Temporary != 0) {
    TQzVariant& t = Temporaries[X.Temporary];
    return Kind == kVarInteger ? static_cast<const void*>(&t.IntValue) : static_cast<const void*>(&t.FloatValue);
  }
  return Kind == kVarInteger ? static_cast<const void*>(&X.Integer) : static_cast<const void*>(&X.Float);
}

// On entering the loop: every variable it reads or writes an own number of the kind the plan
// needs, their values' places noted; false when one is not.
bool EnterLoop(TLoopPlan& P) {
  TSVariable* counter = PlainSlotOf(*P.Counter, kVarInteger);
  const TSVariable* left = PlainSlotOf(*P.Left, kVarInteger);
  const TSVariable* right = PlainSlotOf(*P.Right, kVarInteger);
  if (counter == nullptr || left == nullptr || right == nullptr) return false;
  P.CounterAt = &counter->Own.IntValue;
  P.LeftAt = &left->Own.IntValue;
  P.RightAt = &right->Own.IntValue;
  uint8_t accumulator = kVarInteger;  // the SME's result
  for (TLoopRun& r : P.Body) {
    if (!r.Steps.empty()) {
      const uint8_t kind = CalcKind(r.Steps, accumulator);
      if (kind == kNoKind) return false;
      for (TLoopStep& st : r.Steps) {
        st.XAt = OperandAt(st.X, kind);
        st.YAt = OperandAt(st.Y, kind);
      }
      accumulator = kind;
    }
    r.Kind = accumulator;
    if (r.Store != nullptr) {
      TSVariable* s = PlainSlotOf(*r.Store, r.Kind);
      if (s == nullptr) return false;
      r.StoreAt = ValueAt(*s);
    }
  }
  return true;
}

// The CALC of a run on plain numbers of one kind, as RunPlainCalc computes it; false, having
// changed nothing, where the plain path would not take it: no temporary free for the result
// (Temps, the temporaries in use then), a temporary it reads not in use or of another kind, an
// operation that would report an error (a division by zero).
template <typename T>
[[gnu::always_inline]] inline bool RunSteps(const TLoopRun& R, int32_t Temps, T& Result) {
  if (Temps >= kScriptPoolSize) return false;
  constexpr uint8_t kKind = std::is_same_v<T, int32_t> ? kVarInteger : kVarFloat;
  for (const uint16_t t : R.Reads)
    if (t > Temps || Temporaries[t].Kind != kKind) return false;
  T r = 0;
  for (const TLoopStep& st : R.Steps) {
    const T x = st.XAt == nullptr ? r : *static_cast<const T*>(st.XAt);
    const T y = st.YAt == nullptr ? r : *static_cast<const T*>(st.YAt);
    if constexpr (std::is_same_v<T, int32_t>) {
      if (!OperateIntegers(st.Op, x, y, r)) return false;
    } else {
      if (!OperateFloats(st.Op, x, y, r)) return false;
    }
  }
  Result = r;
  return true;
}

template <typename T>
[[gnu::always_inline]] inline void SetPlain(TQzVariant& V, T X) {
  if constexpr (std::is_same_v<T, int32_t>) {
    V.IntValue = X;
    V.Kind = kVarInteger;
  } else {
    V.FloatValue = X;
    V.Kind = kVarFloat;
  }
}

template <typename T>
[[gnu::always_inline]] inline T PlainValue(const TQzVariant& V) {
  if constexpr (std::is_same_v<T, int32_t>) return V.IntValue;
  else return V.FloatValue;
}

// One run of the body of kind T as its handler's plain path does it; false, having changed
// nothing, when the handler would not take its plain path.
template <typename T>
[[gnu::always_inline]] inline bool RunBodyRun(const TLoopRun& R) {
  T v;
  switch (R.Op) {
    case kFCalc:
    case kFCalcStore:
      if (!RunSteps(R, TempCount, v)) return false;
      SetPlain(Accumulator, v);
      SetPlain(Temporaries[++TempCount], v);
      if (R.Op == kFCalcStore) *static_cast<T*>(R.StoreAt) = v;
      return true;
    case kFCalcStoreBuffc:
      if (!RunSteps(R, TempCount, v)) return false;
      SetPlain(Accumulator, v);
      *static_cast<T*>(R.StoreAt) = v;
      TempCount = 0;
      return true;
    case kFBuffcCalc:
      if (!RunSteps(R, 0, v)) return false;
      SetPlain(Accumulator, v);
      SetPlain(Temporaries[1], v);
      TempCount = 1;
      return true;
    case kFStore:
    case kFStoreBuffc:
      *static_cast<T*>(R.StoreAt) = PlainValue<T>(Accumulator);
      if (R.Op == kFStoreBuffc) TempCount = 0;
      return true;
    default:  // kFBuffc
      TempCount = 0;
      return true;
  }
}

// The runs a body may hold: those that go on after their last instruction (Exit), and the
// single instructions (Next).
bool IsBodyRun(uint8_t Op) {
  return Op == kFCalcStore || Op == kFCalcStoreBuffc || Op == kFBuffcCalc || Op == kFStoreBuffc;
}
bool IsBodyInstruction(uint8_t Op) { return Op == kFCalc || Op == kFStore || Op == kFBuffc; }

}  // namespace

TLoopPlan* PlanCountingLoop(TFastIns& I, bool& Retry) {
  Retry = false;
  if (I.TargetIns == nullptr) {
    Retry = true;
    return nullptr;
  }
  TLoopPlan plan;
  plan.Pass = I.TargetCost;
  for (TFastIns* at = I.TargetIns; at != &I;) {
    const bool run = IsBodyRun(at->Op);
    if (plan.Body.size() >= 32 || !(run || IsBodyInstruction(at->Op))) return nullptr;
    TFastIns* const next = run ? at->ExitIns : at->NextIns;
    if (next == nullptr) {  // not run whole yet
      Retry = true;
      return nullptr;
    }
    TLoopRun r;
    r.Ins = at;
    r.Op = at->Op;
    r.Before = plan.Pass;
    if (at->Calc != nullptr && !ReadCalc(*at->Calc, r.Steps)) return nullptr;
    for (const TLoopStep& st : r.Steps)
      for (const TLoopOperand* x : {&st.X, &st.Y})
        if (x->Temporary != 0) r.Reads.push_back(x->Temporary);
    if (r.Op != kFBuffcCalc && r.Op != kFCalc && r.Op != kFBuffc) r.Store = &VarLinks[at->A];
    plan.Pass += RunExtraSteps(TFastOp(r.Op)) + (run ? at->ExitCost : at->NextCost);
    plan.Body.push_back(std::move(r));
    at = next;
  }
  plan.Pass += RunExtraSteps(kFCountLoop);
  plan.Counter = &VarLinks[I.A];
  plan.Left = &VarLinks[I.B];
  plan.Right = &VarLinks[I.C];
  plan.Amount = static_cast<uint32_t>(I.Imm);
  plan.Up = I.Type != 0;
  return &Plans.emplace_back(std::move(plan));
}

TLoopEnd RunCountingLoop(TLoopPlan& P, int64_t& Budget, TFastIns*& At) {
  if (!EnterLoop(P)) return TLoopEnd::Refused;
  int32_t* const counter = P.CounterAt;
  const int32_t* const left = P.LeftAt;
  const int32_t* const right = P.RightAt;
  const TLoopRun* const begin = P.Body.data();
  const TLoopRun* const end = begin + P.Body.size();
  for (;;) {
    if (Budget < P.Pass) return TLoopEnd::Stopped;
    for (const TLoopRun* r = begin; r != end; ++r) {
      if (r->Kind == kVarInteger ? RunBodyRun<int32_t>(*r) : RunBodyRun<float>(*r)) continue;
      Budget -= r->Before;
      At = r->Ins;
      return TLoopEnd::Left;
    }
    const uint32_t x = static_cast<uint32_t>(*counter);
    *counter = static_cast<int32_t>(P.Up ? x + P.Amount : x - P.Amount);
    const bool holds = *left <= *right;
    PlainSetInteger(Accumulator, holds ? 1 : 0);
    if (!holds) {
      Budget -= P.Pass - RunExtraSteps(kFCountLoop);
      return TLoopEnd::Ended;
    }
    Budget -= P.Pass;
  }
}

void ResetLoopPlans() { Plans.clear(); }

}  // namespace vm
