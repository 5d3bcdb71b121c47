// Counting loops run whole: a loop the compilers write as LABEL, a body of CALC and store runs,
// and INC or DEC; SME; IF; JUMP back (the instruction table's CountLoop) runs its passes here,
// the row Loop of the table: each pass one list of operations on typed values, with the
// variables' slots, kinds and the temporaries checked once when the loop is entered. A pass does
// what the dispatch's handlers do on their plain paths and counts the same steps, at once.
// Internal to the interpreter's files.
#pragma once

#include <cstdint>

#include "script/instructions.h"

namespace vm {

struct TLoopPlan;

// How a RunCountingLoop ended.
enum class TLoopEnd : uint8_t {
  Stopped,  // at the JUMP back, the budget cannot hold a whole pass
  Refused,  // at the JUMP back, nothing done: a variable is not a plain number of the kind needed
  Ended,    // the SME failed: the IF skips the JUMP
  Left,     // a run of the body cannot take its plain path: the dispatch goes on at it
};

// The plan of the counting loop I (a kFCountLoop whose JUMP has been taken once, so that the
// instructions of its body are known), or null when its body holds anything but CALC and store
// runs or when a run of it has not run whole yet (Retry then says to ask again later).
TLoopPlan* PlanCountingLoop(TFastIns& I, bool& Retry);

// The passes of the loop from its JUMP back, while Budget holds a whole pass: Budget and the
// machine are left as the dispatch would leave them at the same place. Left: At is the run the
// dispatch goes on at, with Budget as on entering its handler. Ended: at the JUMP's IF, with
// Budget as after the SME. Stopped: at the JUMP after the SME held.
TLoopEnd RunCountingLoop(TLoopPlan& Plan, int64_t& Budget, TFastIns*& At);

// Forgets the plans of the image linked before.
void ResetLoopPlans();

}  // namespace vm
