// The internal code: the instructions of an image as the interpreter runs them once decoded, and
// the one table of them. Each row is one instruction or one run of instructions the compiler
// writes together, taken in one step of the dispatch; the decoder (decoder.cpp) builds rows'
// instructions, the dispatch (dispatch.cpp) takes its handler table from the rows, and both read
// a run's step cost from it. Internal to the interpreter's files.
//
// Each instruction is read once per linked image into a TFastIns: its operands resolved (names
// checked against the image's lists, constants made, jump targets checked, the instruction a
// skipping IF lands on found), with its code offset and the offset after it. Instructions are
// read where a run first reaches them, so that a jump into the middle of an instruction reads
// the bytes from there as the byte code does. An instruction whose operands run past the code or
// would fail while they are read stays kFBytes and runs through StepBytes, which reports what is
// wrong at the right position. Every other error of a decoded instruction is reported at the
// same position and with the same text as through StepBytes.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "script/machine.h"

namespace vm {

struct TDecodedCalc;
struct TLoopPlan;

// One row per instruction or run: X(Name, Cost, Alone, Takes).
//   Name   the code kF<Name> and the handler <Name> in the dispatch;
//   Cost   the steps it counts when taken in full: the instructions it takes. A run whose Takes
//          says "nops" also passes the instructions that do nothing between (XXX, DEFINE, LABEL,
//          the unnamed byte, ENDBLOCK, NONE, BLOCK), each a step; the decoder adds them to its
//          TFastIns::Steps. A CALC counts a step more per operation beyond its first (CalcSteps:
//          TFastIns::CalcExtra, which a run starting with it needs in the budget too, and which
//          the decoder adds to Steps where a run has them), and the steps of its float
//          remainders' passes as it runs (ExtraSteps): where there are any, a run stops after its
//          CALC and the instructions after it go one by one. A SET or UNSET counts a step more
//          per name beyond its first (NameSteps: a run's are in its Steps, a single
//          instruction's counted by its handler from A), and a SET its search for free slots as
//          it runs (ExtraSteps: where a run's SET finds any, the instructions after it go one by
//          one); a CALLEXT counts kScriptHostCallSteps; a text read as a number charges its
//          reading (ExtraSteps) where it is read: where a run's MOVD or SME reads one, the
//          instructions after it go one by one, and a test that closes a run is charged before
//          the run goes on;
//   Alone  what runs in its place when the step budget cannot hold the whole run: its first
//          instruction alone (the run's own code for a single instruction; for a row that
//          extends another row's run, that row);
//   Takes  the instructions it stands for, in code order.
// A run after whose end an IF or IFNT follows (Test) goes on where the test's skip lands
// (TFastIns::Target) or after it; a run ending in CALL opens the call of procedure A. A CountLoop
// becomes a Loop at run time, once its JUMP has been taken and its body's runs have run whole.
// A run ending in CALL becomes its ...SetPopV row at run time, once it has opened a call of a
// procedure that starts with the SetPopV of an integer; it runs as the row it was made from (its
// Alone) while the budget cannot hold it whole or the procedure called starts otherwise.
#define QUILLON_INSTRUCTIONS(X)                                                                         \
  X(Bytes, 1, Bytes, "any instruction the decoder cannot resolve, read from the code")                  \
  X(End, 0, End, "the end of the code")                                                                 \
  X(Nop, 1, Nop, "XXX, DEFINE, LABEL, the unnamed byte, ENDBLOCK, NONE or BLOCK")                       \
  X(Mov, 1, Mov, "MOV A of a float or text constant")                                                   \
  X(MovInt, 1, MovInt, "MOV A of an integer constant Imm")                                              \
  X(Call, 1, Call, "CALL A")                                                                            \
  X(Set, 1, Set, "SET of A names")                                                                      \
  X(Jump, 1, Jump, "JUMP Target")                                                                       \
  X(Ret, 1, Ret, "RET")                                                                                 \
  X(Proc, 1, Proc, "PROC A ending at Target")                                                           \
  X(Push, 1, Push, "PUSH")                                                                              \
  X(Pop, 1, Pop, "POP")                                                                                 \
  X(Calc, 1, Calc, "CALC")                                                                              \
  X(Buffc, 1, Buffc, "BUFFC")                                                                           \
  X(Unset, 1, Unset, "UNSET of A names")                                                                \
  X(Load, 1, Load, "MOVR A: the variable into the accumulator")                                         \
  X(Store, 1, Store, "MOVR +A: the accumulator into the variable")                                      \
  X(Movd, 1, Movd, "MOVD A B")                                                                          \
  X(CallExt, 1, CallExt, "CALLEXT A")                                                                   \
  X(If, 1, If, "IF")                                                                                    \
  X(Ifnt, 1, Ifnt, "IFNT")                                                                              \
  X(PushV, 1, PushV, "PUSHV A")                                                                         \
  X(PopV, 1, PopV, "POPV A")                                                                            \
  X(PushVA, 1, PushVA, "PUSHVA of a constant")                                                          \
  X(Inc, 1, Inc, "INC A Imm")                                                                           \
  X(Dec, 1, Dec, "DEC A Imm")                                                                           \
  X(Sme, 1, Sme, "SME A B")                                                                             \
  X(PushPointer, 1, PushPointer, "PUSHPOINTER A")                                                       \
  X(Quit, 1, Quit, "QUIT")                                                                              \
  X(CalcBuffc, 2, Calc, "CALC; BUFFC")                                                                  \
  X(CalcStore, 2, Calc, "CALC; MOVR +A")                                                                \
  X(CalcStoreBuffc, 3, Calc, "CALC; MOVR +A; BUFFC")                                                    \
  X(CalcPushBuffc, 3, Calc, "CALC; PUSH; BUFFC")                                                        \
  X(CalcBuffcPush, 3, Calc, "CALC; BUFFC; PUSH")                                                        \
  X(CountLoop, 4, Inc, "INC or DEC A; SME B C; IF; JUMP Target (3 when the IF skips the JUMP)")         \
  X(SetPopV, 2, Set, "SET of one name B; POPV B")                                                       \
  X(UnsetRet, 2, Unset, "UNSET; nops; RET, or UNSET; nops; UNSET; nops; RET (C names in all)")          \
  X(PushPopV, 2, Push, "PUSH; POPV A")                                                                  \
  X(PushVPop, 2, PushV, "PUSHV A; POP")                                                                 \
  X(PopBuffc, 2, Pop, "POP; BUFFC")                                                                     \
  X(SetOne, 1, SetOne, "SET of one name B")                                                             \
  X(CalcBuffcTest, 3, Calc, "CALC; BUFFC; Test")                                                        \
  X(CalcPushBuffcTest, 4, Calc, "CALC; PUSH; BUFFC; Test")                                              \
  X(PopBuffcTest, 3, Pop, "POP; BUFFC; Test")                                                           \
  X(CalcBuffcPushCall, 4, Calc, "CALC; BUFFC; PUSH; CALL A at Target")                                  \
  X(CalcPushBuffcCall, 4, Calc, "CALC; PUSH; BUFFC; CALL A at Target")                                  \
  X(SetSet, 2, SetOne, "SET of one name B; nops; SET of one name C of type code Imm, ending at Target") \
  X(StoreBuffc, 2, Store, "MOVR +A; BUFFC")                                                             \
  X(MovdBuffc, 2, Movd, "MOVD A B; BUFFC")                                                              \
  X(CalcUnset, 2, Calc, "CALC; nops; UNSET of A names")                                                 \
  X(PushVPopRet, 4, PushV, "PUSHV A; POP; nops; then the UNSET and RET of UnsetRet")                    \
  X(BuffcCalc, 2, Buffc, "BUFFC; CALC")                                                                 \
  X(CalcBuffcPushRet, 5, Calc, "CALC; BUFFC; PUSH; nops; then the UNSET and RET of UnsetRet")           \
  X(CalcPushBuffcTestPop, 4, CalcPushBuffcTest,                                                         \
    "a CalcPushBuffcTest whose skip lands, past nops, on POP; BUFFC; Test: where it skips, "            \
    "the PopBuffcTest there too (its steps and the nops' counted with it), the value pushed "           \
    "being the one popped")                                                                             \
  X(CalcBuffcPushCallSetPopV, 6, CalcBuffcPushCall,                                                     \
    "a CalcBuffcPushCall whose procedure starts with the SetPopV of an integer: both, the pushed value " \
    "taken by the SET's name at once")                                                                  \
  X(CalcPushBuffcCallSetPopV, 6, CalcPushBuffcCall,                                                     \
    "a CalcPushBuffcCall whose procedure starts with the SetPopV of an integer: both, as above")        \
  X(StoreBuffcRet, 2, StoreBuffc,                                                                       \
    "a StoreBuffc that lands, past nops, on a PushVPopRet: where the budget holds both and the "        \
    "PushVPopRet would take its variable's integer, that too (its steps and the nops' counted with it)") \
  X(MovdBuffcPopTest, 2, MovdBuffc,                                                                     \
    "a MovdBuffc that lands, past nops, on a PopBuffcTest: where the budget holds both and the stack's " \
    "top is an integer, that too (its steps and the nops' counted with it)")                            \
  X(PushPopVCalcUnset, 2, PushPopV,                                                                     \
    "a PushPopV that lands, past nops, on a CalcUnset: where the budget holds both, that too (its "     \
    "steps and the nops' counted with it)")                                                             \
  X(Loop, 4, Inc,                                                                                       \
    "a CountLoop whose body, from where its JUMP lands, is runs of the rows Calc, CalcStore, "          \
    "CalcStoreBuffc, BuffcCalc, Store, StoreBuffc and Buffc only; then, from the JUMP, whole passes of " \
    "the body and the CountLoop, each counted at once, while the budget holds one (loops.h)")

enum TFastOp : uint8_t {
#define QUILLON_ENUM(Name, Cost, Alone, Takes) kF##Name,
  QUILLON_INSTRUCTIONS(QUILLON_ENUM)
#undef QUILLON_ENUM
  kFastOpCount
};

struct TFastOpInfo {
  const char* Name;
  int32_t Cost;
  TFastOp Alone;
  const char* Takes;
};

inline constexpr TFastOpInfo kFastOps[kFastOpCount] = {
#define QUILLON_INFO(Name, Cost, Alone, Takes) {#Name, Cost, kF##Alone, Takes},
    QUILLON_INSTRUCTIONS(QUILLON_INFO)
#undef QUILLON_INFO
};

// The steps a run counts after its first instruction, which the dispatch counts for every
// instruction it reaches.
constexpr int32_t RunExtraSteps(TFastOp Op) { return kFastOps[Op].Cost - 1; }

struct TFastIns {
  uint8_t Op = kFBytes;
  uint8_t Type = 0;       // MOV and SET: the type code; INC and DEC: 1 for INC; Test: 1 for IFNT
  uint16_t A = 0, B = 0;  // variable or procedure numbers; SET and UNSET: the name count
  uint16_t C = 0;         // CountLoop: the second variable of the SME; UnsetRet: the names
  int32_t Exit = 0;       // the runs: after their last instruction; CALL: after it
  int32_t Offset = 0;     // of the opcode
  int32_t Next = 0;       // after the instruction
  int32_t Target = 0;     // JUMP, PROC: where to go on; IF and IFNT: where a skip lands
  int32_t Imm = 0;        // MOV: the integer; INC, DEC: the amount; else an index into a table
  int32_t Steps = 0;      // runs passing nops: the steps after the first, those nops', CalcExtra and
                          // their UNSETs' names included
  int32_t CalcExtra = 0;  // a CALC and the runs with one: its CalcSteps beyond the first
  TScriptRoutine Routine = nullptr;
  const TDecodedCalc* Calc = nullptr;
  TLoopPlan* Loop = nullptr;      // Loop: its plan
  bool LoopTried = false;         // CountLoop: found not to be a Loop
  const void* Handler = nullptr;  // the code of Op in Execute
  // The first instruction from Next (Target) on that does something, once found, and the
  // instructions that do nothing passed on the way (which still count as steps). For a CALL
  // and the runs ending in one, ExitIns is the instruction at Exit, where the call returns.
  TFastIns* NextIns = nullptr;
  TFastIns* TargetIns = nullptr;
  TFastIns* ExitIns = nullptr;
  // Steps taken on the way to each: the instructions passed and the one reached.
  uint32_t NextCost = 0, TargetCost = 0, ExitCost = 0;
};

// ---- The decoded code of the image linked last (decoder.cpp)

extern const void* const* FastHandlers;  // Execute's code of each TFastOp
extern std::vector<TFastIns*> FastAt;    // by code offset, up to a few bytes past the end
extern std::vector<TQzVariant> FastConstants;
extern std::vector<uint16_t> FastNames;  // the name lists of SET and UNSET

// Forgets the decoded code of the image linked before.
void ResetFastCode();
// The instruction at code offset At, decoded when first reached; past the code, an end of the
// run there.
TFastIns* DecodeFastAt(int32_t At);
// The first instruction from At on that is not kFNop, and in Cost the steps to reach it.
TFastIns* Landing(int32_t At, uint32_t& Cost);

inline TFastIns* FastInstruction(int32_t At) {
  if (size_t(At) < FastAt.size() && FastAt[size_t(At)] != nullptr) [[likely]] return FastAt[size_t(At)];
  return DecodeFastAt(At);
}

}  // namespace vm
