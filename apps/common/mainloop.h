// The main loop of both editors: pending events, then one frame, until the program is told to
// terminate.
#pragma once

#include <cstdint>
#include <functional>

namespace appcommon {

// About 60 frames a second, as a display's refresh would pace them. A loop that drew again at once
// would keep a core busy redrawing a picture that has not changed.
constexpr int32_t kFrameIntervalMs = 16;

// Work with a clock of its own that runs between frames (the building editor's script): the
// milliseconds until it is next due (0: due now), and the work, which runs only when it is due.
struct TDueWork {
  std::function<uint32_t()> MsUntilDue;
  std::function<void()> Run;
};

// Repeats { process all pending events; one frame } until `terminated` is true; it is asked
// again after the events, so a close handled there draws no further frame. Frames come at most at
// the display's rate: the rest of each interval waits for events. `due` work that falls due in
// that wait runs then, so the wait never holds it back.
void RunMainLoop(const std::function<bool()>& terminated, const std::function<void()>& frame,
                 const TDueWork& due = {});

// Test seam: when set, each wait between frames calls `wait` with its length in milliseconds in
// place of handling events for that long, so a test whose tick source `wait` moves on runs the
// loop by that clock alone (nullptr restores the real wait).
void SetMainLoopWait(std::function<void(int32_t ms)> wait);

}  // namespace appcommon
