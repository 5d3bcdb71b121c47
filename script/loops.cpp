// Counting loops run whole (loops.h): the plan of a loop's body read from its decoded runs, the
// check of its variables when the loop is entered, and its passes.
#include "script/loops.h"

#include <deque>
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
  int64_t Before = 0;              // steps from the JUMP back to entering its handler
  // Set where the loop is entered: the kind of the CALC's values and result (of the accumulator
  // for a MOVR alone), the value of the variable stored into, the temporaries in use before the
  // run (the same in every pass) and the one its CALC keeps its result in.
  uint8_t Kind = kVarInteger;
  void* StoreAt = nullptr;
  int32_t TempsBefore = 0;
  TQzVariant* Kept = nullptr;
};

// One operation of a pass as RunCountingLoop runs it, the body's runs one after the other:
// a step of a CALC (X and Y read, null for the result of the step before; after the last, the
// CALC's end: its result to the accumulator, to Kept and to Store, each if there), a MOVR of the
// accumulator into Store, or the INC or DEC and SME at the end.
struct TLoopCode {
  const void* Handler = nullptr;
  uint8_t Op = 0;
  bool Done = false;  // the CALC's last step: its end follows in the same operation
  uint16_t Run = 0;  // the run of the body it belongs to
  const void* X = nullptr;
  const void* Y = nullptr;
  TQzVariant* Kept = nullptr;
  void* Store = nullptr;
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
  std::vector<TLoopCode> Code;  // one pass, made where the loop is entered
  std::vector<std::pair<int32_t, uint8_t>> Written;  // PlanTemporaries': the temporaries set, newest last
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
// PlanTemporaries checks the temporaries' kinds.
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

// Whether a run's CALC keeps its result in a temporary, and whether the run ends in a BUFFC.
bool Keeps(uint8_t Op) { return Op == kFCalc || Op == kFCalcStore || Op == kFBuffcCalc; }
bool EndsInBuffc(uint8_t Op) { return Op == kFCalcStoreBuffc || Op == kFStoreBuffc || Op == kFBuffc; }

// The temporaries through two passes from those in use now: every CALC has one free for its
// result, every temporary it reads is in use and of its kind, and the second pass begins with
// as many in use as the first, so that every pass after it goes as the second. Notes each run's
// TempsBefore and Kept; false when that does not hold.
bool PlanTemporaries(TLoopPlan& P) {
  std::vector<std::pair<int32_t, uint8_t>>& written = P.Written;
  written.clear();
  const auto kindOf = [&written](int32_t t) {
    for (auto w = written.rbegin(); w != written.rend(); ++w)
      if (w->first == t) return w->second;
    return Temporaries[t].Kind;
  };
  int32_t temps = TempCount;
  for (int pass = 0; pass < 2; ++pass) {
    const int32_t start = temps;
    for (TLoopRun& r : P.Body) {
      r.TempsBefore = temps;
      if (r.Op == kFBuffcCalc) temps = 0;
      if (!r.Steps.empty()) {
        if (temps >= kScriptPoolSize) return false;
        for (const TLoopStep& st : r.Steps)
          for (const TLoopOperand* x : {&st.X, &st.Y})
            if (x->Temporary != 0 && (x->Temporary > temps || kindOf(x->Temporary) != r.Kind)) return false;
      }
      if (Keeps(r.Op)) {
        ++temps;
        written.emplace_back(temps, r.Kind);
        r.Kept = &Temporaries[temps];
      }
      if (EndsInBuffc(r.Op)) temps = 0;
    }
    if (temps != start) return false;
  }
  return true;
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
      accumulator = CalcKind(r.Steps, accumulator);
      if (accumulator == kNoKind) return false;
    }
    r.Kind = accumulator;
    if (r.Store != nullptr) {
      TSVariable* s = PlainSlotOf(*r.Store, r.Kind);
      if (s == nullptr) return false;
      r.StoreAt = ValueAt(*s);
    }
  }
  // The temporaries the CALCs read are in use (so within the pool) before their places are taken.
  if (!PlanTemporaries(P)) return false;
  for (TLoopRun& r : P.Body)
    for (TLoopStep& st : r.Steps) {
      st.XAt = OperandAt(st.X, r.Kind);
      st.YAt = OperandAt(st.Y, r.Kind);
    }
  return true;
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
    if (r.Op != kFBuffcCalc && r.Op != kFCalc && r.Op != kFBuffc) r.Store = &VarLinks[at->A];
    plan.Pass += RunExtraSteps(TFastOp(r.Op)) + at->CalcExtra + (run ? at->ExitCost : at->NextCost);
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
  enum : uint8_t { kAdd, kSub, kMul, kDiv, kMod, kOther, kFloatAdd, kFloatSub, kFloatMul, kFloatDiv,
                   kIntStore, kFloatStore, kCount };
  static const void* const kHandlers[] = {&&Add,      &&Sub,      &&Mul,      &&Div,      &&Mod,
                                          &&Other,    &&FloatAdd, &&FloatSub, &&FloatMul, &&FloatDiv,
                                          &&IntStore, &&FloatStore, &&Count};
  // The pass as one list of operations.
  std::vector<TLoopCode>& code = P.Code;
  code.clear();
  // Where the CALC just before put its result, while it is the operation just before: its
  // first step reads those as the result of the step before, which is still at hand.
  const void* justKept = nullptr;
  const void* justStored = nullptr;
  const auto atHand = [&](const void* At) { return At == justKept || At == justStored ? nullptr : At; };
  for (size_t k = 0; k < P.Body.size(); ++k) {
    const TLoopRun& r = P.Body[k];
    const bool integer = r.Kind == kVarInteger;
    TLoopCode c;
    c.Run = static_cast<uint16_t>(k);
    c.Kept = r.Kept;
    c.Store = r.StoreAt;
    for (const TLoopStep& st : r.Steps) {
      c.Op = st.Op;
      c.X = &st == &r.Steps.front() ? atHand(st.XAt) : st.XAt;
      c.Y = &st == &r.Steps.front() ? atHand(st.YAt) : st.YAt;
      c.Done = &st == &r.Steps.back();
      if (integer) c.Handler = kHandlers[st.Op >= 1 && st.Op <= 5 ? st.Op - 1 : kOther];
      else c.Handler = kHandlers[kFloatAdd + st.Op - 1];
      code.push_back(c);
    }
    justKept = justStored = nullptr;
    if (!r.Steps.empty()) {
      if (r.Kept != nullptr) justKept = integer ? static_cast<const void*>(&r.Kept->IntValue) : &r.Kept->FloatValue;
      justStored = r.StoreAt;
    } else if (r.StoreAt != nullptr) {
      c.Handler = kHandlers[integer ? kIntStore : kFloatStore];
      code.push_back(c);
    }
    // (a BUFFC alone: the temporaries in use are known)
  }
  code.push_back({kHandlers[kCount]});
  int32_t* const counter = P.CounterAt;
  const int32_t* const left = P.LeftAt;
  const int32_t* const right = P.RightAt;
  const uint32_t step = P.Up ? P.Amount : 0u - P.Amount;  // of INC or DEC, in two's complement
  const int64_t pass = P.Pass;
  const TLoopCode* const first = code.data();
  int64_t budget = Budget;
  const TLoopCode* c;
  int32_t r = 0;  // the result of the CALC's step before
  float f = 0;
