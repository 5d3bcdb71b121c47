#include "economy/gameplay.h"

#include "engine/base/diagnostics.h"

// The game's start of this unit also fills its construction limits and arms the building placement;
// the building program reads neither, so only the log line is kept.
void BuildingGameplayStart() { SYS_Warning("Gameplay Initialization"); }
