// The host procedures through which a building script moves the preview meshes: each takes its
// arguments from the script stack, first argument first, and works on the preview blocks it was
// pointed at. Block numbers outside 1..10 and texture entries outside 1..20 are ignored (their
// arguments are still taken).
#pragma once

#include <cstdint>

#include "apps/brumin/preview.h"

namespace brumin {

// Every name the form adds for its scripts: the variable "frame" (held at `frame`) and the
// procedures below, which move `blocks`. Registered after the building commands
// (RegisterBuildingHostNames), so these are the ones a script reaches for the names both register.
// The form registers its names here and nowhere else, and so does whatever runs its scripts
// without the form.
void RegisterPreviewNames(TPreviewBlocks* blocks, int32_t* frame);

// The blocks the procedures move; nullptr: they only take their arguments.
void SetPreviewHostBlocks(TPreviewBlocks* blocks);

// "SetRotation" (block, roll, gier, nick), "SetPosition" (block, x, y, z), "SetNick", "SetGier",
// "SetRoll" (block, angle): the block's script placement.
void SetRotationRoutine();
void SetPositionRoutine();
void SetNickRoutine();
void SetGierRoutine();
void SetRollRoutine();
// "SetTexture" (block, entry, steps): the entry's texture slot moved steps - 1 times along its
// animation ring (not at all for steps <= 1); a slot without a ring steps to 0, which stays 0. A
// walk longer than a host call's steps stand for charges the slots beyond them to the run.
void SetTextureRoutine();
// "GetProducity": 1.0.
void GetProducityRoutine();

}  // namespace brumin
