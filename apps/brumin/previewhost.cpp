/*
 * Host procedures through which a building script sets the script placement and the texture slots
 * of the preview blocks. RegisterPreviewNames points the routines at a block array through the
 * file-wide g_blocks, binds "frame" to the caller's integer and registers each routine under its
 * script name. Each routine pops every argument before it looks at g_blocks or the block number.
 */
#include "apps/brumin/previewhost.h"

#include <algorithm>

#include "apps/brumin/textures.h"
#include "script/interpreter.h"
#include "script/sdatabase.h"

namespace brumin {

namespace {

// Null until SetPreviewHostBlocks is called; while it is null, the routines pop their arguments
// and change nothing.
TPreviewBlocks* g_blocks = nullptr;

// The script placement of a block number, nullptr when it names none.
TPreviewPlacement* Placement(int32_t block) {
  // Blocks 1..10 are the used elements of TPreviewBlocks; element 0 is never handed out.
  if (!g_blocks || block < 1 || block > 10) return nullptr;
  return &(*g_blocks)[static_cast<size_t>(block)].ScriptPlacement;
}

// The member pointer chooses which of the three angles is set. The block, the first argument, is
// popped before the angle.
void SetAngle(float TPreviewPlacement::*angle) {
  TPreviewPlacement* p = Placement(PopInt());
  const float value = PopFloat();
  if (p) p->*angle = value;
}

}  // namespace

void RegisterPreviewNames(TPreviewBlocks* blocks, int32_t* frame) {
  SetPreviewHostBlocks(blocks);
  AddExtVar("frame", 0, frame);
  // The count after the type string matches each procedure's arguments: 4 for a block and three
  // values, 2 for a block and one angle, 3 for SetTexture and 0 for GetProducity.
  AddExtProc("SetRotation", SetRotationRoutine, "", 4, 0);
  AddExtProc("SetPosition", SetPositionRoutine, "", 4, 0);
  AddExtProc("SetNick", SetNickRoutine, "", 2, 0);
  AddExtProc("SetGier", SetGierRoutine, "", 2, 0);
  AddExtProc("SetRoll", SetRollRoutine, "", 2, 0);
  AddExtProc("SetTexture", SetTextureRoutine, "", 3, 0);
  AddExtProc("GetProducity", GetProducityRoutine, "FLOAT", 0, 1);
}

void SetPreviewHostBlocks(TPreviewBlocks* blocks) { g_blocks = blocks; }

void SetRotationRoutine() {
  TPreviewPlacement* p = Placement(PopInt());
  // The declarators of one declaration are initialized left to right, so roll, gier and nick are
  // popped in that order, the argument order after the block.
  const float roll = PopFloat(), gier = PopFloat(), nick = PopFloat();
  if (!p) return;
  p->Roll = roll;
  p->Gier = gier;
  p->Nick = nick;
}

void SetPositionRoutine() {
  TPreviewPlacement* p = Placement(PopInt());
  const float x = PopFloat(), y = PopFloat(), z = PopFloat();
  if (!p) return;
  p->X = x;
  p->Y = y;
  p->Z = z;
}

void SetNickRoutine() { SetAngle(&TPreviewPlacement::Nick); }
void SetGierRoutine() { SetAngle(&TPreviewPlacement::Gier); }
void SetRollRoutine() { SetAngle(&TPreviewPlacement::Roll); }

void SetTextureRoutine() {
  const int32_t block = PopInt(), entry = PopInt(), steps = PopInt();
  // Texture entries are numbered from 1 and stored from index 0.
  if (!g_blocks || block < 1 || block > 10 || entry < 1 || entry > kBlockTextureSlots) return;
  uint16_t& slot = (*g_blocks)[static_cast<size_t>(block)].Mesh.TextureSlots[entry - 1];
  // A ring's walk reads up to a few hundred slots, more than the call's own steps stand for.
  int64_t walked = 0;
  // Widened before subtracting, so steps = INT32_MIN cannot overflow. Steps of 1 gives 0 moves,
  // and steps of 0 gives -1.
  slot = RingSlotAfter(slot, static_cast<int64_t>(steps) - 1, &walked);
  // Only the walk beyond what one host call is charged for is added: walked = kScriptHostCallSteps
  // + 5 charges 5, and any shorter walk charges nothing.
  ChargeScriptSteps(std::max<int64_t>(0, walked - kScriptHostCallSteps));
}

// Pops nothing and always returns 1.0.
void GetProducityRoutine() { PushFloat(1.0f); }

}  // namespace brumin
