// The script interpreter: RunScript checks a script image, copies it into its own code buffer,
// links the image's names to the registered host variables and routines, and executes the byte
// code: a stack machine with one accumulator, a value stack, scoped name bindings and the CALC
// expression instruction. Runs do not nest.
//
// Everything a run needs is created once by InitInterpreter and reused by every run. The image
// run last keeps its linking and its decoded instructions (operands resolved, CALC steps read,
// jump targets found) for its next run while the registry stays as it was; the decoded form runs
// every instruction with the same result, errors and error positions as reading it from the code.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/base/pointerlist.h"
#include "engine/base/scriptvalue.h"
#include "script/sdatabase.h"

constexpr int32_t kScriptCodeBufferSize = 65536;  // the largest image
constexpr int32_t kScriptMinImageSize = 13;        // size word, QUIT, two counts, trailer offset
constexpr int32_t kScriptPoolSize = 2001;          // values, slots, names, procedures, temporaries
constexpr int32_t kScriptStackLimit = 1998;        // a script's push above this depth is an overflow
// Nested CALLs of one run. The list of return offsets could grow without bound, but a runaway
// recursion would take up to 50 million of them (hundreds of MB) within the step budget before
// it stopped; the depth is bounded, far above what any real script nests.
constexpr int32_t kScriptMaxCallDepth = 100000;
// Steps of one run, far above any real script's: a script that never ends (an image that jumps
// to itself) is stopped with "I-022 : ERROR : Step limit reached" and the caller goes on. A step
// stands for a bounded amount of work, about what the cheapest instructions do, so that the budget
// bounds the run's time as well as its length, whatever the run does. An instruction takes one
// step, and more where its work grows with what it is given:
// - SET and UNSET: one per name they list (at least one), and a SET one more for every 32 slots
//   in use that its search for a free slot passes in a pool with holes (kSlotsPerStep);
// - CALC: one per operation (at least one, and one per operand beyond the first where an image
//   gives it more operands than operations); a float remainder kScriptRemainderPassSteps more per
//   pass of its subtraction (SubtractWhileAbove's Passes, at least one), each pass taking as long
//   as several operations; and a step per kScriptCalcTextCharsPerStep characters of each text it
//   loads as an operand, of each join's result and of each pair of texts it compares (a CALC may
//   load 255 texts of 255 characters);
// - CALLEXT: kScriptHostCallSteps, for what host routines do with their numbers (a cursor's walk
//   over the links it may take, a texture swap over a mesh's polygons), and what a routine that
//   does more charges itself (ChargeScriptSteps: a point on a way's curve, kScriptCurvePointSteps);
// - wherever a text is read as a number (SME, IF, IFNT, INC and DEC of a text, a text set into a
//   host number, a host routine's arguments, strtoint and strtofloat): the steps the script value
//   charges for the reading's work, a step per kTextWorkPerStep characters and more for a float
//   text that needs the long exact conversion (engine/base/scriptvalue.h).
// Every other instruction does little enough to count as one step: a text holds 255 characters,
// which a move copies into the value's own buffer, a RET frees no more slots and procedures than
// the SETs and PROCs of its call took, and the slot pool frees any slot without moving the others.
// Counting instructions alone, a loop of one CALC of 200 text joins ran for two minutes before it
// stopped, one of 120 float remainders would have run for hours, one of a SET and an UNSET of 255
// names for minutes, and one of SMEs of texts of 241 digits half a minute. An instruction's steps
// beyond its first are counted after it has run: the instruction after the one whose steps
// overran the budget is the one refused.
constexpr uint64_t kScriptStepBudget = 50000000;
constexpr int64_t kScriptRemainderPassSteps = 4;
constexpr int64_t kScriptHostCallSteps = 32;
constexpr int64_t kScriptCurvePointSteps = 32;
constexpr int64_t kScriptCalcTextCharsPerStep = 32;

// One variable slot. Value is the slot's own value (Own) or, while a host variable stands in
// for it during a run, that host variable.
class TSVariable {
 public:
  int32_t NameIndex = 0;
  TQzVariant Own;
  TQzVariant* Value = &Own;
  bool InUse = false;
  int32_t Number = 0;       // its place in the interpreter's pool
  uint32_t Generation = 0;  // counts allocations; a pointer handle names one of them
  TSVariable* Below = nullptr;  // while bound: the binding of its name it hides, or null

