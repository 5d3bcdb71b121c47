// Scripts that never end, run until the interpreter's step budget stops them with
// "I-022 : ERROR : Step limit reached": how long an editor's "Execute script" or preview run is
// held before the author gets it back. Every instruction and every host routine runs in a loop with
// its costliest operands, beside the empty endless loop (the reference: the cheapest step there is,
// the same budget). The step budget charges each instruction its work, so each should stop within
// 20 times the empty loop's time.
//
// The loops, each a lap of one kind of instruction or call repeated, then a JUMP back:
//   text_joins        s:=s+s+...+s, 200 texts of 250 characters joined (each join cut to 255);
//   float_remainders  h:=f%g+f%g+..., 120 remainders of f = 2^127 by g = 123456789012345678901.0,
//                     each subtracting through dozens of passes;
//   set_unset_80      a SET of 80 names and the UNSET of them, as assembler text;
//   set_unset_255     the same of 255 names, the most a SET lists, in an image made by hand;
//   unset_oldest      1,990 variables set; each lap frees the oldest of them and sets it anew;
//   free_slot_search  1,990 variables set; each lap frees the first and the last and sets both
//                     anew, the second searching past every slot in use for a free one;
//   deep_calls        a procedure that calls itself 90,000 deep, then returns all the way;
//   procedures        a call that defines 1,900 procedures, which its RET releases;
//   mov_text, push_pop_text, pushva_text, load_text, store_text, pushv_popv_text, movd_text,
//   pushpointer       the instructions that move texts of 255 characters (and pointers);
//   calc_text_equal   CALCs comparing two equal texts of 255 characters;
//   sme_texts, if_text, ifnt_text, test_text, inc_text, count_loop_text, movd_text_to_host
//                     texts of 255 digits read as numbers by SME, IF, IFNT, a CALC's test, INC, a
//                     counting loop's SME and a MOVD into the host's "frame", the last also under
//                     the building program's readers (building_movd_text_to_host);
//   sme_texts_source, frame_text_source, if_text_source, strtofloat_tiny_source,
//   setrotation_texts_source
//                     such loops as an author writes them in the script language: SMEs in asm
//                     blocks, a text of 241 digits set into "frame" or tested by "if", strtofloat
//                     of 230 ones and "e-4900", a part's placement given three of those (the SMEs
//                     and the tests also under the building program's readers and host);
//   <host>/<routine>/texts    every host routine of the shared built-ins (shared), the vehicle
//                     editor's (game) and the building editor's (building), each taken from the
//                     registration the editor itself runs (a later routine of a name in place of an
//                     earlier one, as a script reaches it), its arguments the
//                     costliest text there is to read as a number: 250 digits and an exponent that
//                     puts its value near the floats' least (the long exact conversion of the most
//                     digits), read as an integer too where the routine takes one;
//   <host>/<routine>/numbers  the routines whose work grows with the numbers they are given, with
//                     the costliest: trigonometry of 3.4e38, floattostr of -3.4e38, points and
//                     cursor walks on the test track's curves (the game) and on a way of the
//                     building store (the building program), a texture swap over 255 polygons, a
//                     walk of a count near 2^31 along a ring through every slot of the building
//                     program's texture table;
//   empty_loop        while 1=1 do begin end.
//
// Each script is compiled or assembled once, as the editors do, and run once before timing, which
// must end with the step limit's error at the same place every run. (What the accumulator holds at
// the stop is not compared: a pointer pushed last is an address, which differs from run to run.)
// One timed iteration is one RunScript of the image, from its start to that error: the same work on
// the same input every time.
// Cases: <script>/ours, and <script>/vs_empty_loop the empty loop beside it. The table at the end
// gives each one's time, the empty loop's and their ratio, and marks ratios above 20.
//
// The machine may be shared: run it pinned to one core and repeated, and read the medians, e.g.
//   taskset -c 3 bench_runaway_scripts --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apps/brumin/previewhost.h"
#include "apps/brumin/recordstore.h"
#include "apps/brumin/scriptcommands.h"
#include "apps/brumin/textures.h"
#include "bench/ratio_reporter.h"
#include "economy/step/worldstate_hash.h"
#include "economy/testtrack.h"
#include "engine/base/worldstate.h"
#include "engine/mesh/mesh.h"
#include "engine/render/graphics.h"
#include "network/construction/curves.h"
#include "network/construction/limits.h"
#include "platform/platform.h"
#include "script/buildingscript.h"
#include "script/compiler.h"
#include "script/gamecommands.h"
#include "script/interpreter.h"
#include "script/profile.h"
#include "script/runners.h"
#include "script/scripts.h"
#include "script/sdatabase.h"
#include "script/sourcecompiler.h"
#include "tests/apps/brumin/store_writer.h"