#define LOOP_NEXT() goto*(++c)->Handler
// After the CALC's last step, its result where the run puts it.
#define LOOP_INTEGER_DONE()                                                  \
  do {                                                                       \
    if (c->Done) {                                                           \
      PlainSetInteger(Accumulator, r);                                       \
      if (c->Kept != nullptr) PlainSetInteger(*c->Kept, r);                  \
      if (c->Store != nullptr) *static_cast<int32_t*>(c->Store) = r;         \
    }                                                                        \
    LOOP_NEXT();                                                             \
  } while (0)
#define LOOP_FLOAT_DONE()                                                    \
  do {                                                                       \
    if (c->Done) {                                                           \
      Accumulator.FloatValue = f;                                            \
      Accumulator.Kind = kVarFloat;                                          \
      if (c->Kept != nullptr) {                                              \
        c->Kept->FloatValue = f;                                             \
        c->Kept->Kind = kVarFloat;                                           \
      }                                                                      \
      if (c->Store != nullptr) *static_cast<float*>(c->Store) = f;           \
    }                                                                        \
    LOOP_NEXT();                                                             \
  } while (0)
#define LOOP_OPERANDS(T, Last)                                       \
  const T x = c->X == nullptr ? Last : *static_cast<const T*>(c->X); \
  const T y = c->Y == nullptr ? Last : *static_cast<const T*>(c->Y)
// A step: its operands, the operation (a division by zero leaves the loop), and its result.
#define LOOP_STEP(T, Result, Operate, Done, Op)       \
  do {                                                \
    LOOP_OPERANDS(T, Result);                         \
    if (!Operate(Op, x, y, Result)) goto Fail;        \
    Done();                                           \
  } while (0)
#define LOOP_INTEGER_STEP(Op) LOOP_STEP(int32_t, r, OperateIntegers, LOOP_INTEGER_DONE, Op)
#define LOOP_FLOAT_STEP(Op) LOOP_STEP(float, f, OperateFloats, LOOP_FLOAT_DONE, Op)
Pass:
  if (budget < pass) {
    Budget = budget;
    return TLoopEnd::Stopped;
  }
  c = first;
  goto* c->Handler;
// Each step by OperateIntegers and OperateFloats, their operator known here but in Other.
Add:
  LOOP_INTEGER_STEP(1);
Sub:
  LOOP_INTEGER_STEP(2);
Mul:
  LOOP_INTEGER_STEP(3);
Div:
  LOOP_INTEGER_STEP(4);
Mod:
  LOOP_INTEGER_STEP(5);
Other:
  LOOP_INTEGER_STEP(c->Op);
FloatAdd:
  LOOP_FLOAT_STEP(1);
FloatSub:
  LOOP_FLOAT_STEP(2);
FloatMul:
  LOOP_FLOAT_STEP(3);
FloatDiv:
  LOOP_FLOAT_STEP(4);
IntStore:
  *static_cast<int32_t*>(c->Store) = Accumulator.IntValue;
  LOOP_NEXT();
FloatStore:
  *static_cast<float*>(c->Store) = Accumulator.FloatValue;
  LOOP_NEXT();
Count: {
  *counter = static_cast<int32_t>(static_cast<uint32_t>(*counter) + step);
  const bool holds = *left <= *right;
  PlainSetInteger(Accumulator, holds ? 1 : 0);
  if (!holds) {
    Budget = budget - (pass - RunExtraSteps(kFCountLoop));
    return TLoopEnd::Ended;
  }
  budget -= pass;
  goto Pass;
}
Fail: {
  // The run's CALC would report an error: the dispatch runs it from its start.
  const TLoopRun& run = P.Body[c->Run];
  Budget = budget - run.Before;
  TempCount = run.TempsBefore;
  At = run.Ins;
  return TLoopEnd::Left;
}
#undef LOOP_OPERANDS
#undef LOOP_INTEGER_DONE
#undef LOOP_FLOAT_DONE
#undef LOOP_INTEGER_STEP
#undef LOOP_FLOAT_STEP
#undef LOOP_STEP
#undef LOOP_NEXT
}

void ResetLoopPlans() { Plans.clear(); }

}  // namespace vm
