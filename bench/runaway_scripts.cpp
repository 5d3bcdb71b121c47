// Scripts that never end, run until the interpreter's step budget stops them with
// "I-022 : ERROR : Step limit reached": how long an editor's "Execute script" or preview run is
// held before the author gets it back. Two loops of one long CALC of costly operations, beside the
// empty endless loop (the reference: the cheapest step there is, the same budget):
//   text_joins        s:=s+s+...+s, 200 texts of 250 characters joined (each join cut to 255);
//   float_remainders  h:=f%g+f%g+..., 120 remainders of f = 2^127 by g = 123456789012345678901.0,
//                     each subtracting through dozens of passes;
//   empty_loop        while 1=1 do begin end.
// The step budget counts a CALC's operations and a remainder's passes, so each stops within a few
// seconds; counting instructions, the first ran about two minutes and the second would run hours.
//
// Each script is compiled once from its source, as the editors compile it, and run once before
// timing, which must end with the step limit's error at the same place every run. One timed
// iteration is one RunScript of the image, from its start to that error: the same work on the
// same input every time. Cases: <script>/ours, and <script>/vs_empty_loop the empty loop beside it.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "script/compiler.h"
#include "script/interpreter.h"
#include "script/scripts.h"
#include "script/sdatabase.h"
#include "script/sourcecompiler.h"

namespace {

const char* const kStepLimit = "I-022 : ERROR : Step limit reached";

std::string Repeated(const std::string& term, int times) {
  std::string s = term;
  for (int k = 1; k < times; ++k) s += "+" + term;
  return s;
}

struct Script {
  const char* name;
  std::vector<std::string> source;
};

const std::vector<Script>& Scripts() {
  static const std::vector<Script> scripts = {
      {"empty_loop", {"begin", "  while 1=1 do begin end;", "end;"}},
      {"text_joins",
       {"var s:string;", "begin", "  s:='" + std::string(250, 'x') + "';",
        "  while 1=1 do begin s:=" + Repeated("s", 200) + "; end;", "end;"}},
      {"float_remainders",
       {"var f,g,h:float;", "begin", "  f:=170141183460469231731687303715884105728.0;",
        "  g:=123456789012345678901.0;", "  while 1=1 do begin h:=" + Repeated("f%g", 120) + "; end;", "end;"}},
  };
  return scripts;
}

std::map<std::string, std::vector<uint8_t>>& Images() {
  static std::map<std::string, std::vector<uint8_t>> images;
  return images;
}

// One run from the start: its result text, and the error that ended it (with its position).
std::string RunToStop(const std::string& name, std::string& error) {
  ScriptRunning = false;
  ScriptErrorFlag = false;
  LastScriptError = TScriptErrorReport();
  std::string result = RunScript(Images()[name]);
  error = LastScriptError.Title + " | " + LastScriptError.Message;
  return result;
}

std::map<std::string, std::string>& Expected() {  // what the checked run gave: result and error
  static std::map<std::string, std::string> expected;
  return expected;
}

// Compiles every script and runs it once: it must stop with the step limit's error.
void Prepare() {
  InitScriptUnits();
  for (const Script& s : Scripts()) {
    std::vector<std::string> assembler;
    TScriptStream code;
    if (!CompileScript(s.source, assembler, code)) {
      std::fprintf(stderr, "%s: %s\n", s.name, LastScriptError.Message.c_str());
      std::exit(1);
    }
    Images()[s.name] = code.Bytes;
    std::string error;
    const std::string result = RunToStop(s.name, error);
    if (LastScriptError.Message != kStepLimit) {
      std::fprintf(stderr, "%s: ended with \"%s\", not the step limit\n", s.name, LastScriptError.Message.c_str());
      std::exit(1);
    }
    Expected()[s.name] = result + " / " + error;
    std::printf("%-18s %s\n", s.name, error.c_str());
  }
  std::printf("\n");
}

void BM_RunToStop(benchmark::State& state, std::string name) {
  std::string stop;
  for (auto _ : state) {
    std::string error;
    const std::string result = RunToStop(name, error);
    stop = result + " / " + error;
    benchmark::DoNotOptimize(stop);
  }
  if (stop != Expected()[name]) state.SkipWithError(("stopped otherwise: " + stop).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Prepare();
  for (const std::string name : {"text_joins", "float_remainders"}) {
    for (const std::string side : {"/ours", "/vs_empty_loop"})
      benchmark::RegisterBenchmark((name + side).c_str(), BM_RunToStop, side == "/ours" ? name : "empty_loop")
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
  }
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-18s %14s %14s %14s\n", "script", "to its stop (s)", "empty loop (s)", "ratio");
  for (const std::string name : {"text_joins", "float_remainders"}) {
    const double ours = reporter.Nanoseconds(name + "/ours"), empty = reporter.Nanoseconds(name + "/vs_empty_loop");
    if (ours == 0 || empty == 0) continue;
    std::printf("%-18s %14.3f %14.3f %14.1f\n", name.c_str(), ours / 1e9, empty / 1e9,
                bench::RatioReporter::Ratio(ours, empty));
  }
  benchmark::Shutdown();
  DoneScriptUnits();
  return 0;
}
