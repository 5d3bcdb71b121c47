// The building script's 20 ms gate in the tick counter's unsigned arithmetic, and its runs in the
// main loop between the paced frames.
#include <gtest/gtest.h>

#include <QTimer>

#include <string>
#include <vector>

#include "apps/brumin/mainform.h"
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

// Over a second of the real main loop the script runs by its gate, every 21 ms or so, while the
// frames stay paced at about 60 a second: the wait for the next frame ends when the script falls
// due. Run in the 16 ms frames only, it would come in every second one, about 31 times a second.
TEST_F(BruminFrame, MainLoopRunsTheScriptAbout50TimesASecondBetweenPacedFrames) {
  const std::string image = Compile({"var x:integer;", "Begin", "  x:=x+1;", "End;"});
  ASSERT_FALSE(image.empty());
  brumin::MainForm form;
  bool started = false;
  uint32_t start = 0;
  unsigned long runs0 = 0, frames0 = 0;
  double runsPerSecond = 0.0, framesPerSecond = 0.0;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &form, [&] {
    if (form.terminated() || form.frames() < 1) return;
    const uint32_t now = platform::Ticks();
    if (!started) {
      started = true;
      form.CodeStream = image;
      form.ScriptGate = brumin::TScriptGate{};
      start = now;
      runs0 = form.scriptRuns();
      frames0 = form.frames();
      return;
    }
    const int32_t elapsed = platform::TicksSince(start, now);
    if (elapsed < 1000) return;
    // Counted over the time that passed, so a late poll changes nothing.
    runsPerSecond = static_cast<double>(form.scriptRuns() - runs0) * 1000.0 / elapsed;
    framesPerSecond = static_cast<double>(form.frames() - frames0) * 1000.0 / elapsed;
    form.close();
  });
  poll.start(5);
  form.FormCreate();
  ASSERT_EQ(form.failedStep(), 0);
  ASSERT_TRUE(started);
  EXPECT_FALSE(ScriptErrorFlag) << LastScriptError.Message;
  EXPECT_GE(runsPerSecond, 38.0);
  EXPECT_LE(runsPerSecond, 55.0);
  EXPECT_GE(framesPerSecond, 20.0);
  EXPECT_LE(framesPerSecond, 70.0);
}

}  // namespace

}  // namespace test_apps_brumin_scriptgate_test