  TSVariable() = default;
  TSVariable(const TSVariable&) = delete;
  TSVariable& operator=(const TSVariable&) = delete;
};

// One parameter descriptor of a PROC.
class TSProcPar {
 public:
  uint16_t NameIndex = 0;
  uint8_t Family = 0;
  int32_t Value = -1;
  uint8_t Flags = 0;  // 2: passed by reference ("@")
};

// One script procedure. Params and ResultPar are owned (the assembler fills them; the
// interpreter leaves them empty).
class TSProcedure {
 public:
  int32_t NameIndex = 0;
  TList Params;  // of TSProcPar*
  TSProcPar* ResultPar = nullptr;
  int32_t Entry = 0;
  int32_t CallDepth = 0;  // number of open CALLs when the PROC ran
  void* EntryCode = nullptr;  // the interpreter's decoded instruction at Entry, if any

  TSProcedure() = default;
  TSProcedure(const TSProcedure&) = delete;
  TSProcedure& operator=(const TSProcedure&) = delete;
  ~TSProcedure();
};

// ---- State of the run (read by the error reporter, host routines and tests)
extern int32_t CodeSize;
extern int32_t ProgramCounter;
extern TQzVariant Accumulator;
extern int32_t StackDepth;       // 0 = empty; the top is value number StackDepth
extern int32_t ScriptStackBase;  // the depth a run starts with; 0
extern int32_t TempCount;
extern bool ScriptRunning;
extern bool QuitFlag;

// Unit start and end: creates and frees the pools; ScriptRunning := False.
void InitInterpreter();
void FreeInterpreter();

// Runs the image of Length bytes. Result: the accumulator's value as text after an ordinary end
// (also after an interpreter error), "running already" while a run is under way, "NO DATA" for
// an image whose size word is 0, "0" after an error in a CALC instruction and after a refused
// image. Flag is accepted for the callers' sake and changes nothing.
void RunScript(const uint8_t* Image, size_t Length, bool Flag, std::string& Result);
std::string RunScript(const std::vector<uint8_t>& Image);
// RunScript for a caller that does not read the result (the game's runners): the same run with
// the same state after it, without making the result's text.
void RunScriptForEffect(const uint8_t* Image, size_t Length);
// Why RunScript would refuse the image of Length bytes, or "" when it takes it: its size word,
// its trailer and its names must lie within the bytes given, the size within the code buffer.
std::string CheckScriptImage(const uint8_t* Image, size_t Length);

// Value n (1..StackDepth) of the value stack.
const TQzVariant& ValueStackEntry(int32_t N);

// ---- Calling protocol of host routines: pops take the arguments first to last through the
// accumulator; while ScriptErrorFlag is set they return 0, 0.0 or "" and leave the stack. A
// routine whose work goes beyond what kScriptHostCallSteps stands for charges the rest to the
// run's step budget (ChargeScriptSteps), as its call's own steps.
inline void ChargeScriptSteps(int64_t Steps) { ScriptChargedSteps += Steps; }
int32_t PopInt();
float PopFloat();
std::string PopString();
// Pushes may fill the stack's 2,001 values; a push past the last one reports
// "I-010 : ERROR : Stack overflow" and stores nothing.
void PushInt(int32_t N);
void PushFloat(float X);
void PushString(const std::string& S);

// A reference made by PUSHPOINTER: a handle that names one allocation of a variable slot. It is
// valid while that allocation lasts during the run; any other value reports
// "I-021 : ERROR : Invalid pointer (...)" and gives null or false.
// Not the variable's address: a 64-bit address does not fit a 32-bit script integer, and a
// number taken from a script is no safe address to write through.
TQzVariant* ScriptPointerTarget(int32_t Handle);
// Reads the variable as a float; writes a float into it keeping its kind (an own integer
// variable takes the rounded number, a text the number with 3 decimals; a host variable
// converts into its registered type).
bool ScriptPointerGetFloat(int32_t Handle, float& X);
bool ScriptPointerSetFloat(int32_t Handle, float X);

