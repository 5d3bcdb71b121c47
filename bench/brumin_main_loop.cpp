// The building editor's main loop on the machine's own clock: how often the script runs and how
// many frames the view draws in a second of the loop, the sample building's base folder open and a
// small script compiled. On a quiet machine the script comes about 47 times a second (every 21 ms,
// between the frames) and the frames about 60 times; a busy machine gives fewer of both.
//
// The rule behind the rates (the script runs the moment it falls due, the frames keep their 16 ms
// pace) is tested on a clock of the test's own in tests/apps/brumin/scriptgate_test.cpp; here it
// meets the real clock. No outside reference runs the same work: the program prints its rates.
//
// Ours (main_loop/ours): one second of the form's main loop per iteration, counters
// script_runs_per_s and frames_per_s over the time that really passed.
//
// Needs a display:
//   QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x1024x24" bench_brumin_main_loop

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "apps/brumin/mainform.h"
#include "bench/ratio_reporter.h"
#include "engine/files/languages.h"
#include "platform/platform.h"
#include "script/sourcecompiler.h"
#include "tools/sample_building.h"
#include "tools/sample_gfx.h"

namespace {

std::string g_base;  // the base folder, with a trailing '/'

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A base folder as the editor starts on: the language file, the work folder, the sample graphics
// and building, and the ini naming the folder in the current one.
bool MakeBase(std::string& error) {
  char pattern[] = "/tmp/bench-brumin-loop-XXXXXX";
  if (!mkdtemp(pattern)) {
    error = "no temporary folder";
    return false;
  }
  const std::string base = std::string(pattern) + "/";
  std::filesystem::create_directories(base + "ui");
  std::filesystem::create_directories(base + "gfx");
  std::filesystem::create_directories(base + "buildings");
  WriteText(base + "ui/English.lgd", "HELLO\r\nHello\r\n@@\r\n^^\r\n");
  WriteText(base + brumin::kIniName, std::string(pattern) + "\r\n");
  if (!sample_gfx::WriteSampleGraphics(base, error) || !sample_building::WriteSampleBuilding(base, error)) return false;
  g_base = base;
  return true;
}

std::string CompiledImage() {
  std::vector<std::string> assembler;
  TScriptStream code;
  if (!CompileScript({"var x:integer;", "Begin", "  x:=x+1;", "End;"}, assembler, code)) return {};
  return std::string(code.Bytes.begin(), code.Bytes.end());
}

void BM_MainLoop(benchmark::State& state) {
  const std::string image = CompiledImage();
  if (image.empty()) {
    state.SkipWithError("the script does not compile");
    return;
  }
  double runs = 0, frames = 0, seconds = 0;
  for (auto _ : state) {
    // Each run starts as the program does: in the folder of the ini file (the start leaves the
    // work folder current), the languages and the form's units afresh.
    if (chdir(g_base.c_str()) != 0) {
      state.SkipWithError("cannot enter the base folder");
      return;
    }
    FreeLanguages();
    brumin::FormUnitStart();
    brumin::MainForm form;
    bool started = false;
    uint32_t start = 0;
    unsigned long runs0 = 0, frames0 = 0;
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
      runs += static_cast<double>(form.scriptRuns() - runs0);
      frames += static_cast<double>(form.frames() - frames0);
      seconds += elapsed / 1000.0;
      form.close();
    });
    poll.start(5);
    form.FormCreate();
    if (form.failedStep() != 0 || !started) {
      state.SkipWithError(("the editor did not start: step " + std::to_string(form.failedStep())).c_str());
      return;
    }
  }
  state.counters["script_runs_per_s"] = seconds > 0 ? runs / seconds : 0;
  state.counters["frames_per_s"] = seconds > 0 ? frames / seconds : 0;
}
BENCHMARK(BM_MainLoop)->Name("main_loop/ours")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::string error;
  if (!MakeBase(error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // A box would wait for an answer nobody gives: its text goes to stderr.
  platform::SetMessageBoxSink([](const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  });
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (reporter.Has("main_loop/ours"))
    std::printf("\nThe building editor's main loop: %.1f script runs and %.1f frames a second\n",
                reporter.Counter("main_loop/ours", "script_runs_per_s"),
                reporter.Counter("main_loop/ours", "frames_per_s"));
  benchmark::Shutdown();
  brumin::FormUnitEnd();
  if (chdir("/") == 0) std::filesystem::remove_all(g_base);
  return 0;
}