namespace {

const char* const kStepLimit = "I-022 : ERROR : Step limit reached";

std::string Repeated(const std::string& term, int times, const std::string& sep = "+") {
  std::string s = term;
  for (int k = 1; k < times; ++k) s += sep + term;
  return s;
}

// Names AA, AB, ... of Count variables, separated by commas.
std::string Names(int count) {
  std::string s;
  for (int k = 0; k < count; ++k) s += (k == 0 ? "" : ",") + std::string(1, char('A' + k / 26)) + char('A' + k % 26);
  return s;
}

// The lines, Times over.
std::vector<std::string> Times(const std::vector<std::string>& lines, int times) {
  std::vector<std::string> out;
  for (int k = 0; k < times; ++k) out.insert(out.end(), lines.begin(), lines.end());
  return out;
}

enum class Kind { Source, Assembler, Image };
// Whose names and number readers a script runs with: the shared built-ins alone, the game's host
// (the vehicle editor's test run) or the building program's (its preview), each with its profile.
enum class Host { Shared, Game, Building };

struct Script {
  std::string name;
  Host host;
  Kind kind;
  std::vector<std::string> lines;  // the source or the assembler text
  std::vector<uint8_t> image;      // Kind::Image
};

// ---- The texts, made at run time from halves (an assembler line holds at most 255 characters)

// Text variable Name := Left + Right.
std::vector<std::string> JoinedText(const std::string& name, const std::string& left, const std::string& right) {
  return {"SET " + name + " STRING", "SET HALF1,HALF2 STRING", "MOV HALF1 '" + left + "'", "MOV HALF2 '" + right + "'",
          "CALC HALF1+HALF2", "MOVR +" + name, "BUFFC", "UNSET HALF1,HALF2"};
}
// 255 digits: 254 zeros and a 1, read as an integer to its end.
std::vector<std::string> DigitsText(const std::string& name) {
  return JoinedText(name, std::string(127, '0'), std::string(127, '0') + "1");
}
// 255 characters read as a float: 250 digits and "e-295", a value near 7.8e-46 that takes the long
// exact conversion of all 250 digits, the longest there is.
std::vector<std::string> HardFloatText(const std::string& name) {
  return JoinedText(name, std::string(125, '7'), std::string(125, '7') + "e-295");
}
// 255 characters "x".
std::vector<std::string> PlainText(const std::string& name) {
  return JoinedText(name, std::string(127, 'x'), std::string(128, 'x'));
}

// Assembler text: Prologue, then the lap for ever.
std::vector<std::string> Loop(std::vector<std::string> prologue, const std::vector<std::string>& lap) {
  prologue.push_back("LABEL LAP");
  prologue.insert(prologue.end(), lap.begin(), lap.end());
  prologue.push_back("JUMP LAP");
  return prologue;
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Assembler text that sets variables V0 to V1989, then runs the lap for ever.
std::vector<std::string> ManyVariables(const std::vector<std::string>& lap) {
  std::vector<std::string> text;
  for (int first = 0; first < 1990; first += 35) {
    std::string names;
    for (int k = first; k < std::min(1990, first + 35); ++k) names += (names.empty() ? "V" : ",V") + std::to_string(k);
    text.push_back("SET " + names + " INTEGER");
  }
  return Loop(text, lap);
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

// ---- The hosts

// The vehicle editor's test track, as its test run stands on it: rail nodes 1 to 10, road nodes
// from 11, the network's script services installed. Built once.
void BuildTrack() {
  static bool built = false;
  if (built) return;
  built = true;
  if (!ResetSimulationWorld()) {
    std::fprintf(stderr, "the record store could not be allocated\n");
    std::exit(1);
  }
  std::memset(GroundMap, 5, sizeof(GroundMap));
  MaxPieceAngle[LimitIndex(kWaytypeRoad)] = kEditorRoadBendLimit;
  std::unique_ptr<TCurveline> curve = NewCurveline();
  TMetaconnect a{}, b{};
  TConstructResult rail, road;
  BuildTestTrack(*curve, a, b, {}, rail, road);
}

// Part 1's mesh for SetTexture: 255 polygons, all of an animated texture of 8 frames.
void AnimatedPart() {
  TMesh2& mesh = PartMeshes[1];
  mesh.PolygonCount = kMeshMaxPolygons;
  for (int i = 1; i <= kMeshMaxPolygons; ++i) mesh.Polygon(i).Texture = 1;
  PartTextureLists[1] = TIndexList{};
  TTextureEntry& t = TextureTable[1];
  t.FirstFrame = 1;
  t.FrameCount = 8;
  for (int k = 1; k <= 8; ++k) TextureFrames[k] = 1;  // every frame the texture itself again
}

// A straight road from x = 0 to x = 100 in the building store, as the building program's command
// tests make it: nodes 1 and 3 at its ends, its geometry and the two end records of its curve.
void StraightWay() {
  brumin::BuildingStore = brumin::TRecordStore();
  if (!store_testing::WriteStraightWay(brumin::BuildingStore)) {
    std::fprintf(stderr, "the building store took the way's records elsewhere\n");
    std::exit(1);
  }
}

// The building editor's preview: block 1's first texture entry on a ring through every slot of the
// texture table, the longest walk there is.
brumin::TPreviewBlocks& PreviewBlocks() {
  static const std::unique_ptr<brumin::TPreviewBlocks> blocks = std::make_unique<brumin::TPreviewBlocks>();
  return *blocks;
}
int32_t g_previewFrame = 0;

void LongestRing() {
  for (int s = 1; s <= brumin::kMeshTextureSlots; ++s)
    brumin::MeshTextureTable[s].Next = static_cast<uint16_t>(s % brumin::kMeshTextureSlots + 1);
  PreviewBlocks()[1].Mesh.TextureSlots[0] = 1;
}

Host g_host = Host::Shared;
bool g_hostSet = false;

void IgnoreBox(const std::string&, const std::string&) {}
bool GoOnAfterBox(const std::string&, const std::string&) { return false; }

// The registry and profile of the host, made anew when it changes.
void UseHost(Host host) {
  if (g_hostSet && g_host == host) return;
  g_host = host;
  g_hostSet = true;
  SetScriptProfile(host == Host::Building ? kBuildingScriptProfile : kSharedScriptProfile);
  InitScriptUnits();
  if (host == Host::Game) {
    BuildTrack();
    InitVehicleEditorScriptHost();
    PartCount = kScriptParts;
    CurveCommandsOn = 1;
    CurveSegments = 5;
    AnimatedPart();
  } else if (host == Host::Building) {
    StraightWay();
    LongestRing();
    brumin::RegisterBuildingHostNames();
    brumin::RegisterPreviewNames(&PreviewBlocks(), &g_previewFrame);
  }
  ScriptErrorFlag = false;
}

// ---- The scripts

// The instructions' loops.
std::vector<Script> InstructionScripts() {
  const std::vector<std::string> proc = {"PROC P", "RET"};
  std::vector<Script> s = {
      {"empty_loop", Host::Shared, Kind::Source, {"begin", "  while 1=1 do begin end;", "end;"}, {}},
      {"text_joins",
       Host::Shared,
       Kind::Source,
       {"var s:string;", "begin", "  s:='" + std::string(250, 'x') + "';",
        "  while 1=1 do begin s:=" + Repeated("s", 200) + "; end;", "end;"},
       {}},
      {"float_remainders",
       Host::Shared,
       Kind::Source,
       {"var f,g,h:float;", "begin", "  f:=170141183460469231731687303715884105728.0;", "  g:=123456789012345678901.0;",
        "  while 1=1 do begin h:=" + Repeated("f%g", 120) + "; end;", "end;"},
       {}},
      {"set_unset_80", Host::Shared, Kind::Assembler, Loop({}, {"SET " + Names(80) + " INTEGER", "UNSET " + Names(80)}), {}},
      {"set_unset_255", Host::Shared, Kind::Image, {}, SetUnset255()},
      {"unset_oldest", Host::Shared, Kind::Assembler, UnsetOldest(), {}},
      {"free_slot_search",
       Host::Shared,
       Kind::Assembler,
       ManyVariables({"UNSET V0", "UNSET V1989", "SET V0 INTEGER", "SET V1989 INTEGER"}),
       {}},
      {"deep_calls",
       Host::Shared,
       Kind::Assembler,
       Loop({"SET D INTEGER", "PROC DOWN", "DEC D 1", "CALC D>0", "BUFFC", "IF", "CALL DOWN", "RET"},
            {"MOV D 90000", "CALL DOWN"}),
       {}},
      {"procedures", Host::Shared, Kind::Assembler,
       Loop(Join({{"PROC MANY"}, Times(proc, 1900), {"RET"}}), {"CALL MANY"}), {}},
      {"mov_text", Host::Shared, Kind::Assembler,
       Loop({"SET S STRING"}, Times({"MOV S '" + std::string(240, 'x') + "'"}, 20)), {}},
      {"push_pop_text", Host::Shared, Kind::Assembler,
       Loop(Join({PlainText("S"), {"MOVR S"}}), Join({Times({"PUSH"}, 20), Times({"POP"}, 20)})), {}},
      {"pushva_text", Host::Shared, Kind::Assembler,
       Loop({}, Join({Times({"PUSHVA '" + std::string(240, 'x') + "'"}, 20), Times({"POP"}, 20)})), {}},
      {"load_text", Host::Shared, Kind::Assembler, Loop(PlainText("S"), Times({"MOVR S"}, 20)), {}},
      {"store_text", Host::Shared, Kind::Assembler,
       Loop(Join({PlainText("S"), {"SET T STRING", "MOVR S"}}), Times({"MOVR +T"}, 20)), {}},
      {"pushv_popv_text", Host::Shared, Kind::Assembler,
       Loop(Join({PlainText("S"), {"SET T STRING"}}), Times({"PUSHV S", "POPV T"}, 20)), {}},
      {"movd_text", Host::Shared, Kind::Assembler,
       Loop(Join({PlainText("S"), {"SET T STRING"}}), Times({"MOVD S T"}, 20)), {}},
      {"pushpointer", Host::Shared, Kind::Assembler, Loop(PlainText("S"), Times({"PUSHPOINTER S", "POP"}, 20)), {}},
      {"calc_text_equal", Host::Shared, Kind::Assembler,
       Loop(Join({PlainText("S"), PlainText("T")}), Times({"CALC S=T", "BUFFC"}, 20)), {}},
      {"sme_texts", Host::Shared, Kind::Assembler, Loop(Join({DigitsText("A"), DigitsText("B")}), Times({"SME A B"}, 20)),
       {}},
      {"if_text", Host::Shared, Kind::Assembler, Loop(Join({proc, DigitsText("S"), {"MOVR S"}}), Times({"IF", "CALL P"}, 20)),
       {}},
      {"ifnt_text", Host::Shared, Kind::Assembler,
       Loop(Join({proc, DigitsText("S"), {"MOVR S"}}), Times({"IFNT", "CALL P"}, 20)), {}},
      {"test_text", Host::Shared, Kind::Assembler,
       Loop(Join({proc, DigitsText("S")}), Times({"CALC S", "PUSH", "BUFFC", "IF", "CALL P", "POP", "BUFFC", "IFNT", "CALL P"}, 10)),
       {}},
      {"inc_text", Host::Shared, Kind::Assembler, Loop(Join({DigitsText("S"), {"SET I INTEGER"}}), Times({"MOVD S I", "INC I 1"}, 20)),
       {}},
      {"count_loop_text", Host::Shared, Kind::Assembler,
       Join({JoinedText("N", std::string(127, '0'), std::string(118, '0') + "999999999"),
             {"SET I INTEGER", "LABEL L", "INC I 1", "SME I N", "IF", "JUMP L", "MOV I 0", "JUMP L"}}),
       {}},
      {"movd_text_to_host", Host::Game, Kind::Assembler,
       Loop(Join({{"^FRAME"}, DigitsText("S")}), Times({"MOVD S FRAME", "BUFFC"}, 20)), {}},
      {"building_movd_text_to_host", Host::Building, Kind::Assembler,
       Loop(Join({{"^FRAME"}, DigitsText("S")}), Times({"MOVD S FRAME", "BUFFC"}, 20)), {}},
  };
  // The same as an author writes them: SMEs of texts of 241 digits (also under the building
  // program's readers), such a text set into "frame" and tested by "if", strtofloat of 230 ones
  // and "e-4900", and a part's placement given three such texts.
  const std::string digits = "'" + std::string(240, '0') + "1'";
  const std::string tiny = "'" + std::string(230, '1') + "e-4900'";
  const auto lapOf = [](const std::string& statement, int times) {
    return Join({{"  while 1=1 do begin"}, Times({"    " + statement}, times), {"  end;"}});
  };
  const std::vector<std::string> smes =
      Join({{"var a,b:string;", "begin", "  a:=" + digits + "; b:=a;"},
            lapOf("asm " + Repeated("'SME A B'", 20, ";") + "; end;", 5), {"end;"}});
  const std::vector<std::string> ifs = Join({{"definevar frame;", "var s:string;", "begin", "  s:=" + digits + ";"},
                                             lapOf("if s then frame:=1;", 20), {"end;"}});
  const std::vector<Script> sources = {
      {"sme_texts_source", Host::Shared, Kind::Source, smes, {}},
      {"building_sme_texts_source", Host::Building, Kind::Source, smes, {}},
      {"frame_text_source", Host::Game, Kind::Source,
       Join({{"definevar frame;", "var s:string;", "begin", "  s:=" + digits + ";"}, lapOf("frame:=s;", 40), {"end;"}}),
       {}},
      {"if_text_source", Host::Game, Kind::Source, ifs, {}},
      {"building_if_text_source", Host::Building, Kind::Source, ifs, {}},
      {"strtofloat_tiny_source", Host::Shared, Kind::Source,
       Join({{"defineproc strtofloat;", "var s:string; f:float;", "begin", "  s:=" + tiny + ";"},
             lapOf("f:=strtofloat(s);", 1), {"end;"}}),
       {}},
      {"setrotation_texts_source", Host::Game, Kind::Source,
       Join({{"defineproc setrotation;", "var s:string;", "begin", "  s:=" + tiny + ";"},
             lapOf("setrotation(1,s,s,s);", 20), {"end;"}}),
       {}},
  };
  s.insert(s.end(), sources.begin(), sources.end());
  return s;
}

// The numbers a routine is given in its costliest numbers case, first popped first: "S" the hard
// float text, "D" a pointer to the float variable D, any other word a PUSHVA constant.
const std::map<std::string, std::vector<std::string>>& CostliestNumbers(Host host) {
  static const std::map<std::string, std::vector<std::string>> shared = {
      {"COS", {"3.4E38"}},  {"COSR", {"3.4E38"}},        {"SIN", {"3.4E38"}},  {"SINR", {"3.4E38"}},
      {"TAN", {"3.4E38"}},  {"TANR", {"3.4E38"}},        {"SQR", {"3.4E38"}},  {"SQRT", {"3.4E38"}},
      {"INTTOSTR", {"-2147483648"}}, {"FLOATTOSTR", {"-3.4E38"}},
  };
  // Node slots 1 and 2 hold the two ends of a way (the prologue reads them), point slots 3 and 4
  // are free; a cursor walk of 500 runs over every link it may take.
  static const std::map<std::string, std::vector<std::string>> world = {
      {"GETCOORDPOS", {"1", "2", "5.0", "3"}},
      {"CMBEZIER", {"1", "2", "5.0", "3"}},
      {"TFC", {"1", "2", "D", "3", "500.0", "4"}},
      {"TBC", {"1", "2", "D", "3", "500.0", "4"}},
      {"GETNEXTNODE", {"1", "4"}},
      {"READNODE", {"6", "4"}},
      {"ORIENTOBJ", {"1", "3", "4"}},
      {"SETTEXTURE", {"1", "1", "7"}},
  };
  // The building editor's "SetTexture" walks its ring: a count that is no multiple of the ring's.
  static const std::map<std::string, std::vector<std::string>> building = [] {
    std::map<std::string, std::vector<std::string>> m = world;
    m["SETTEXTURE"] = {"1", "1", "2147483647"};
    return m;
  }();
  return host == Host::Shared ? shared : host == Host::Game ? world : building;
}

// What a routine takes off the stack and leaves on it, found by calling it on a stack of zeros.
void StackEffect(const TSExtProcedure& p, int32_t& pops, int32_t& pushes) {
  StackDepth = 0;
  for (int k = 0; k < p.ParamCount + 4; ++k) PushInt(0);
  const int32_t before = StackDepth;
  p.Address();
  ScriptErrorFlag = false;
  pushes = p.IsFunction != 0 ? 1 : 0;
  pops = pushes - (StackDepth - before);
  StackDepth = 0;
}

// One loop for each host routine of the host, with text arguments, and with its costliest numbers
// where it has them.
std::vector<Script> RoutineScripts(Host host, const char* prefix, int32_t from) {
  UseHost(host);
  std::vector<Script> out;
  std::vector<std::string> prologue = Join({HardFloatText("S"), {"SET D FLOAT", "MOV D 1.0"}});
  if (host == Host::Game) prologue.insert(prologue.end(), {"PUSHVA 1", "PUSHVA 6", "CALLEXT READNODE", "PUSHVA 2",
                                                           "PUSHVA 8", "CALLEXT READNODE"});
  if (host == Host::Building) prologue.insert(prologue.end(), {"PUSHVA 1", "PUSHVA 1", "CALLEXT READNODE", "PUSHVA 2",
                                                               "PUSHVA 3", "CALLEXT READNODE"});
  for (int32_t k = from; k < ExtProcCount(); ++k) {
    const TSExtProcedure& p = *ExtProc(k);
    bool replaced = false;  // a later registration of the name is the one a script reaches
    for (int32_t later = k + 1; later < ExtProcCount(); ++later) replaced = replaced || ExtProc(later)->Name == p.Name;
    if (replaced) continue;
    int32_t pops = 0, pushes = 0;
    StackEffect(p, pops, pushes);
    const auto lap = [&](const std::vector<std::string>& popped) {
      std::vector<std::string> call;
      for (int32_t a = pops; a-- > 0;) {
        const std::string& w = a < int32_t(popped.size()) ? popped[size_t(a)] : "S";
        call.push_back(w == "S" ? "PUSHV S" : w == "D" ? "PUSHPOINTER D" : "PUSHVA " + w);
      }
      // Called as a compiled call is, once, to the routine the name reaches (its last registration).
      // An assembler CALLEXT emits a call for each registration of the name, and every one of them
      // reaches that same routine: the building's SetTexture, registered by its command table and
      // again by its preview, would run the preview's routine twice.
      call.push_back("CALLINTEX " + p.Name);
      for (int32_t a = 0; a < pushes; ++a) call.push_back("POP");
      return Times(call, 8);
    };
    std::vector<std::string> head = {"@" + p.Name};
    if (host != Host::Shared && p.Name != "READNODE") head.push_back("@READNODE");
    head.insert(head.end(), prologue.begin(), prologue.end());
    out.push_back({std::string(prefix) + "/" + p.Name + "/texts", host, Kind::Assembler, Loop(head, lap({})), {}});
    const auto& numbers = CostliestNumbers(host);
    if (const auto it = numbers.find(p.Name); it != numbers.end())
      out.push_back({std::string(prefix) + "/" + p.Name + "/numbers", host, Kind::Assembler, Loop(head, lap(it->second)),
                     {}});
  }
  return out;
}

std::vector<Script>& Scripts() {
  static std::vector<Script> scripts;
  return scripts;
}

std::map<std::string, std::vector<uint8_t>>& Images() {
  static std::map<std::string, std::vector<uint8_t>> images;
  return images;
}

std::map<std::string, Host>& Hosts() {
  static std::map<std::string, Host> hosts;
  return hosts;
}

// One run from the start: its result text, and the error that ended it (with its position). A run
// starts with the accumulator the last one left, which is set back first.
std::string RunToStop(const std::string& name, std::string& error) {
  UseHost(Hosts()[name]);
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
  platform::SetMessageBoxSink(IgnoreBox);     // the building program's error box
  platform::SetStopBoxSink(GoOnAfterBox);     // the vehicle editor's "showmess"
  Scripts() = InstructionScripts();
  UseHost(Host::Shared);
  const int32_t builtins = 0;
  for (Script& s : RoutineScripts(Host::Shared, "shared", builtins)) Scripts().push_back(std::move(s));
  UseHost(Host::Shared);
  const int32_t shared = ExtProcCount();
  for (Script& s : RoutineScripts(Host::Game, "game", shared)) Scripts().push_back(std::move(s));
  for (Script& s : RoutineScripts(Host::Building, "building", shared)) Scripts().push_back(std::move(s));
  for (const Script& s : Scripts()) {
    UseHost(s.host);
    std::vector<std::string> assembler;
    TScriptStream code;
    bool made = true;
    ScriptErrorFlag = false;
    if (s.kind == Kind::Source) {
      made = CompileScript(s.lines, assembler, code);
    } else if (s.kind == Kind::Assembler) {
      AssembleScript(s.lines, code);
      made = !ScriptErrorFlag && !code.Bytes.empty();
    } else {
      code.Bytes = s.image;
    }
    if (!made) {
      std::fprintf(stderr, "%s: %s\n", s.name.c_str(), LastScriptError.Message.c_str());
      std::exit(1);
    }
    Images()[s.name] = code.Bytes;
    Hosts()[s.name] = s.host;
    std::string error;
    const std::string result = RunToStop(s.name, error);
    if (LastScriptError.Message != kStepLimit) {
      std::fprintf(stderr, "%s: ended with \"%s\", not the step limit\n", s.name.c_str(),
                   LastScriptError.Message.c_str());
      std::exit(1);
    }
    Expected()[s.name] = error;
  }
}

void BM_RunToStop(benchmark::State& state, std::string name) {
  std::string stop;
  UseHost(Hosts()[name]);
  for (auto _ : state) {
    const std::string result = RunToStop(name, stop);
    benchmark::DoNotOptimize(result);
  }
  if (stop != Expected()[name])
    state.SkipWithError(("stopped otherwise: " + stop + ", where the first run stopped: " + Expected()[name]).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Prepare();
  std::vector<std::string> cases;
  for (const Script& s : Scripts())
    if (s.name != "empty_loop") cases.push_back(s.name);
  for (const std::string& name : cases) {
    for (const std::string side : {"/ours", "/vs_empty_loop"})
      benchmark::RegisterBenchmark((name + side).c_str(), BM_RunToStop, side == "/ours" ? name : "empty_loop")
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
  }
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-40s %14s %14s %8s\n", "script", "to its stop (s)", "empty loop (s)", "ratio");
  for (const std::string& name : cases) {
    const double ours = reporter.Nanoseconds(name + "/ours"), empty = reporter.Nanoseconds(name + "/vs_empty_loop");
    if (ours == 0 || empty == 0) continue;
    const double ratio = bench::RatioReporter::Ratio(ours, empty);
    std::printf("%-40s %14.3f %14.3f %8.1f%s\n", name.c_str(), ours / 1e9, empty / 1e9, ratio,
                ratio > 20 ? "  over 20x" : "");
  }
  benchmark::Shutdown();
  DoneScriptUnits();
  return 0;
}