// ---- Remainder of a float by repeated subtraction
//
// r := Left; while r > Right: r := r - Right, every step rounded in T. Gives the value the loop
// ends with, or false when the loop would never end (Right not above 0 while r > Right, r
// infinite, or Right too small to change r). Instead of stepping it jumps: while every value
// the loop passes is a multiple of one power of two below 2^digits no step rounds, and the
// result is Left - k * Right exactly (fmod); otherwise within one binade [2^e, 2^(e+1)) every
// step after the first subtracts the same rounded amount, so the steps that stay in the binade
// are counted at once. Exact for finite numbers of T above its denormal range. Passes, when
// given, counts the passes of the loop below (at least one, at most a few per binade between
// Left and Right), each a bounded amount of work.
template <typename T>
bool SubtractWhileAbove(T Left, T Right, T& Result, uint32_t* Passes = nullptr) {
  constexpr int kDigits = std::numeric_limits<T>::digits;
  static_assert(kDigits <= 64);
  using U = unsigned long long;
  const T b = Right;
  T r = Left;
  // (Powers of two scale through scalbn, which is ldexp without its check for errno, and whole
  // numbers become integers through llrint, exact for them in any rounding mode, where a
  // conversion toward zero switches the x87 rounding mode: for long double, those two took most
  // of a pass's time.)
  // A whole number 0 <= x < 2^kDigits as an integer.
  auto whole = [](T x) {
    constexpr U kTop = U(1) << (kDigits - 1);
    if (x >= static_cast<T>(kTop)) return kTop | static_cast<U>(std::llrint(x - static_cast<T>(kTop)));
    return static_cast<U>(std::llrint(x));
  };
  // The exponent of the lowest set bit of a finite non-zero x whose exponent is e.
  auto quantum = [&whole](T x, int e) {
    const U m = whole(std::scalbn(std::fabs(x), kDigits - 1 - e));
    const int tz = m == 0 ? kDigits : std::countr_zero(m);  // below kDigits, as m < 2^kDigits
    return e - (kDigits - 1) + tz;
  };
  int qb = 0;  // quantum(b), once b is known to be above 0
  uint32_t passes = 0;
  for (;; ++passes) {
    if (Passes != nullptr) *Passes = passes + 1;
    if (!(r > b)) {
      Result = r;
      return true;
    }
    if (!(b > 0) || std::isinf(r)) return false;
    if (passes == 0) qb = quantum(b, std::ilogb(b));
    const int er = std::ilogb(r);
    // (r's own quantum matters only where b's is within kDigits of er.)
    if (er - qb < kDigits && er - std::min(quantum(r, er), qb) < kDigits) {
      const T m = std::fmod(r, b);
      Result = (m == 0) ? b : m;
      return true;
    }
    // Some step rounds. b lies below the binade of r (else both would be multiples of its
    // spacing), so b / spacing is no whole number.
    const int ue = er - (kDigits - 1);  // the spacing of the binade is 2^ue
    const T lo = std::scalbn(T(1), er);
    const T next = r - b;
    if (next == r) return false;
    r = next;
    if (r < lo) continue;
    const T next2 = r - b;
    if (next2 == r) return false;
    if (next2 < lo) {
      r = next2;
      continue;
    }
    const U R = whole(std::scalbn(r, -ue));
    const U D = R - whole(std::scalbn(next2, -ue));
    const U L = U(1) << (kDigits - 1);
    // ceil(b / 2^ue), below 2^(kDigits-1) as b is below the binade, without ceil's switch of the
    // rounding mode either.
    const T y = std::scalbn(b, -ue);
    U C = static_cast<U>(std::llrint(y));
    if (static_cast<T>(C) < y) ++C;
    // The step from R - j*D lands in the binade while R - j*D - C >= L.
    if (R - L >= C) {
      const U n = (R - L - C) / D + 1;
      r = std::scalbn(static_cast<T>(R - n * D), ue);
    }
  }
}

// Test and fuzzing seams, never reachable through a user-visible option.
namespace interpreter_test {
// Ends a run with "I-022 : ERROR : Step limit reached" after this many steps in place of
// kScriptStepBudget (which SetStepLimit(kScriptStepBudget) restores).
void SetStepLimit(uint64_t Steps);
// False: runs read every instruction from the code as it goes, as the reference the decoded runs
// are checked against; true (the default) runs the code decoded once per image.
void SetDecodedRuns(bool On);
// Pointer handles made from now on are the same as after InitInterpreter.
void ResetPointerGenerations();
// The names of the rows of the instruction table (single instructions and the runs taken as
// one), in its order, and those the decoder has made for the image linked last.
std::vector<std::string> InstructionNames();
std::vector<std::string> DecodedInstructionNames();
}  // namespace interpreter_test
