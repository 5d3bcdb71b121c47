// The building script's 20 ms gate in the tick counter's unsigned arithmetic, and its runs in the
// main loop between the paced frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/brumin/mainform.h"
#include "apps/common/mainloop.h"
#include "platform/platform.h"
#include "script/compiler.h"
#include "script/interpreter.h"
#include "script/sdatabase.h"
#include "script/sourcecompiler.h"
#include "tests/apps/brumin/form_fixture.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_apps_brumin_scriptgate_test {

namespace {

// Passes of the frame at the given ticks, and whether each runs the script.
struct Passes {
  const char* what;
  std::vector<uint32_t> ticks;
  std::vector<bool> runs;
};

const Passes kPasses[] = {
    {"first pass runs", {5000}, {true}},
    {"first pass runs at a tick above 2^31", {0x90000000u}, {true}},
    {"before a first run the gate counts from tick 0", {0, 20, 21}, {false, false, true}},
    {"two passes within 20 ms run once", {1000, 1010, 1020}, {true, false, false}},
    {"exactly 20 ms later does not run, 21 ms later runs", {1000, 1020, 1021}, {true, false, true}},
    {"each run restarts the interval", {1000, 1021, 1040, 1042}, {true, true, false, true}},
    {"within 20 ms across the wrap does not run", {0xFFFFFFF0u, 0x00000002u, 0x00000005u}, {true, false, true}},
    {"the last 20 ms before the wrap run on every pass", {0xFFFFFFEEu, 0xFFFFFFF5u, 0xFFFFFFFEu}, {true, true, true}},
    {"a run due before the wrap and missed there is due after the wrap",
     {0xFFFFFFE0u, 0x00000010u, 0x00000020u, 0x00000025u},
     {true, true, false, true}},
    {"a run 20 ms before the wrap and a pass just after it", {0xFFFFFFECu, 0x00000000u, 0x00000001u},
     {true, false, true}},
    {"a run 30 days back is due", {1000, 1000 + 30u * 86400000u}, {true, true}},
};

// The gate compares in unsigned 32-bit ticks: more than 20 ms after the last run, on every pass
// once last run + 20 has wrapped, and once the counter itself has wrapped since the last run.
TEST(ScriptGate, RunsAbove20MsInUnsignedTicksAndOnEveryPassJustBeforeTheWrap) {
  for (const Passes& p : kPasses) {
    brumin::TScriptGate gate;
    for (size_t i = 0; i < p.ticks.size(); ++i) {
      const bool due = gate.Due(p.ticks[i]);
      EXPECT_EQ(due, p.runs[i]) << p.what << ", pass " << i;
      // The wait it asks for ends exactly where it falls due.
      const uint32_t wait = gate.MsUntilDue(p.ticks[i]);
      EXPECT_EQ(wait == 0, due) << p.what << ", pass " << i;
      if (!due) {
        EXPECT_FALSE(gate.Due(p.ticks[i] + wait - 1)) << p.what << ", pass " << i;
        EXPECT_TRUE(gate.Due(p.ticks[i] + wait)) << p.what << ", pass " << i;
      }
      if (due) gate.Ran(p.ticks[i]);
    }
  }
}

uint32_t g_now = 0;
uint32_t FakeTicks() { return g_now; }

class BruminFrame : public brumin_test::BruminForm {
 protected:
  void TearDown() override {
    appcommon::SetMainLoopWait(nullptr);
    platform::SetTickSource(nullptr);
    ScriptErrorFlag = false;
    BruminForm::TearDown();
  }

