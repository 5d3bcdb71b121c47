#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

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

uint32_t g_now = 0;
uint32_t FakeTicks() { return g_now; }

// The loop run by the test's own clock: each wait moves it on by its length; a frame may take time
// of its own. Nothing depends on how fast the machine is.
class ClockedLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 50000;
    platform::SetTickSource(FakeTicks);
    appcommon::SetMainLoopWait([](int32_t ms) {
      ASSERT_GE(ms, 1);
      ASSERT_LE(ms, appcommon::kFrameIntervalMs);
      g_now += static_cast<uint32_t>(ms);
    });
  }
  void TearDown() override {
    appcommon::SetMainLoopWait(nullptr);
    platform::SetTickSource(nullptr);
  }
};

// Work with a clock of its own runs in the wait after a frame as soon as it falls due, before the
// next frame; work that is not due leaves the frames to their pace.
TEST_F(ClockedLoop, DueWorkRunsInTheWaitAsItFallsDueBeforeTheNextFrame) {
  std::string trace;
  bool terminated = false;
  bool pending = false;
  uint32_t dueAt = 0, ranAt = 0;
  const appcommon::TDueWork work{[&]() -> uint32_t {
                                   if (!pending) return UINT32_MAX;
                                   const int32_t left = platform::TicksSince(platform::Ticks(), dueAt);
                                   return left > 0 ? static_cast<uint32_t>(left) : 0;
                                 },
                                 [&] {
                                   trace += "w";
                                   ranAt = platform::Ticks();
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
  EXPECT_EQ(ranAt, 50005u);
}

// Work due every 21 ms (as the building editor's script) beside frames that take from no time to
// more than their interval: the frames start an interval apart, or right after one that took
// longer; the work runs the moment it falls due, or, when that moment falls inside a frame, right
// after that frame. Neither the frames' pace nor the waits hold it back.
TEST_F(ClockedLoop, DueWorkRunsWhenDueOrRightAfterTheFrameItFellDueIn) {
  constexpr uint32_t kEvery = 21;
  for (const uint32_t frameTakes : {0u, 5u, 16u, 20u, 40u, 50u}) {
    SCOPED_TRACE(frameTakes);
    g_now = 50000;
    const uint32_t begin = g_now;
    uint32_t last = 0;
    bool ranOnce = false;
    std::vector<uint32_t> frameStarts, runs;
    const appcommon::TDueWork work{[&]() -> uint32_t {
                                     if (!ranOnce) return 0;
                                     const uint32_t passed = platform::Ticks() - last;
                                     return passed >= kEvery ? 0 : kEvery - passed;
                                   },
                                   [&] {
                                     last = platform::Ticks();
                                     ranOnce = true;
                                     runs.push_back(last);
                                   }};
    appcommon::RunMainLoop([&] { return g_now - begin >= 1000; },
                           [&] {
                             frameStarts.push_back(g_now);
                             g_now += frameTakes;
                           },
                           work);
    ASSERT_GE(frameStarts.size(), 2u);
    for (size_t i = 1; i < frameStarts.size(); ++i)
      ASSERT_EQ(frameStarts[i] - frameStarts[i - 1],
                std::max<uint32_t>(frameTakes, appcommon::kFrameIntervalMs)) << "frame " << i;
    ASSERT_GE(runs.size(), 2u);
    for (size_t i = 1; i < runs.size(); ++i) {
      uint32_t expected = runs[i - 1] + kEvery;
      for (const uint32_t s : frameStarts)
        if (expected > s && expected < s + frameTakes) expected = s + frameTakes;
      ASSERT_EQ(runs[i], expected) << "run " << i;
    }
  }
}

}  // namespace

}  // namespace test_apps_common_mainloop_test
