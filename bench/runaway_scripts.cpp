// Scripts that never end, run until the interpreter's step budget stops them with
// "I-022 : ERROR : Step limit reached": how long an editor's "Execute script" or preview run is
// held before the author gets it back. Loops of costly instructions, beside the empty endless
// loop (the reference: the cheapest step there is, the same budget):
//   text_joins        s:=s+s+...+s, 200 texts of 250 characters joined (each join cut to 255);
//   float_remainders  h:=f%g+f%g+..., 120 remainders of f = 2^127 by g = 123456789012345678901.0,
//                     each subtracting through dozens of passes;
//   set_unset_80      a SET of 80 names and the UNSET of them, as assembler text;
//   set_unset_255     the same of 255 names, the most a SET lists, in an image made by hand;
//   unset_oldest      1,990 variables set; each lap frees the oldest of them and sets it anew;
//   free_slot_search  1,990 variables set; each lap frees the first and the last and sets both
//                     anew, the second searching past every slot in use for a free one;
//   text_to_float     strtofloat of a text of 255 digits, the costliest of the built-in routines;
//   empty_loop        while 1=1 do begin end.
// The step budget charges each instruction its work (a CALC's operations, a remainder's passes,
// a SET's and an UNSET's names and a SET's search for a free slot, a host routine's call), so
// each stops within about a second; counting instructions, the first ran about two minutes, the
// second would run hours, and the others from seconds to minutes.
//
// Each script is compiled or assembled once, as the editors do, and run once before timing,
// which must end with the step limit's error at the same place every run. One timed iteration is
// one RunScript of the image, from its start to that error: the same work on the same input every
// time. Cases: <script>/ours, and <script>/vs_empty_loop the empty loop beside it.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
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

// Names AA, AB, ... of Count variables, separated by commas.
std::string Names(int count) {
  std::string s;
  for (int k = 0; k < count; ++k) s += (k == 0 ? "" : ",") + std::string(1, char('A' + k / 26)) + char('A' + k % 26);
  return s;
}

enum class Kind { Source, Assembler, Image };

struct Script {
  const char* name;
  Kind kind;
  std::vector<std::string> lines;  // the source or the assembler text
};

// Assembler text that sets variables V0 to V1989, then runs the lap for ever.
std::vector<std::string> ManyVariables(const std::vector<std::string>& lap) {
  std::vector<std::string> text;
  for (int first = 0; first < 1990; first += 35) {
    std::string names;
    for (int k = first; k < std::min(1990, first + 35); ++k) names += (names.empty() ? "V" : ",V") + std::to_string(k);
    text.push_back("SET " + names + " INTEGER");
  }
  text.push_back("LABEL L");
  text.insert(text.end(), lap.begin(), lap.end());
  text.push_back("JUMP L");
  return text;
}

// The lap of unset_oldest: each of the first 1,000 variables freed and set anew, which makes it
// the newest.
std::vector<std::string> UnsetOldest() {
  std::vector<std::string> lap;
  for (int k = 0; k < 1000; ++k) {
    lap.push_back("UNSET V" + std::to_string(k));
    lap.push_back("SET V" + std::to_string(k) + " INTEGER");
  }
  return ManyVariables(lap);
}

// The image of set_unset_255: SET V1..V255; UNSET V1..V255; JUMP back.
std::vector<uint8_t> SetUnset255() {
  std::vector<uint8_t> b = {0, 0, 0, 0};
  const auto u16 = [&b](uint32_t w) {
    b.push_back(uint8_t(w));
    b.push_back(uint8_t(w >> 8));
  };
  const auto u32 = [&](uint32_t d) {
    u16(d & 0xFFFF);
    u16(d >> 16);
  };
  for (const uint8_t opcode : {2, 15}) {
    b.push_back(opcode);
    b.push_back(255);
    if (opcode == 2) b.push_back(1);  // the type code
    for (uint32_t k = 1; k <= 255; ++k) u16(k);
  }
  b.push_back(3);  // JUMP to the start
  u32(4);
  const uint32_t quit = uint32_t(b.size());
  b.push_back(99);
  u16(255);
  u16(0);
  for (int k = 1; k <= 255; ++k) {
    const std::string n = "V" + std::to_string(k);
    b.push_back(uint8_t(n.size()));
    b.insert(b.end(), n.begin(), n.end());
  }
  u32(quit);
  const uint32_t size = uint32_t(b.size());
  std::memcpy(b.data(), &size, 4);
  return b;
}

