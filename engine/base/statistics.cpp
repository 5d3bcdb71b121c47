/*
 * Keeps the process-wide InfoScreenData. A static object initializes it, and the tick calls switch
 * CounterBank between 2 and 3. Memory blocks are registered in slots 1 to 60 of three parallel
 * arrays, with the peak slot count and byte total recorded on each addition.
 */
#include "engine/base/statistics.h"

#include <cstring>

#include "engine/base/diagnostics.h"

TInfoScreenData InfoScreenData;

namespace {
struct InfoScreenStart {
  InfoScreenStart() { InitInfoScreen(InfoScreenData); }
} g_start;
}  // namespace

void InitInfoScreen(TInfoScreenData& info) {
  std::memset(&info, 0, sizeof(info));
  info.CounterBank = 3;
}

void InfoScreenBeginTick(TInfoScreenData& info) { info.CounterBank = 2; }

void InfoScreenEndTick(TInfoScreenData& info) { info.CounterBank = 3; }

void ClearInfoCounters(TInfoScreenData& info) { std::memset(info.CallCounters, 0, sizeof(info.CallCounters)); }

// The first free slot from 1 is taken. When all 60 are in use, slot 60 is overwritten after the
// warning and its earlier block is lost.
void AddMemoryBlock(TInfoScreenData& info, void* p, int32_t size, const std::string& name) {
  int k = 0;
  for (int i = 1; i <= kInfoBlockSlots; ++i) {
    if (!info.BlockPointers[i]) {
      k = i;
      break;
    }
  }
  if (k == 0) {
    SYS_Warning("Warning: InfoScreen: More then 60 MemoryBlocks are allocatet!");
    k = kInfoBlockSlots;
  }
  info.BlockPointers[k] = p;
  info.BlockNames[k] = name;
  info.BlockSizes[k] = size;
  ++info.BlockAdds;
  ++info.BlockAddsTotal;
  uint32_t used = 0, total = 0;
  // The peaks are recounted over every occupied slot, so removed blocks no longer count.
  for (int i = 1; i <= kInfoBlockSlots; ++i) {
    if (!info.BlockPointers[i]) continue;
    ++used;
    total += static_cast<uint32_t>(info.BlockSizes[i]);
  }
  if (used > info.MaxBlocksUsed) info.MaxBlocksUsed = used;
  if (total > info.MaxBlockBytes) info.MaxBlockBytes = total;
}

void RemoveMemoryBlock(TInfoScreenData& info, void* p) {
  // A null p would otherwise match, and clear, a free slot. Only the pointer is cleared; the stale
  // name and size are ignored because the totals skip null slots.
  if (!p) return;
  for (int i = 1; i <= kInfoBlockSlots; ++i) {
    if (info.BlockPointers[i] == p) {
      info.BlockPointers[i] = nullptr;
      return;
    }
  }
}
