#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <cstdint>
#include <string>

#include "apps/common/mainloop.h"
#include "platform/platform.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_apps_common_mainloop_test {

namespace {

TEST(MainLoop, EndsAtOnceWhenTerminationWasRequested) {
  int frames = 0;
  appcommon::RunMainLoop([] { return true; }, [&] { ++frames; });
  EXPECT_EQ(frames, 0);
}

// Each pass handles the pending events before its frame, and a request to terminate made while
// events are handled draws no further frame.
TEST(MainLoop, HandlesPendingEventsBeforeEachFrameAndStopsAfterTheRequest) {
  std::string trace;
  bool terminated = false;
  QTimer::singleShot(0, [&] { trace += "e"; });
  appcommon::RunMainLoop([&] { return terminated; },
                         [&] {
                           trace += "f";
                           if (trace.size() == 4) QTimer::singleShot(0, [&] { terminated = true; });
                         });
  // e f f f (request posted) then the request is handled before a further frame.
  EXPECT_EQ(trace, "efff");
}

TEST(MainLoop, ARequestMadeByTheFrameItselfEndsTheLoop) {
  int frames = 0;
  bool terminated = false;
  appcommon::RunMainLoop([&] { return terminated; },
                         [&] {
                           ++frames;
                           terminated = frames == 3;
                         });
  EXPECT_EQ(frames, 3);
}

// Work with a clock of its own runs in the wait after a frame as soon as it falls due, before the
// next frame; work that is not due leaves the frames to their pace.
TEST(MainLoop, DueWorkRunsInTheWaitAsItFallsDueBeforeTheNextFrame) {
  std::string trace;
  bool terminated = false;
  bool pending = false;
  uint32_t dueAt = 0;
  const appcommon::TDueWork work{[&]() -> uint32_t {
                                   if (!pending) return UINT32_MAX;
                                   const int32_t left = platform::TicksSince(platform::Ticks(), dueAt);
                                   return left > 0 ? static_cast<uint32_t>(left) : 0;
                                 },
                                 [&] {
                                   trace += "w";
                                   pending = false;
                                 }};
  appcommon::RunMainLoop([&] { return terminated; },
                         [&] {
                           trace += "f";
                           if (trace == "f") {
                             pending = true;
                             dueAt = platform::Ticks() + 5;  // within the frame's interval
                           }
                           terminated = trace.size() == 4;
                         },
                         work);
  EXPECT_EQ(trace, "fwff");
}

}  // namespace

}  // namespace test_apps_common_mainloop_test