  // The image of a script, which must compile.
  static std::string Compile(const std::vector<std::string>& source) {
    std::vector<std::string> assembler;
    TScriptStream code;
    EXPECT_TRUE(CompileScript(source, assembler, code)) << LastScriptError.Message;
    return std::string(code.Bytes.begin(), code.Bytes.end());
  }
};

// The form's frame: the script runs by the gate, the view is redrawn on every pass, and the script
// reaches the form's "frame" and host procedures.
TEST_F(BruminFrame, FrameRunsTheScriptByTheGateAndRedrawsEveryPass) {
  RunForm([](brumin::MainForm& f) {
    platform::SetTickSource(FakeTicks);
    // Without a script nothing runs; the view is still redrawn.
    const int32_t frame0 = f.Frame;
    const unsigned long runs0 = f.scriptRuns();
    g_now = 100000;
    f.drawtimerTimer();
    EXPECT_EQ(f.scriptRuns(), runs0);
    EXPECT_EQ(f.Frame, frame0 + 1);

    f.CodeStream = Compile({"defineproc setposition,getproducity;", "definevar frame;", "var p:float;", "Begin",
                            "  setposition(1,0.0,10.0,frame);", "  p:=getproducity();", "End;"});
    ASSERT_FALSE(f.CodeStream.empty());
    for (const Passes& p : kPasses) {
      f.ScriptGate = brumin::TScriptGate{};
      for (size_t i = 0; i < p.ticks.size(); ++i) {
        const unsigned long runs = f.scriptRuns();
        const int32_t frame = f.Frame;
        g_now = p.ticks[i];
        ScriptRunning = true;  // the frame clears it
        f.drawtimerTimer();
        EXPECT_FALSE(ScriptRunning);
        EXPECT_EQ(f.scriptRuns(), runs + (p.runs[i] ? 1 : 0)) << p.what << ", pass " << i;
        EXPECT_EQ(f.Frame, frame + 1) << p.what << ", pass " << i;
        EXPECT_FALSE(ScriptErrorFlag) << p.what << ": " << LastScriptError.Message;
      }
    }
    platform::SetTickSource(nullptr);
  });
}

// The form's real main loop, run by the test's own clock: each wait between frames moves it on by
// its length, and nothing else does. The script runs the moment it falls due, 21 ms after its last
// run, between the frames, which keep their pace of one every 16 ms. Run in the frames only, it
// would come in every second one, 32 ms apart. (The rate on a real clock is measured in
// bench/brumin_main_loop.cpp.)
TEST_F(BruminFrame, MainLoopRunsTheScriptAsItFallsDueBetweenPacedFrames) {
  const std::string image = Compile({"var x:integer;", "Begin", "  x:=x+1;", "End;"});
  ASSERT_FALSE(image.empty());
  brumin::MainForm form;
  bool started = false;
  uint32_t start = 0;
  unsigned long runsSeen = 0, framesSeen = 0;
  std::vector<uint32_t> runs, frames;  // the ticks of each
  g_now = 100000;
  platform::SetTickSource(FakeTicks);
  appcommon::SetMainLoopWait([&](int32_t ms) {
    if (!started) {
      started = true;
      form.CodeStream = image;
      form.ScriptGate = brumin::TScriptGate{};
      start = g_now;
      runsSeen = form.scriptRuns();
      framesSeen = form.frames();
    }
    // Whatever the loop did since the last wait, it did at the tick the clock shows now.
    for (; runsSeen < form.scriptRuns(); ++runsSeen) runs.push_back(g_now);
    for (; framesSeen < form.frames(); ++framesSeen) frames.push_back(g_now);
    if (g_now - start >= 1000) {
      form.close();
      return;
    }
    g_now += static_cast<uint32_t>(ms);
  });
  form.FormCreate();
  appcommon::SetMainLoopWait(nullptr);
  platform::SetTickSource(nullptr);
  ASSERT_EQ(form.failedStep(), 0);
  ASSERT_TRUE(started);
  EXPECT_FALSE(ScriptErrorFlag) << LastScriptError.Message;
  ASSERT_GE(runs.size(), 40u);
  for (size_t i = 1; i < runs.size(); ++i)
    ASSERT_EQ(runs[i] - runs[i - 1], brumin::TScriptGate::kIntervalMs + 1) << "run " << i;
  ASSERT_GE(frames.size(), 50u);
  for (size_t i = 1; i < frames.size(); ++i)
    ASSERT_EQ(frames[i] - frames[i - 1], static_cast<uint32_t>(appcommon::kFrameIntervalMs)) << "frame " << i;
}

}  // namespace

}  // namespace test_apps_brumin_scriptgate_test
