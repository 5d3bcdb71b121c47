#include "apps/common/mainloop.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <utility>

#include "platform/platform.h"

namespace appcommon {

namespace {

std::function<void(int32_t)> g_wait;

// Handles events for `ms` milliseconds.
void WaitFor(int32_t ms) {
  if (g_wait) {
    g_wait(ms);
    return;
  }
  QEventLoop wait;
  QTimer::singleShot(ms, Qt::PreciseTimer, &wait, &QEventLoop::quit);
  wait.exec();
}

// Waits, handling events, until one frame interval has passed since frameStart; due work runs as it
// falls due, also when the frame itself took the whole interval.
void WaitForNextFrame(uint32_t frameStart, const std::function<bool()>& terminated, const TDueWork& due) {
  while (!terminated()) {
    if (due.Run && due.MsUntilDue() == 0) {
      due.Run();
      if (terminated()) return;
    }
    const int32_t rest = kFrameIntervalMs - platform::TicksSince(frameStart, platform::Ticks());
    if (rest <= 0) return;
    int32_t wait = std::min(rest, kFrameIntervalMs);
    // At least 1 ms, so that work still due after its run does not starve the events.
    if (due.Run) wait = static_cast<int32_t>(std::clamp<uint32_t>(due.MsUntilDue(), 1, static_cast<uint32_t>(wait)));
    WaitFor(wait);
  }
}

}  // namespace

void SetMainLoopWait(std::function<void(int32_t ms)> wait) { g_wait = std::move(wait); }

void RunMainLoop(const std::function<bool()>& terminated, const std::function<void()>& frame, const TDueWork& due) {
  while (!terminated()) {
    QApplication::processEvents(QEventLoop::AllEvents);
    if (terminated()) break;
    const uint32_t frameStart = platform::Ticks();
    frame();
    WaitForNextFrame(frameStart, terminated, due);
  }
}

}  // namespace appcommon