const std::vector<Script>& Scripts() {
  static const std::vector<Script> scripts = {
      {"empty_loop", Kind::Source, {"begin", "  while 1=1 do begin end;", "end;"}},
      {"text_joins",
       Kind::Source,
       {"var s:string;", "begin", "  s:='" + std::string(250, 'x') + "';",
        "  while 1=1 do begin s:=" + Repeated("s", 200) + "; end;", "end;"}},
      {"float_remainders",
       Kind::Source,
       {"var f,g,h:float;", "begin", "  f:=170141183460469231731687303715884105728.0;",
        "  g:=123456789012345678901.0;", "  while 1=1 do begin h:=" + Repeated("f%g", 120) + "; end;", "end;"}},
      {"set_unset_80",
       Kind::Assembler,
       {"LABEL L", "SET " + Names(80) + " INTEGER", "UNSET " + Names(80), "JUMP L"}},
      {"set_unset_255", Kind::Image, {}},
      {"unset_oldest", Kind::Assembler, UnsetOldest()},
      {"free_slot_search",
       Kind::Assembler,
       ManyVariables({"UNSET V0", "UNSET V1989", "SET V0 INTEGER", "SET V1989 INTEGER"})},
      {"text_to_float",
       Kind::Source,
       {"defineproc strtofloat;", "var s:string; f:float;", "begin", "  s:='1';", "  s:=" + Repeated("s", 16) + ";",
        "  s:=" + Repeated("s", 16) + ";", "  while 1=1 do begin f:=strtofloat(s); end;", "end;"}},
  };
  return scripts;
}

// The timed cases, in the order of their lines in the table at the end.
const char* const kCases[] = {"text_joins",   "float_remainders", "set_unset_80",     "set_unset_255",
                              "unset_oldest", "free_slot_search", "text_to_float"};

std::map<std::string, std::vector<uint8_t>>& Images() {
  static std::map<std::string, std::vector<uint8_t>> images;
  return images;
}

// One run from the start: its result text, and the error that ended it (with its position). A run
// starts with the accumulator the last one left, which a loop of SETs and UNSETs never changes.
std::string RunToStop(const std::string& name, std::string& error) {
  ScriptRunning = false;
  ScriptErrorFlag = false;
  Accumulator = TQzVariant();
  LastScriptError = TScriptErrorReport();
  std::string result = RunScript(Images()[name]);
  error = LastScriptError.Title + " | " + LastScriptError.Message;
  return result;
}

std::map<std::string, std::string>& Expected() {  // what the checked run gave: result and error
  static std::map<std::string, std::string> expected;
  return expected;
}

// Makes every script's image and runs it once: it must stop with the step limit's error.
void Prepare() {
  InitScriptUnits();
  for (const Script& s : Scripts()) {
    std::vector<std::string> assembler;
    TScriptStream code;
    bool made = true;
    if (s.kind == Kind::Source) {
      made = CompileScript(s.lines, assembler, code);
    } else if (s.kind == Kind::Assembler) {
      ScriptErrorFlag = false;
      AssembleScript(s.lines, code);
      made = !ScriptErrorFlag && !code.Bytes.empty();
    } else {
      code.Bytes = SetUnset255();
    }
    if (!made) {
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
  for (const std::string name : kCases) {
    for (const std::string side : {"/ours", "/vs_empty_loop"})
      benchmark::RegisterBenchmark((name + side).c_str(), BM_RunToStop, side == "/ours" ? name : "empty_loop")
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
  }
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-18s %14s %14s %14s\n", "script", "to its stop (s)", "empty loop (s)", "ratio");
  for (const std::string name : kCases) {
    const double ours = reporter.Nanoseconds(name + "/ours"), empty = reporter.Nanoseconds(name + "/vs_empty_loop");
    if (ours == 0 || empty == 0) continue;
    std::printf("%-18s %14.3f %14.3f %14.1f\n", name.c_str(), ours / 1e9, empty / 1e9,
                bench::RatioReporter::Ratio(ours, empty));
  }
  benchmark::Shutdown();
  DoneScriptUnits();
  return 0;
}
