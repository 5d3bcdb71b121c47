/*
 * Counts ticks across the restart of the tick counter and re-tunes a process's steps per tick from
 * how long its last pass took.
 */
#include "economy/goods/processframe.h"

#include <algorithm>
#include <cmath>

#include "engine/base/diagnostics.h"
#include "engine/base/worldstate.h"

uint32_t GameTicksSince(uint32_t at) {
  if (GameTime >= at || at > kGameTimeLast) return GameTime - at;
  // For example, with At at kGameTimeLast minus 2 and GameTime at 3, this gives 3 + 2 + 1 = 6
  // ticks.
  return GameTime + (kGameTimeLast - at) + 1;
}

void RetuneProcessSpeed(int32_t& speed, uint32_t& passStart, long double period, const std::string& text,
                        long double factor) {
  const uint32_t elapsed = GameTicksSince(passStart);
  if (period > 0.0L) {
    const long double steps = std::trunc(static_cast<long double>(elapsed) * speed / period * factor) + 1.0L;
    if (steps > kMostProcessSpeed) {
      // The shown value is capped at 9e18 so that the cast to int64_t stays in range.
      SYS_Warning(text + std::to_string(static_cast<int64_t>(std::min(steps, 9.0e18L))));
      speed = kMostProcessSpeed;
    } else {
      speed = std::max<int32_t>(1, static_cast<int32_t>(steps));
    }
  }
  passStart = GameTime;
}
