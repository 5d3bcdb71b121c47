#include "script/interpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/text.h"
#include "tests/script/script_fixture.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_script_interpreter_test {

namespace {

using script_testing::FromHex;
using script_testing::ImageBuilder;
using script_testing::Reports;
using script_testing::Shown;
using Interpreter = script_testing::ScriptTest;

int g_count = 0;
void Count() { ++g_count; }

TEST_F(Interpreter, EmptyImageGivesNoDataAndStaysIdle) {
  EXPECT_EQ(RunScript(std::vector<uint8_t>{0, 0, 0, 0}), "NO DATA");
  EXPECT_FALSE(ScriptRunning);
  EXPECT_TRUE(Reports().empty());
  std::string result;
  RunScript(FromHex("00 00 00 00 63 63").data(), 6, true, result);
  EXPECT_EQ(result, "NO DATA");
}

std::string g_nested;
void RunNested() {
  g_nested.clear();
  RunScript(std::vector<uint8_t>{0, 0, 0, 0}).swap(g_nested);
}

TEST_F(Interpreter, RunWhileRunningIsRefused) {
  AddExtProc("nested", RunNested, "", 0, 0);
  EXPECT_EQ(Run({"@NESTED", "CALLEXT NESTED", "CALC 5", "QUIT"}), "5");
  EXPECT_EQ(g_nested, "running already");
  EXPECT_FALSE(ScriptRunning);
}

TEST_F(Interpreter, ResultIsTheAccumulatorAsText) {
  EXPECT_EQ(Run({"PUSHVA 7", "POP", "QUIT"}), "7");
  EXPECT_EQ(Run({"PUSHVA 2.5", "POP", "QUIT"}), "2.500");
  EXPECT_EQ(Run({"PUSHVA 'two words'", "POP"}), "two words");
  EXPECT_EQ(Run({"CALC 40+2", "QUIT", "CALC 1"}), "42");  // QUIT ends the run
}

// Both forms of RunScript give the accumulator's text as GetString shows it, for every kind and
// for floats written digit by digit and through the full conversion, at any number of decimals;
// the text replaces whatever the result held.
TEST_F(Interpreter, ResultTextIsTheAccumulatorsGetString) {
  struct Row {
    const char* value;  // the constant popped into the accumulator
    int32_t decimals;   // FloatDecimals during the run
    const char* text;
  };
  const Row rows[] = {
      {"0", 3, "0"},
      {"-2147483647", 3, "-2147483647"},
      {"123456", 3, "123456"},
      {"2.5", 0, "2"},  // ties to even
      {"3.5", 0, "4"},
      {"-0.125", 3, "-0.125"},
      {"-0.125", 2, "-0.12"},
      {"0.1", 3, "0.100"},  // not a whole number of thousandths: the full conversion
      {"0.1", 9, "0.100000001"},
      {"16777216.0", 1, "16777216.0"},
      {"100000000000000000000.0", 2, "100000002004087734272.00"},
      {"'some text'", 3, "some text"},
      {"''", 3, ""},
  };
  const int32_t saved = FloatDecimals;
  for (const Row& r : rows) {
    FloatDecimals = r.decimals;
    const std::vector<uint8_t> image = script_testing::ScriptTest::Assemble({std::string("PUSHVA ") + r.value, "POP"});
    EXPECT_FALSE(ScriptErrorFlag) << r.value;
    EXPECT_EQ(RunScript(image), r.text) << r.value << " " << r.decimals;
    EXPECT_EQ(Accumulator.GetString(), r.text) << r.value << " " << r.decimals;
    std::string result(300, 'x');
    RunScript(image.data(), image.size(), true, result);
    EXPECT_EQ(result, r.text) << r.value << " " << r.decimals;
  }
  FloatDecimals = saved;
}

// A run for its effect alone leaves what a run for its result leaves: the accumulator, the
// reports with their positions, the error flag, host variables, and refuses a run inside a run.
int32_t g_hostValue = 0;
void RunNestedForEffect() { RunScriptForEffect(FromHex("00 00 00 00").data(), 4); }

TEST_F(Interpreter, RunForEffectLeavesWhatRunScriptLeaves) {
  AddExtVar("hostvalue", 0, &g_hostValue);
  AddExtProc("nested", RunNestedForEffect, "", 0, 0);
  const std::vector<std::vector<uint8_t>> images = {
      Assemble({"PUSHVA 2.5", "POP", "QUIT"}),
      Assemble({"^HOSTVALUE", "MOV HOSTVALUE 41", "INC HOSTVALUE 1", "MOVR HOSTVALUE", "QUIT"}),
      Assemble({"POP", "CALC 1"}),                     // I-009, then the run ends
      Assemble({"SET A INTEGER", "MOV A 0", "CALC 5/A"}),  // an error inside CALC: the result "0"
      Assemble({"@NESTED", "CALLEXT NESTED", "CALC 7", "QUIT"}),
      FromHex("00 00 00 00 63"),               // no data
      FromHex("10 00 00 00 63 00 00 00 00"),  // refused: shorter than its size
  };
  for (size_t n = 0; n < images.size(); ++n) {
    struct Outcome {
      TQzVariant Accumulator;
      std::vector<std::string> Reports;
      std::vector<std::string> Titles;  // with the position
      bool Flag;
      int32_t HostValue;
    };
    const auto run = [&](bool ForEffect) {
      Reports().clear();
      ScriptErrorFlag = false;
      ScriptRunning = false;
      Accumulator = TQzVariant();
      g_hostValue = 0;
      if (ForEffect) RunScriptForEffect(images[n].data(), images[n].size());
      else RunScript(images[n]);
      Outcome o{Accumulator, {}, {}, ScriptErrorFlag, g_hostValue};
      for (const TScriptErrorReport& r : Reports()) {
        o.Reports.push_back(r.Message);
        o.Titles.push_back(r.Title);
      }
      EXPECT_FALSE(ScriptRunning) << n;
      return o;
    };
    const Outcome a = run(false), b = run(true);
    EXPECT_EQ(a.Accumulator.Kind, b.Accumulator.Kind) << n;
    EXPECT_EQ(a.Accumulator.GetString(), b.Accumulator.GetString()) << n;
    EXPECT_EQ(a.Reports, b.Reports) << n;
    EXPECT_EQ(a.Titles, b.Titles) << n;
    EXPECT_EQ(a.Flag, b.Flag) << n;
    EXPECT_EQ(a.HostValue, b.HostValue) << n;
  }
  // The cases do what they are there for.
  ScriptErrorFlag = false;
  EXPECT_EQ(RunScript(images[1]), "42");
  ScriptErrorFlag = false;
  EXPECT_EQ(RunScript(images[3]), "0");
  ScriptErrorFlag = false;
  EXPECT_EQ(RunScript(images[4]), "7");
}

// IF skips when the accumulator holds 0, IFNT when it holds exactly 1; each skips CALL and
// CALLEXT by their 2-byte operand, JUMP by its 4-byte operand and BLOCK to its end.
TEST_F(Interpreter, IfAndIfntSkipWidths) {
  AddExtProc("count", Count, "", 0, 0);
  struct Next {
    const char* name;
    std::vector<std::string> lines;  // what follows the IF or IFNT
    int skipped, notSkipped;         // COUNT calls in either case
  };
  const Next nexts[] = {
      {"CALLEXT", {"CALLEXT COUNT", "CALLEXT COUNT"}, 1, 2},
      {"CALL", {"CALL P", "CALLEXT COUNT"}, 1, 3},
      {"BLOCK", {"BLOCK", "CALLEXT COUNT", "CALLEXT COUNT", "ENDBLOCK", "CALLEXT COUNT"}, 1, 3},
  };
  struct Cond {
    const char* ins;
    int value;
    bool skips;
  };
  const Cond conds[] = {{"IF", 0, true},  {"IF", 1, false},  {"IF", 2, false},
                        {"IFNT", 1, true}, {"IFNT", 0, false}, {"IFNT", 2, false}};
  for (const Next& next : nexts) {
    for (const Cond& c : conds) {
      std::vector<std::string> lines = {"@COUNT", "PROC P", "CALLEXT COUNT", "CALLEXT COUNT", "RET",
                                        "CALC " + std::to_string(c.value), c.ins};
      lines.insert(lines.end(), next.lines.begin(), next.lines.end());
      g_count = 0;
      Run(lines);
      EXPECT_EQ(g_count, c.skips ? next.skipped : next.notSkipped) << next.name << " " << c.ins << " " << c.value;
      EXPECT_TRUE(Reports().empty()) << script_testing::ScriptTest::LastMessage();
    }
  }
  // JUMP: a jump ahead (only a hand-made image can hold one) over one COUNT.
  for (const Cond& c : conds) {
    ImageBuilder b;
    b.ProcNames = {"COUNT"};
    b.U8(11).U8(1).U8(3).U32(uint32_t(c.value)).U8(255);  // CALC value
    b.U8(c.ins[2] == 0 ? 20 : 21);                          // IF or IFNT
    const uint32_t jump = b.Here();
    b.U8(3).U32(jump + 5 + 3);                               // JUMP over the next CALLEXT
    b.U8(19).U16(1).U8(19).U16(1);
    g_count = 0;
    EXPECT_EQ(RunScript(b.Finish()), std::to_string(c.value));
    EXPECT_EQ(g_count, c.skips ? 2 : 1) << "JUMP " << c.ins << " " << c.value;
  }
}

TEST_F(Interpreter, IfBeforeAnyOtherInstructionReportsI008) {
  EXPECT_EQ(Run({"CALC 0", "IF", "PUSH", "CALC 3"}), "0");
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].Message, "I-008 : ERROR : Only calls/blocks/jumps allowed after IF/IFNOT!");
  EXPECT_EQ(Reports()[0].Title, "Quillon-Interpreter-Error (I-008) at position 14");
}

TEST_F(Interpreter, PopOfEmptyStackReportsI009AfterThePopByte) {
  EXPECT_EQ(RunScript(FromHex("0E 00 00 00 0A 63 00 00 00 00 05 00 00 00")), "0");
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].Title, "Quillon-Interpreter-Error (I-009) at position 5");
  EXPECT_EQ(Reports()[0].Text, "Tryed to pop of empty stack");
  Reports().clear();
  EXPECT_EQ(Run({"CALC 9", "POP", "CALC 1"}), "9");
  EXPECT_EQ(script_testing::ScriptTest::LastMessage(), "I-009 : ERROR : Tryed to pop of empty stack");
}

TEST_F(Interpreter, StackHolds1998ValuesAndNeverWritesPastItsEnd) {
  std::vector<std::string> lines(1998, "PUSH");
  Run(lines);
  EXPECT_TRUE(Reports().empty());
  lines.push_back("PUSH");
  Run(lines);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].Message, "I-010 : ERROR : Stack overflow");
  EXPECT_EQ(Reports()[0].Title, "Quillon-Interpreter-Error (I-010) at position 2003");
}

int32_t g_depthAfterFlood = 0;
void Flood() {
  for (int i = 0; i < 2500; ++i) PushInt(i);
  for (int i = 0; i < 50; ++i) PushString("x");
  for (int i = 0; i < 50; ++i) PushFloat(1.0f);
  g_depthAfterFlood = StackDepth;
}

int g_gives = 1;
void Give() {
  for (int i = 0; i < g_gives; ++i) PushInt(7 - i);
}

// A host routine's pushes are not held to the 1,998 values of the script's own: they may fill
// the stack's 2,001, and only a push past the last one is refused.
TEST_F(Interpreter, HostPushesFillTheStackAndStopOnlyAtItsEnd) {
  AddExtProc("give", Give, "INTEGER", 0, 1);
  std::vector<std::string> source = {"defineproc give; var x:integer;", "begin"};
  source.insert(source.end(), 1998, "x-->;");
  source.push_back("give; end;");
  for (const int gives : {1, 3}) {
    g_gives = gives;
    Reports().clear();
    EXPECT_EQ(RunSource(source), std::to_string(8 - gives)) << gives;  // the call's POP takes the top back
    EXPECT_TRUE(Reports().empty()) << gives << ": " << script_testing::ScriptTest::LastMessage();
  }
  g_gives = 4;
  Reports().clear();
  RunSource(source);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].Message, "I-010 : ERROR : Stack overflow");
  g_gives = 1;

  Reports().clear();
  AddExtProc("flood", Flood, "", 0, 0);
  Run({"@FLOOD", "CALLEXT FLOOD"});
  EXPECT_EQ(g_depthAfterFlood, kScriptPoolSize);
  EXPECT_EQ(script_testing::ScriptTest::LastMessage(), "I-010 : ERROR : Stack overflow");
  EXPECT_EQ(ValueStackEntry(kScriptPoolSize).GetInteger(), kScriptPoolSize - 1);
}

TEST_F(Interpreter, SetTwiceHidesTheOuterVariableUntilUnset) {
  Run({"@SHOWMESS", "SET X INTEGER", "MOV X 1", "SET X STRING", "MOV X 'inner'", "PUSHV X", "CALLEXT SHOWMESS",
       "UNSET X", "PUSHV X", "CALLEXT SHOWMESS", "UNSET X", "UNSET X"});
  EXPECT_TRUE(Reports().empty()) << script_testing::ScriptTest::LastMessage();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"inner", "1"}));
}

// MOV of a constant into host variables of every registered type: the storage shows what the
// constant became, and a refused constant leaves it as it was.
TEST_F(Interpreter, MovConversionTable) {
  int32_t i = 11;
  float f = 1.25f;
  ShortString<255> s{};
  s.assign("old");
  int32_t r = 33;
  AddExtVar("vi", 0, &i);
  AddExtVar("vf", 1, &f);
  AddExtVar("vs", 2, &s);
  AddExtVar("vr", 3, &r);
  const auto stored = [&](const std::string& var) {
    if (var == "VI") return std::to_string(i);
    if (var == "VF") return FloatToStrDigits(3, f);
    if (var == "VS") return s.str();
    return std::to_string(r);
  };
  struct Row {
    const char* var;
    const char* constant;
    const char* stored;   // the storage afterwards
    const char* message;  // "" when none
  };
  const Row rows[] = {
      {"VI", "5", "5", ""},
      {"VI", "2.5", "2", ""},
      {"VI", "3.5", "4", ""},
      {"VI", "-2.5", "-2", ""},
      {"VI", "'ab'", "11", "I-011-002 : ERROR : Can't set an integer to a string-value! (ab)"},
      {"VI", "NIL", "11", ""},
      {"VF", "5", "5.000", ""},
      {"VF", "2.5", "2.500", ""},
      {"VF", "'ab'", "1.250", "I-011-003 : ERROR : Can't set a float to a string-value! (ab)"},
      {"VS", "-5", "old", "I-011 : ERROR-006 : Can't set a string to an integer-value! (_5)"},
      {"VS", "2.5", "old", "I-011-005 : ERROR : Can't set a string to a float-value! (2.500)"},
      {"VS", "'a b'", "a b", ""},
      {"VR", "5", "5", ""},
      {"VR", "2.5", "33", "I-011-004 : ERROR : Can't set a record to a float-value! (2.500)"},
      {"VR", "'ab'", "33", "I-011-001 : ERROR : Can't set a record to a string-value! (ab)"},
  };
  for (const Row& row : rows) {
    i = 11;
    f = 1.25f;
    s.assign("old");
    r = 33;
    Reports().clear();
    Run({std::string("^") + row.var, std::string("MOV ") + row.var + " " + row.constant});
    EXPECT_EQ(stored(row.var), row.stored) << row.var << " " << row.constant;
    EXPECT_EQ(script_testing::ScriptTest::LastMessage(), row.message) << row.var << " " << row.constant;
  }
  // Own variables take the same rules by their current kind.
  Run({"@SHOWMESS", "SET X INTEGER", "MOV X 2.5", "PUSHV X", "CALLEXT SHOWMESS", "MOV X 3.5", "PUSHV X",
       "CALLEXT SHOWMESS"});
  EXPECT_EQ(Shown(), (std::vector<std::string>{"2", "4"}));
}

// POPV and MOVR + store by the source's kind and the variable's current kind.
TEST_F(Interpreter, StoreConversionTableOfPopvAndMovr) {
  struct Row {
    const char* source;  // a PUSHVA word: integer, float, text, or a record (NIL)
    const char* type;
    const char* shown;    // the variable afterwards
    const char* message;  // "" when none
  };
  const Row rows[] = {
      {"12", "INTEGER", "12", ""},
      {"12", "FLOAT", "12.000", ""},
      {"-3", "STRING", "", "I-011 : ERROR : Can't set a string to an integer-value! (_3)"},
      {"12", "RECORD", "12", ""},
      {"2.5", "INTEGER", "2", ""},
      {"3.5", "INTEGER", "4", ""},
      {"2.5", "FLOAT", "2.500", ""},
      {"2.5", "STRING", "", "I-011 : ERROR : Can't set a string to a float-value! (2.500)"},
      {"2.5", "RECORD", "", "I-011 : ERROR : Can't set a record to a float-value! (2.500)"},
      {"'12'", "INTEGER", "", "I-011 : ERROR : Can't set an integer to a string-value! (12)"},
      {"'12'", "FLOAT", "", "I-011 : ERROR : Can't set a float to a string-value! (12)"},
      {"'12'", "STRING", "12", ""},
      {"'12'", "RECORD", "", "I-011 : ERROR : Can't set a record to a string-value! (12)"},
      {"NIL", "INTEGER", "7", ""},
      {"NIL", "FLOAT", "7.000", ""},
      {"NIL", "STRING", "seven", ""},
      {"NIL", "RECORD", "7", ""},
  };
  for (const Row& row : rows) {
    const std::string type = row.type;
    const std::string start = type == "STRING" ? "'seven'" : type == "FLOAT" ? "7.0" : "7";
    for (const bool popv : {true, false}) {
      Reports().clear();
      Shown().clear();
      std::vector<std::string> lines = {"@SHOWMESS", "SET X " + type, "MOV X " + start,
                                        std::string("PUSHVA ") + row.source};
      if (popv) {
        lines.push_back("POPV X");
      } else {
        lines.push_back("POP");
        lines.push_back("MOVR +X");
      }
      lines.push_back("PUSHV X");
      lines.push_back("CALLEXT SHOWMESS");
      Run(lines);
      const std::string what = std::string(popv ? "POPV " : "MOVR ") + row.source + " into " + type;
      EXPECT_EQ(script_testing::ScriptTest::LastMessage(), row.message) << what;
      if (*row.message == 0) EXPECT_EQ(Shown(), (std::vector<std::string>{row.shown})) << what;
      else EXPECT_TRUE(Shown().empty()) << what;
    }
  }
}

TEST_F(Interpreter, IncDecAndSmeWorkOnIntegerValues) {
  Run({"@SHOWMESS", "SET F FLOAT", "MOV F 2.6", "INC F", "PUSHV F", "CALLEXT SHOWMESS", "SET N,M INTEGER", "MOV N 10",
       "DEC N,3", "INC N -2", "PUSHV N", "CALLEXT SHOWMESS", "MOV M 2147483647", "INC M", "PUSHV M", "CALLEXT SHOWMESS",
       "SME N M", "PUSH", "CALLEXT SHOWMESS", "SME M N", "PUSH", "CALLEXT SHOWMESS"});
  EXPECT_EQ(Shown(), (std::vector<std::string>{"4", "5", "-2147483648", "0", "1"}));
}

TEST_F(Interpreter, HostVariablesBindTheirLastRegistration) {
  int32_t first = 1, second = 2;
  AddExtVar("hv", 0, &first);
  AddExtVar("HV", 0, &second);
  EXPECT_EQ(Run({"^hv", "MOVR HV"}), "2");
  Run({"^HV", "MOV HV 9"});
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 9);
  // A host variable keeps no trace of the run in the slot it borrowed.
  EXPECT_EQ(Run({"SET A,B,C INTEGER", "MOVR A"}), "0");
  EXPECT_EQ(second, 9);
}

TEST_F(Interpreter, NamesOf26CharactersNeverLink) {
  const std::string name26(26, 'N');
  int32_t value = 4;
  AddExtVar(name26, 0, &value);
  AddExtProc(name26, Count, "", 0, 0);
  // The image holds the names cut to 25 characters.
  ImageBuilder b;
  b.VarNames = {name26.substr(0, 25)};
  b.ProcNames = {name26.substr(0, 25)};
  b.U8(19).U16(1);
  EXPECT_EQ(RunScript(b.Finish()), "0");
  EXPECT_EQ(script_testing::ScriptTest::LastMessage(),
            "I-016 : ERROR : External procedure not linked (\"" + name26.substr(0, 25) + "\")");
  ScriptErrorFlag = false;
  ImageBuilder v;
  v.VarNames = {name26.substr(0, 25)};
  v.U8(16).U8(1).U16(1);  // MOVR from the variable
  RunScript(v.Finish());
  EXPECT_EQ(script_testing::ScriptTest::LastMessage(), "I-019 : ERROR : Variable not set (\"" + name26.substr(0, 25) + "\")");
}

TEST_F(Interpreter, HostVariablesTakeSlotsEvenWhenTheImageDoesNotNameThem) {
  int32_t storage[10] = {};
  for (int k = 0; k < 10; ++k) AddExtVar("h" + std::to_string(k), 0, &storage[k]);
  const auto setLines = [](int count) {
    std::vector<std::string> lines;
    for (int first = 0; first < count; first += 35) {
      std::string names;
      for (int k = first; k < std::min(count, first + 35); ++k) names += (names.empty() ? "V" : ",V") + std::to_string(k);
      lines.push_back("SET " + names + " INTEGER");
    }
    return lines;
  };
  Run(setLines(1991));
  EXPECT_TRUE(Reports().empty()) << script_testing::ScriptTest::LastMessage();
  Run(setLines(1992));
  EXPECT_EQ(script_testing::ScriptTest::LastMessage(), "I-020 : ERROR : Capacity exceeded (variables)");
}

TEST_F(Interpreter, RetReleasesExactlyTheVariablesAllocatedSinceItsCall) {
  // The RET of P counts two SET names; only B is still allocated when it returns.
  Run({"@SHOWMESS", "SET Y INTEGER", "MOV Y 5", "PROC P", "SET A INTEGER", "SET B INTEGER", "UNSET A", "RET", "CALL P",
       "CALL P", "PUSHV Y", "CALLEXT SHOWMESS"});
  EXPECT_TRUE(Reports().empty()) << script_testing::ScriptTest::LastMessage();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"5"}));
  Run({"PROC P", "SET B INTEGER", "RET", "CALL P", "PUSHV B"});
  EXPECT_EQ(script_testing::ScriptTest::LastMessage(), "I-019 : ERROR : Variable not set (\"B\")");
  // A RET whose counts claim more than the call allocated leaves the caller's variables alone.
  ImageBuilder b;
  b.VarNames = {"Y", "B"};
  b.ProcNames = {"P"};
  b.U8(2).U8(1).U8(1).U16(1);                                  // SET Y
  b.U8(0).U16(1).U8(1).U32(5);                                 // MOV Y 5
  const uint32_t proc = b.Here();
  b.U8(5).U32(proc + 9 + 5 + 11).U16(1).U16(0);                // PROC P
  b.U8(2).U8(1).U8(1).U16(2);                                  // SET B
  b.U8(4).U16(9).U16(9).U16(0).U16(0).U16(0);                  // RET claiming 9 procedures and 9 variables
  b.U8(1).U16(1);                                              // CALL P
  b.U8(16).U8(1).U16(1);                                       // MOVR Y
  Reports().clear();
  EXPECT_EQ(RunScript(b.Finish()), "5");
  EXPECT_TRUE(Reports().empty()) << script_testing::ScriptTest::LastMessage();
}

// Each run gives the host variables' slots new allocations, slot k for host variable k, and a run
// that frees one of them (UNSET of its name) leaves the next run binding it as linking does: the
// handles PUSHPOINTER makes count every allocation of every run, and each run reads and writes the
// host variable through its name.
std::vector<int32_t> g_taken;
void Take() { g_taken.push_back(PopInt()); }

TEST_F(Interpreter, HostVariableSlotsAreAllocatedAnewByEveryRun) {
  static int32_t host = 0;
  AddExtProc("take", Take, "", 1, 0);
  const int32_t k = AddExtVar("hostvalue", 0, &host);
  const auto hosts = static_cast<uint32_t>(ExtVarCount());
  // Frees the host variable's slot and takes it for X: two allocations after the hosts'.
  const std::vector<uint8_t> frees = Assemble({"@TAKE", "^HOSTVALUE", "PUSHPOINTER HOSTVALUE", "CALLEXT TAKE",
                                               "MOVR HOSTVALUE", "PUSH", "CALLEXT TAKE", "UNSET HOSTVALUE",
                                               "SET X INTEGER", "PUSHPOINTER X", "CALLEXT TAKE", "QUIT"});
  // Leaves the host slots as they were: one allocation after the hosts'.
  const std::vector<uint8_t> keeps = Assemble({"@TAKE", "^HOSTVALUE", "PUSHPOINTER HOSTVALUE", "CALLEXT TAKE",
                                               "MOVR HOSTVALUE", "PUSH", "CALLEXT TAKE", "INC HOSTVALUE 1",
                                               "SET Y INTEGER", "PUSHPOINTER Y", "CALLEXT TAKE", "QUIT"});
  const auto handle = [](uint32_t generation, int32_t slot) {
    return static_cast<int32_t>(0x40000000u | ((generation & 0x7FFFFu) << 11) | uint32_t(slot));
  };
  interpreter_test::ResetPointerGenerations();
  uint32_t counted = 0;
  for (const bool freeing : {true, true, false, false, false, true, false}) {
    g_taken.clear();
    host = 40;
    ScriptErrorFlag = false;
    RunScript(freeing ? frees : keeps);
    EXPECT_TRUE(Reports().empty()) << LastMessage();
    const int32_t local = freeing ? k : static_cast<int32_t>(hosts);  // the lowest free slot
    EXPECT_EQ(g_taken, (std::vector<int32_t>{handle(counted + uint32_t(k) + 1, k), 40,
                                             handle(counted + hosts + 1, local)}))
        << freeing;
    EXPECT_EQ(host, freeing ? 40 : 41);
    counted += hosts + 1;
  }
}

// The slot pool gives each name a SET lists the lowest free slot, and frees a slot wherever it
// stands among the allocations: the oldest, one in the middle, one the caller of a procedure
// took; a RET then releases its call's slots and no other. The slots are read from the handles
// PUSHPOINTER makes (the slot number in their low bits).
TEST_F(Interpreter, SlotsFreedAnywhereAreTakenAgainLowestFirst) {
  AddExtProc("take", Take, "", 1, 0);
  const int32_t h = static_cast<int32_t>(ExtVarCount());  // the host variables' slots come first
  const auto slots = [] {
    std::vector<int32_t> v;
    for (const int32_t t : g_taken) v.push_back(t & 0x7FF);
    return v;
  };
  g_taken.clear();
  Run({"@TAKE", "SET A,B,C,D,E INTEGER", "UNSET A", "UNSET C", "SET F,G,H INTEGER", "PUSHPOINTER F", "CALLEXT TAKE",
       "PUSHPOINTER G", "CALLEXT TAKE", "PUSHPOINTER H", "CALLEXT TAKE", "PROC P", "SET X INTEGER", "UNSET B",
       "SET Y INTEGER", "PUSHPOINTER X", "CALLEXT TAKE", "PUSHPOINTER Y", "CALLEXT TAKE", "RET", "CALL P",
       "SET Z INTEGER", "PUSHPOINTER Z", "CALLEXT TAKE", "MOV E 9", "PUSHV E", "CALLEXT TAKE", "PUSHV B"});
  EXPECT_EQ(LastMessage(), "I-019 : ERROR : Variable not set (\"B\")");
  EXPECT_EQ(slots(), (std::vector<int32_t>{h, h + 2, h + 5, h + 6, h + 1, h + 1, 9}));
  // Past whole words of slots in use: 130 names, the first and one in the middle freed, and
  // the newest.
  std::vector<std::string> lines = {"@TAKE"};
  for (int first = 0; first < 130; first += 35) {
    std::string names;
    for (int k = first; k < std::min(130, first + 35); ++k) names += (names.empty() ? "V" : ",V") + std::to_string(k);
    lines.push_back("SET " + names + " INTEGER");
  }
  for (const char* line : {"UNSET V0", "UNSET V129", "SET V0,W INTEGER", "UNSET V64", "SET U INTEGER",
                           "PUSHPOINTER V0", "CALLEXT TAKE", "PUSHPOINTER W", "CALLEXT TAKE", "PUSHPOINTER U",
                           "CALLEXT TAKE"})
    lines.push_back(line);
  g_taken.clear();
  Reports().clear();
  Run(lines);
  EXPECT_TRUE(Reports().empty()) << LastMessage();
  EXPECT_EQ(slots(), (std::vector<int32_t>{h, h + 129, h + 64}));
}

// A run of the image linked already goes as the run that linked it, however the run before it
// left its names: locals still set (over a host variable's name too), a host variable's slot
// freed and its name set anew, a run stopped inside a call or at any step.
TEST_F(Interpreter, RunsOfTheImageLinkedAlreadyGoAsTheFirst) {
  static int32_t first = 0, second = 0;
  AddExtVar("hv", 0, &first);
  AddExtVar("hw", 0, &second);
  AddExtVar("hw", 0, &second);  // a second registration of the name: its slot binds below
  const std::vector<std::vector<std::string>> programs = {
      {"@SHOWMESS", "^HV", "PUSHV HV", "CALLEXT SHOWMESS", "SET HV INTEGER", "MOV HV 7", "INC HV 1", "PUSHV HV",
       "CALLEXT SHOWMESS", "INC HV 1"},
      {"@SHOWMESS", "^HV", "PUSHV HV", "CALLEXT SHOWMESS", "UNSET HV", "SET HV STRING", "MOV HV 'x'", "PUSHV HV",
       "CALLEXT SHOWMESS"},
      {"@SHOWMESS", "^HW", "PUSHV HW", "CALLEXT SHOWMESS", "UNSET HW", "PUSHV HW", "CALLEXT SHOWMESS", "SET HW,Y FLOAT",
       "INC HW 2", "MOVR HW"},
      {"@SHOWMESS", "SET X INTEGER", "MOV X 3", "PUSHV X", "CALLEXT SHOWMESS", "UNSET X", "PUSHV X",
       "CALLEXT SHOWMESS"},
      {"@SHOWMESS", "^HV", "^HW", "PROC P", "SET A INTEGER", "SET HV INTEGER", "INC HW 1", "UNSET A", "PUSHV A", "RET",
       "PUSHV HV", "CALLEXT SHOWMESS", "CALL P"},
      {"@SHOWMESS", "^HV", "^HW", "INC HV 5", "INC HW 1", "SET Z INTEGER", "MOVR HV"},
      {"@SHOWMESS", "^HW", "SET HW INTEGER", "UNSET HW", "UNSET HW", "PUSHV HW", "CALLEXT SHOWMESS", "UNSET HW",
       "PUSHV HW", "CALLEXT SHOWMESS"},
  };
  const std::vector<uint8_t> other = Assemble({"SET O INTEGER", "MOV O 1"});
  const auto outcome = [](const std::vector<uint8_t>& image) {
    first = 10;
    second = 20;
    Reports().clear();
    Shown().clear();
    ScriptErrorFlag = false;
    std::string text = RunScript(image);
    for (const std::string& s : Shown()) text += " shown " + s;
    for (const TScriptErrorReport& r : Reports()) text += " report " + r.Message + " / " + r.Title;
    return text + " hosts " + std::to_string(first) + " " + std::to_string(second);
  };
  for (const auto& lines : programs) {
    const std::vector<uint8_t> image = Assemble(lines);
    ASSERT_FALSE(ScriptErrorFlag) << lines[2] << ": " << LastMessage();
    outcome(other);
    const std::string linked = outcome(image);
    for (int again = 0; again < 3; ++again) EXPECT_EQ(outcome(image), linked) << lines[2] << " run " << again;
    // after each of the others, run twice
    for (const auto& before : programs) {
      const std::vector<uint8_t> b = Assemble(before);
      outcome(b);
      outcome(b);
      EXPECT_EQ(outcome(image), linked) << lines[2] << " after " << before[2];
    }
    // after a run of the same image stopped at each step, wherever that left its names
    for (uint64_t steps = 1; steps <= 2 * lines.size(); ++steps) {
      interpreter_test::SetStepLimit(steps);
      outcome(image);
      interpreter_test::SetStepLimit(kScriptStepBudget);
      EXPECT_EQ(outcome(image), linked) << lines[2] << " after a run stopped at step " << steps;
    }
  }
}

// A procedure a run defined is unknown to the next run of the same image until its PROC runs.
TEST_F(Interpreter, ProceduresOfARunEndWithIt) {
  static int32_t flag = 0;
  AddExtVar("flag", 0, &flag);
  const std::vector<uint8_t> image =
      Assemble({"^FLAG", "MOVR FLAG", "IFNT", "BLOCK", "PROC P", "CALC 7", "RET", "ENDBLOCK", "CALL P", "QUIT"});
  ASSERT_FALSE(ScriptErrorFlag) << LastMessage();
  for (const int32_t f : {0, 1, 0, 1}) {
    flag = f;
    Reports().clear();
    ScriptErrorFlag = false;
    EXPECT_EQ(RunScript(image), f == 0 ? "7" : "1") << f;
    EXPECT_EQ(LastMessage(), f == 0 ? "" : "I-015 : ERROR : Unknown procedure called (\"P\")") << f;
  }
}

TEST_F(Interpreter, RecursiveProceduresKeepTheirOwnLocals) {
  const std::vector<std::string> fib = {
      "PROC FIB N/INTEGER", "SET N INTEGER", "POPV N",        "CALC N<2",   "BUFFC",   "IF",    "BLOCK",
      "PUSHV N",            "ENDBLOCK",      "CALC N>=2",     "BUFFC",      "IF",      "BLOCK", "SET A,B INTEGER",
      "CALC N-1",           "BUFFC",         "PUSH",          "CALL FIB",   "POPV A",  "CALC N-2", "BUFFC",
      "PUSH",               "CALL FIB",      "POPV B",        "CALC A+B",   "BUFFC",   "PUSH",  "UNSET A,B",
      "ENDBLOCK",           "UNSET N",       "RET"};
  std::vector<std::string> lines = fib;
  lines.insert(lines.end(), {"PUSHVA 15", "CALL FIB", "POP", "QUIT"});
  EXPECT_EQ(Run(lines), "610");
  EXPECT_TRUE(Reports().empty()) << script_testing::ScriptTest::LastMessage();
}

TEST_F(Interpreter, MisplacedCallsAndReturnsEndTheRunWithAnError) {
  // RET with nothing to return to.
  ImageBuilder ret;
  ret.U8(11).U8(1).U8(3).U32(3).U8(255);     // CALC 3
  ret.U8(4).U16(0).U16(0).U16(0).U16(0).U16(0);  // RET
  EXPECT_EQ(RunScript(ret.Finish()), "3");
  EXPECT_EQ(script_testing::ScriptTest::LastMessage(), "I-014 : ERROR : Return without call");
  // INNER is declared inside OUTER, whose body never ran; and it is gone again after OUTER returns.
  Reports().clear();
  Run({"PROC OUTER", "PROC INNER", "RET", "RET", "CALL INNER"});
  EXPECT_EQ(script_testing::ScriptTest::LastMessage(), "I-015 : ERROR : Unknown procedure called (\"INNER\")");
  Reports().clear();
  Run({"PROC OUTER", "PROC INNER", "RET", "CALL INNER", "RET", "CALL OUTER", "CALL INNER"});
  EXPECT_EQ(Reports().size(), 1u);
  EXPECT_EQ(script_testing::ScriptTest::LastMessage(), "I-015 : ERROR : Unknown procedure called (\"INNER\")");
  // A name the run could not link.
  ScriptErrorFlag = false;
  ImageBuilder b;
  b.ProcNames = {"NOBODY"};
  b.U8(19).U16(1);
  RunScript(b.Finish());
  EXPECT_EQ(script_testing::ScriptTest::LastMessage(), "I-016 : ERROR : External procedure not linked (\"NOBODY\")");
}

// RET releases every procedure the returning call defined, however often its PROC ran: the
// inner Q that P defined twice is gone, and the outer Q is called.
TEST_F(Interpreter, RetReleasesEveryProcedureTheReturningCallDefined) {
  int32_t outn = 0;
  AddExtVar("outn", 0, &outn);
  RunSource({"definevar outn; var i:integer;", "procedure q; begin outn:=outn+100; ret;",
             "procedure p; begin for i:=1 to 2 do asm 'PROC Q';'INC OUTN';'RET';end; ret;",
             "begin outn:=0; p; q; end;"});
  EXPECT_TRUE(Reports().empty()) << script_testing::ScriptTest::LastMessage();
  EXPECT_EQ(outn, 100);
}

// Calls nest 100,000 deep; the next one ends the run.
TEST_F(Interpreter, CallsNestUpToTheirBound) {
  int32_t outn = 0;
  AddExtVar("outn", 0, &outn);
  struct Row {
    int32_t start, left;
    const char* title;  // "" when the run ends normally
  };
  const Row rows[] = {{kScriptMaxCallDepth, 0, ""},
                      {kScriptMaxCallDepth + 1, 1, "Quillon-Interpreter-Error (I-020) at position 70"}};
  for (const Row& row : rows) {
    Reports().clear();
    RunSource({"definevar outn;", "procedure rec; begin outn:=outn-1; if outn>0 then rec; ret;",
               "begin outn:=" + std::to_string(row.start) + "; rec; end;"});
    EXPECT_EQ(outn, row.left) << row.start;
    EXPECT_EQ(Reports().empty() ? "" : Reports()[0].Title, row.title) << row.start;
  }
  EXPECT_EQ(script_testing::ScriptTest::LastMessage(), "I-020 : ERROR : Capacity exceeded (calls)");
}

int32_t g_position = 0;
void NotePosition() { g_position = ProgramCounter; }

TEST_F(Interpreter, HostRoutineRunsWhileTheCounterStandsOnItsOperand) {
  AddExtProc("note", NotePosition, "", 0, 0);
  EXPECT_EQ(Run({"@NOTE", "PUSH", "CALLEXT NOTE", "CALC 1"}), "1");
  EXPECT_EQ(g_position, 6);
}

void SetRef() {
  const int32_t handle = PopInt();
  const float value = PopFloat();
  ScriptPointerSetFloat(handle, value);
}

int32_t g_kept = 0;
void KeepRef() { g_kept = PopInt(); }
void WriteKept() { ScriptPointerSetFloat(g_kept, 3.0f); }

TEST_F(Interpreter, PushPointerGivesAHandleThatHostRoutinesWriteThrough) {
  AddExtProc("setref", SetRef, "", 2, 0);
  float hostFloat = 0.5f;
  AddExtVar("hf", 1, &hostFloat);
  Run({"@SETREF", "@SHOWMESS", "^HF", "SET D FLOAT", "SET N INTEGER", "MOV D 1.5", "PUSHVA 7.25", "PUSHPOINTER D",
       "CALLEXT SETREF", "PUSHVA 7.5", "PUSHPOINTER N", "CALLEXT SETREF", "PUSHVA 3.75", "PUSHPOINTER HF",
       "CALLEXT SETREF", "PUSHV D", "CALLEXT SHOWMESS", "PUSHV N", "CALLEXT SHOWMESS"});
  EXPECT_TRUE(Reports().empty()) << script_testing::ScriptTest::LastMessage();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"7.250", "8"}));
  EXPECT_EQ(hostFloat, 3.75f);

  // Any other number, or a handle whose variable has been released, is refused.
  Reports().clear();
  Run({"@SETREF", "PUSHVA 2.0", "PUSHVA 12345", "CALLEXT SETREF"});
  EXPECT_EQ(script_testing::ScriptTest::LastMessage(), "I-021 : ERROR : Invalid pointer (12345)");
  Reports().clear();
  Shown().clear();
  Run({"@SETREF", "@SHOWMESS", "SET D FLOAT", "PUSHVA 2.0", "PUSHPOINTER D", "UNSET D", "SET E FLOAT", "MOV E 1.0",
       "CALLEXT SETREF", "PUSHV E", "CALLEXT SHOWMESS"});
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].Message.substr(0, 30), "I-021 : ERROR : Invalid pointe");
  EXPECT_TRUE(Shown().empty());
  // Nor is a handle kept past the return of the procedure whose variable it named.
  AddExtProc("keep", KeepRef, "", 1, 0);
  AddExtProc("writekept", WriteKept, "", 0, 0);
  Reports().clear();
  Run({"@KEEP", "@WRITEKEPT", "PROC P", "SET D FLOAT", "PUSHPOINTER D", "CALLEXT KEEP", "UNSET D", "RET", "CALL P",
       "CALLEXT WRITEKEPT"});
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].Message, "I-021 : ERROR : Invalid pointer (" + IntToStrShort(g_kept) + ")");
  EXPECT_EQ(Reports()[0].Title, "Quillon-Interpreter-Error (I-021) at position 43");
}

TEST_F(Interpreter, ErrorFlagSetBeforeTheRunStopsItAfterTheFirstInstruction) {
  const std::vector<uint8_t> image = Assemble({"@SHOWMESS", "PUSHVA 'a'", "CALLEXT SHOWMESS"});
  ScriptErrorFlag = true;
  RunScript(image);
  EXPECT_TRUE(Shown().empty());
  const std::vector<uint8_t> calc = Assemble({"CALC 1+2"});
  ScriptErrorFlag = true;
  EXPECT_EQ(RunScript(calc), "0");
}

std::vector<int32_t> g_popped;
void PopTwice() {
  ScriptErrorFlag = true;  // as after an earlier error
  g_popped.push_back(PopInt());
  g_popped.push_back(StackDepth);
  ScriptErrorFlag = false;
  g_popped.push_back(PopInt());
  g_popped.push_back(StackDepth);
}

TEST_F(Interpreter, PopWhileTheFlagIsSetLeavesTheStack) {
  AddExtProc("poptwice", PopTwice, "", 0, 0);
  g_popped.clear();
  Run({"@POPTWICE", "PUSHVA 8", "CALLEXT POPTWICE"});
  EXPECT_EQ(g_popped, (std::vector<int32_t>{0, 1, 8, 0}));
}

TEST_F(Interpreter, StepLimitEndsAnEndlessLoop) {
  interpreter_test::SetStepLimit(10000);
  EXPECT_EQ(Run({"CALC 4", "LABEL L", "JUMP L"}), "4");
  EXPECT_EQ(script_testing::ScriptTest::LastMessage(), "I-022 : ERROR : Step limit reached");
  // The limit counts instructions: three that do nothing and the closing QUIT take four.
  ImageBuilder b;
  b.U8(6).U8(6).U8(6);
  for (const uint64_t limit : {4u, 3u}) {
    interpreter_test::SetStepLimit(limit);
    Reports().clear();
    ScriptErrorFlag = false;
    RunScript(b.Finish());
    EXPECT_EQ(Reports().size(), limit == 4 ? 0u : 1u) << limit;
  }
}

// Without any test seam, an image that jumps to itself ends at the step budget with an error of
// its own; the interpreter is free again and the next run goes as usual.
TEST_F(Interpreter, ImageThatJumpsToItselfEndsAtTheStepBudget) {
  ImageBuilder b;
  b.U8(11).U8(1).U8(3).U32(4).U8(255);  // CALC 4
  const uint32_t self = b.Here();
  b.U8(3).U32(self);  // JUMP to itself
  ScriptErrorFlag = false;
  EXPECT_EQ(RunScript(b.Finish()), "4");
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].Message, "I-022 : ERROR : Step limit reached");
  EXPECT_EQ(Reports()[0].Title, "Quillon-Interpreter-Error (I-022) at position " + std::to_string(self));
  EXPECT_FALSE(ScriptRunning);
  Reports().clear();
  EXPECT_EQ(Run({"CALC 7"}), "7");
  EXPECT_TRUE(Reports().empty());
}

// A host routine that takes a float, as a part's placement does.
float g_takenFloat = 0;
void TakeFloat() { g_takenFloat = PopFloat(); }

// Each instruction is charged the steps of its work: a CALC one per operation (at least one), a
// float remainder kScriptRemainderPassSteps more per pass of its subtraction, an image's CALC that
// loads more operands than its operations read those beyond the first; SET and UNSET one per name
// (at least one), in a procedure's closing UNSET and RET too, and a SET one more per 32 slots in
// use its search for a free slot passes, and a CALC a step per kScriptCalcTextCharsPerStep
// characters of each text it loads, joins or compares; CALLEXT kScriptHostCallSteps; a text read as a number,
// wherever it is read (SME, IF, INC, a MOVD into a host number, a host routine's argument,
// strtoint and strtofloat), a step per kTextWorkPerStep characters and, for a float that takes the
// long conversion, per kTextWorkPerStep of its work. The CALC 7 after them runs only when the
// step limit holds their charge and its own step. Both ways of running an image count alike.
TEST_F(Interpreter, EachInstructionIsChargedItsWork) {
  AddExtProc("count", Count, "", 0, 0);
  AddExtProc("takefloat", TakeFloat, "", 1, 0);
  int32_t host = 0;
  AddExtVar("host", 0, &host);
  // Two texts of 241 digits, and a float text of 230 digits whose value needs the long conversion.
  const std::string digits = std::string(240, '0') + "1";
  const std::string hard = std::string(230, '1') + "e-250";
  const uint64_t digitSteps = digits.size() / kTextWorkPerStep;
  const uint64_t hardSteps = (hard.size() + kLongConversionWork + kLongDigitWork * 230) / kTextWorkPerStep;
  // ^HOST; SET A,B STRING; MOV A digits; MOVD A B: 4 steps
  const auto withTexts = [&digits](std::vector<std::string> lines) {
    lines.insert(lines.begin(), {"^HOST", "SET A,B STRING", "MOV A '" + digits + "'", "MOVD A B"});
    return lines;
  };
  const auto sum = [](int operations) {
    std::string s = "CALC 1";
    for (int k = 0; k < operations; ++k) s += "+1";
    return s;
  };
  const auto names = [](int count) {
    std::string s;
    for (int k = 0; k < count; ++k) s += (k == 0 ? "" : ",") + std::string(1, char('A' + k / 26)) + char('A' + k % 26);
    return s;
  };
  uint32_t passes = 0;
  long double rest = 0;
  ASSERT_TRUE(SubtractWhileAbove<long double>(1.7014118E38f, 1.2345679E20f, rest, &passes));
  ASSERT_GT(passes, 10u);
  ImageBuilder loads;  // 200 operands, no operation: the first is the result
  loads.U8(11).U8(200);
  for (uint32_t k = 1; k <= 200; ++k) loads.U8(3).U32(k);
  loads.U8(255);
  loads.U8(11).U8(1).U8(3).U32(7).U8(255);  // CALC 7
  // CALC 5; SET of N names and UNSET of them (the most a SET lists); CALC 7
  const auto setAndUnset = [](uint32_t n) {
    ImageBuilder b;
    for (uint32_t k = 1; k <= n; ++k) b.VarNames.push_back("V" + std::to_string(k));
    b.U8(11).U8(1).U8(3).U32(5).U8(255);
    for (const uint8_t opcode : {2, 15}) {
      b.U8(opcode).U8(uint8_t(n));
      if (opcode == 2) b.U8(1);  // the type code
      for (uint32_t k = 1; k <= n; ++k) b.U16(uint16_t(k));
    }
    b.U8(11).U8(1).U8(3).U32(7).U8(255);
    return b.Finish();
  };
  // SET of V1..V100; UNSET V1; CALC 5; SET V1,W, whose W passes the 99 slots in use after V1's;
  // CALC 7
  ImageBuilder search;
  for (uint32_t k = 1; k <= 100; ++k) search.VarNames.push_back("V" + std::to_string(k));
  search.VarNames.push_back("W");
  search.U8(2).U8(100).U8(1);
  for (uint16_t k = 1; k <= 100; ++k) search.U16(k);
  search.U8(15).U8(1).U16(1);
  search.U8(11).U8(1).U8(3).U32(5).U8(255);
  search.U8(2).U8(2).U8(1).U16(1).U16(101);
  search.U8(11).U8(1).U8(3).U32(7).U8(255);
  struct Row {
    std::vector<uint8_t> image;
    uint64_t charge;     // of everything before the CALC 7
    std::string before;  // the result while the CALC 7 is refused
  };
  const uint64_t remainder = kScriptRemainderPassSteps;
  const Row rows[] = {
      {Assemble({"CALC 5", "CALC 7"}), 1, "5"},
      {Assemble({sum(1), "CALC 7"}), 1, "2"},
      {Assemble({sum(2), "CALC 7"}), 2, "3"},
      {Assemble({sum(10), "CALC 7"}), 10, "11"},
      {Assemble({sum(254), "CALC 7"}), 254, "255"},
      {Assemble({"CALC 7.5%2.0", "CALC 7"}), 1 + remainder, "1.500"},  // within one binade: one pass
      {Assemble({"CALC 1.7014118E38%1.2345679E20", "CALC 7"}), 1 + remainder * passes, "89294734583595532288.000"},
      {loads.Finish(), 199, "1"},
      {Assemble({"CALC 5", "SET A INTEGER", "CALC 7"}), 2, "5"},
      {Assemble({"CALC 5", "SET A,B FLOAT", "CALC 7"}), 3, "5"},
      {Assemble({"CALC 5", "SET " + names(80) + " INTEGER", "CALC 7"}), 81, "5"},
      {Assemble({"CALC 5", "SET " + names(80) + " INTEGER", "UNSET " + names(80), "CALC 7"}), 161, "5"},
      {setAndUnset(255), 511, "5"},
      {setAndUnset(0), 3, "5"},
      {search.Finish(), 100 + 1 + 1 + 2 + 99 / 32, "5"},
      // PROC, CALC 5, CALL, then the procedure's SET, UNSET and RET, which run as one
      {Assemble({"PROC P", "SET " + names(6) + " INTEGER", "UNSET " + names(6), "RET", "CALC 5", "CALL P", "CALC 7"}),
       16, "5"},
      {Assemble({"@COUNT", "CALC 5", "CALLEXT COUNT", "CALC 7"}), 1 + uint64_t(kScriptHostCallSteps), "5"},
      {Assemble(withTexts({"SME A B", "CALC 7"})), 5 + 2 * digitSteps, "1"},
      // (PROC P; RET before them: the IF's CALL P takes two steps)
      {Assemble(withTexts({"PROC P", "RET", "MOVR A", "IF", "CALL P", "CALC 7"})), 9 + digitSteps, digits.c_str()},
      {Assemble(withTexts({"PROC P", "RET", "MOVR A", "IFNT", "CALL P", "CALC 7"})), 7 + digitSteps, digits.c_str()},
      {Assemble(withTexts({"PROC P", "RET", "CALC A", "BUFFC", "IF", "CALL P", "CALC 7"})),
       10 + digits.size() / kScriptCalcTextCharsPerStep + digitSteps, digits.c_str()},
      {Assemble(withTexts({"CALC 5", "INC A", "CALC 7"})), 6 + digitSteps, "5"},
      // a CALC's texts: the two it loads, the join's 255 characters, the pair compared
      {Assemble(withTexts({"CALC A+B", "CALC 7"})), 5 + 2 * (241 / kScriptCalcTextCharsPerStep) + 255 / kScriptCalcTextCharsPerStep,
       (digits + digits).substr(0, 255)},
      {Assemble(withTexts({"CALC A=B", "CALC 7"})), 5 + 3 * (241 / kScriptCalcTextCharsPerStep), "1"},
      {Assemble(withTexts({"MOVD A HOST", "BUFFC", "MOVR HOST", "CALC 7"})), 7 + digitSteps, "1"},
      {Assemble(withTexts({"@STRTOINT", "PUSHV A", "CALLEXT STRTOINT", "POP", "CALC 7"})),
       6 + kScriptHostCallSteps + digitSteps, "1"},
      {Assemble({"@STRTOFLOAT", "PUSHVA '" + hard + "'", "CALLEXT STRTOFLOAT", "POP", "CALC 7"}),
       2 + kScriptHostCallSteps + hardSteps, "0.000"},
      {Assemble({"@TAKEFLOAT", "PUSHVA '" + hard + "'", "CALLEXT TAKEFLOAT", "CALC 7"}),
       1 + kScriptHostCallSteps + hardSteps, hard.c_str()},
  };
  for (const Row& row : rows) {
    for (const bool decoded : {false, true}) {
      interpreter_test::SetDecodedRuns(decoded);
      for (const uint64_t limit : {row.charge, row.charge + 1}) {
        interpreter_test::SetStepLimit(limit);
        Reports().clear();
        ScriptErrorFlag = false;
        const bool holds = limit > row.charge;
        EXPECT_EQ(RunScript(row.image), holds ? "7" : row.before) << row.charge << " at limit " << limit;
        EXPECT_EQ(LastMessage(), "I-022 : ERROR : Step limit reached") << row.charge;  // QUIT or the CALC 7
      }
    }
    interpreter_test::SetDecodedRuns(true);
  }
}

// A host routine that takes a part and three floats, as a part's placement does.
void TakePartAndThreeFloats() {
  PopInt();
  for (int k = 0; k < 3; ++k) g_takenFloat = PopFloat();
}

// The loops that froze an editor for minutes or hours, costly instructions run for ever: one CALC
// of many text joins or float remainders, a SET and an UNSET of many names, a host routine called,
// texts of 241 digits compared by SME or set into a host integer, float texts of 235 characters
// read by strtofloat or by a routine's arguments (far below the floats' range, and within it).
// They stop at the step limit with its error, having taken no more laps than the limit holds at
// their charge (counted by a host variable each lap raises; counting instructions, each took
// more than ten times as many). At a tenth of the budget, which keeps the test short where the
// test's own code is built without optimisation.
TEST_F(Interpreter, EndlessLoopsOfCostlyInstructionsStopWithinTheirCharge) {
  constexpr uint64_t kLimit = kScriptStepBudget / 10;
  interpreter_test::SetStepLimit(kLimit);
  static int32_t laps = 0;
  AddExtVar("laps", 0, &laps);
  int32_t frame = 0;
  AddExtVar("frame", 0, &frame);
  AddExtProc("count", Count, "", 0, 0);
  AddExtProc("setrotation", TakePartAndThreeFloats, "", 4, 0);
  uint32_t passes = 0;
  long double rest = 0;
  ASSERT_TRUE(SubtractWhileAbove<long double>(170141183460469231731687303715884105728.0f,
                                              123456789012345678901.0f, rest, &passes));
  const auto repeated = [](const std::string& term, int times) {
    std::string s = term;
    for (int k = 1; k < times; ++k) s += "+" + term;
    return s;
  };
  const auto compiled = [](const std::vector<std::string>& source) {
    std::vector<std::string> assembler;
    TScriptStream code;
    EXPECT_TRUE(CompileScript(source, assembler, code)) << LastMessage();
    return code.Bytes;
  };
  std::string names80;
  for (int k = 0; k < 80; ++k) names80 += (k == 0 ? "" : ",") + std::string(1, char('A' + k / 26)) + char('A' + k % 26);
  ImageBuilder names255;  // SET and UNSET of the most names a SET lists
  for (int k = 1; k <= 255; ++k) names255.VarNames.push_back("V" + std::to_string(k));
  names255.VarNames.push_back("LAPS");
  const uint32_t lap = names255.Here();
  for (const uint8_t opcode : {2, 15}) {
    names255.U8(opcode).U8(255);
    if (opcode == 2) names255.U8(1);  // the type code
    for (uint16_t k = 1; k <= 255; ++k) names255.U16(k);
  }
  names255.U8(27).U16(256).U32(1);  // INC LAPS
  names255.U8(3).U32(lap);          // JUMP back
  const std::string digits = "'" + std::string(240, '0') + "1'";
  const uint64_t digitSteps = 241 / kTextWorkPerStep;
  const std::string tiny = "'" + std::string(230, '1') + "e-4900'";
  const std::string hard = "'" + std::string(230, '1') + "e-250'";
  const uint64_t tinySteps = 236 / kTextWorkPerStep;
  const uint64_t hardSteps = (235 + kLongConversionWork + kLongDigitWork * 230) / kTextWorkPerStep;
  const auto lapOf = [](const std::string& statement, int times) {
    std::string s = "  while 1=1 do begin";
    for (int k = 0; k < times; ++k) s += " " + statement;
    return s + " laps:=laps+1; end;";
  };
  struct Row {
    std::vector<uint8_t> image;
    uint64_t charge;  // of the lap's costly instructions
  };
  const Row rows[] = {
      {compiled({"definevar laps;", "var a,b:string;", "begin", "  a:=" + digits + "; b:=a;",
                 lapOf("asm 'SME A B';'SME A B';'SME A B';'SME A B';'SME A B'; end;", 2), "end;"}),
       10 * 2 * digitSteps},
      {compiled({"definevar laps,frame;", "var s:string;", "begin", "  s:=" + digits + ";", lapOf("frame:=s;", 10),
                 "end;"}),
       10 * digitSteps},
      {compiled({"definevar laps;", "defineproc strtofloat;", "var s:string; f:float;", "begin", "  s:=" + tiny + ";",
                 lapOf("f:=strtofloat(s);", 1), "end;"}),
       kScriptHostCallSteps + tinySteps},
      {compiled({"definevar laps;", "defineproc strtofloat;", "var s:string; f:float;", "begin", "  s:=" + hard + ";",
                 lapOf("f:=strtofloat(s);", 1), "end;"}),
       kScriptHostCallSteps + hardSteps},
      {compiled({"definevar laps;", "defineproc setrotation;", "var s:string;", "begin", "  s:=" + hard + ";",
                 lapOf("setrotation(1,s,s,s);", 4), "end;"}),
       4 * (kScriptHostCallSteps + 3 * hardSteps)},
      // 200 texts of 250 characters joined (each join cut to 255 characters)
      {compiled({"definevar laps;", "var s:string;", "begin", "  s:='" + std::string(250, 'x') + "';",
                 "  while 1=1 do begin s:=" + repeated("s", 200) + "; laps:=laps+1; end;", "end;"}),
       199 + 200 * (250 / kScriptCalcTextCharsPerStep) + 199 * (255 / kScriptCalcTextCharsPerStep)},
      // 120 float remainders, each subtracting through dozens of passes
      {compiled({"definevar laps;", "var f,g,h:float;", "begin", "  f:=170141183460469231731687303715884105728.0;",
                 "  g:=123456789012345678901.0;",
                 "  while 1=1 do begin h:=" + repeated("f%g", 120) + "; laps:=laps+1; end;", "end;"}),
       239 + 120 * uint64_t(kScriptRemainderPassSteps) * passes},
      {Assemble({"^LAPS", "LABEL L", "SET " + names80 + " INTEGER", "UNSET " + names80, "INC LAPS", "JUMP L"}), 160},
      {names255.Finish(), 510},
      {Assemble({"@COUNT", "^LAPS", "LABEL L", "CALLEXT COUNT", "INC LAPS", "JUMP L"}), uint64_t(kScriptHostCallSteps)},
  };
  for (const Row& row : rows) {
    laps = 0;
    Reports().clear();
    ScriptErrorFlag = false;
    RunScript(row.image);
    EXPECT_EQ(LastMessage(), "I-022 : ERROR : Step limit reached") << row.charge;
    EXPECT_GT(laps, 0) << row.charge;
    EXPECT_LE(uint64_t(laps), kLimit / row.charge) << row.charge;
  }
}

// Every malformed image ends with an interpreter error, without reading outside it.
TEST_F(Interpreter, MalformedImagesEndWithAnError) {
  struct Row {
    const char* what;
    std::vector<uint8_t> image;
    size_t length;  // bytes given; 0: the whole vector
    const char* message;
  };
  const std::vector<uint8_t> good = FromHex("0D 00 00 00 63 00 00 00 00 04 00 00 00");
  const auto with = [&good](size_t at, uint8_t value) {
    std::vector<uint8_t> v = good;
    v[at] = value;
    return v;
  };
  const auto image = [](const std::string& hex) { return FromHex(hex); };
  const Row rows[] = {
      {"three bytes", {1, 0, 0}, 0, "I-012 : ERROR : Invalid script image (shorter than its size word)"},
      {"size 12", with(0, 12), 0, "I-012 : ERROR : Invalid script image (size 12 below 13)"},
      {"size beyond the bytes", with(0, 14), 0, "I-012 : ERROR : Invalid script image (size 14 beyond the 13 bytes given)"},
      {"bytes given cut", good, 12, "I-012 : ERROR : Invalid script image (size 13 beyond the 12 bytes given)"},
      {"size above the buffer", image("01 00 01 00 63 00 00 00 00 04 00 00 00"), 0,
       "I-012 : ERROR : Invalid script image (size 65537 above 65536)"},
      {"trailer offset 3", with(9, 3), 0, "I-012 : ERROR : Invalid script image (trailer offset 3 outside)"},
      {"trailer offset past the counts", with(9, 5), 0, "I-012 : ERROR : Invalid script image (trailer offset 5 outside)"},
      {"no QUIT", with(4, 98), 0, "I-012 : ERROR : Invalid script image (no QUIT at the trailer offset 4)"},
      {"too many names", image("0D 00 00 00 63 D2 07 00 00 04 00 00 00"), 0,
       "I-012 : ERROR : Invalid script image (too many names)"},
      {"names beyond the trailer", image("10 00 00 00 63 01 00 00 00 03 41 42 04 00 00 00"), 0,
       "I-012 : ERROR : Invalid script image (names beyond the trailer)"},
      {"operand past the end", image("14 00 00 00 03 10 00 00 00 09 09 63 00 00 00 00 0B 00 00 00"), 0,
       "I-013 : ERROR : Instruction runs past the end of the code"},
      {"jump before the code", image("12 00 00 00 03 02 00 00 00 63 00 00 00 00 09 00 00 00"), 0,
       "I-013 : ERROR : Jump target out of range (2)"},
      {"jump behind the image", image("12 00 00 00 03 13 00 00 00 63 00 00 00 00 09 00 00 00"), 0,
       "I-013 : ERROR : Jump target out of range (19)"},
      {"PROC ending behind the image", image("18 00 00 00 05 FF 00 00 00 01 00 00 00 63 00 00 01 00 01 50 0D 00 00 00"), 0,
       "I-013 : ERROR : Jump target out of range (255)"},
      {"BLOCK skipped behind the image", image("13 00 00 00 14 19 F0 00 00 00 63 00 00 00 00 0A 00 00 00"), 0,
       "I-013 : ERROR : Jump target out of range (240)"},
      {"variable number 0", image("10 00 00 00 16 00 00 63 00 00 00 00 07 00 00 00"), 0,
       "I-018 : ERROR : Invalid variable number (0)"},
      {"variable number beyond the names", image("12 00 00 00 16 02 00 63 01 00 00 00 01 41 07 00 00 00"), 0,
       "I-018 : ERROR : Invalid variable number (2)"},
      {"variable not set", image("12 00 00 00 16 01 00 63 01 00 00 00 01 41 07 00 00 00"), 0,
       "I-019 : ERROR : Variable not set (\"A\")"},
      {"procedure number beyond the names", image("10 00 00 00 01 01 00 63 00 00 00 00 07 00 00 00"), 0,
       "I-018 : ERROR : Invalid procedure number (1)"},
      {"temporary never made", image("13 00 00 00 0B 01 01 01 00 FF 63 00 00 00 00 0A 00 00 00"), 0,
       "I-018 : ERROR : Invalid temporary number (1)"},
      {"working value beyond the operands", image("1A 00 00 00 0B 01 03 01 00 00 00 00 05 03 01 01 FF 63 00 00 00 00 11 00 00 00"), 0,
       "I-018 : ERROR : Invalid working value number"},
      {"SET of name 0", image("12 00 00 00 02 01 01 00 00 63 00 00 00 00 09 00 00 00"), 0,
       "I-018 : ERROR : Invalid variable number (0)"},
  };
  for (const Row& row : rows) {
    Reports().clear();
    ScriptErrorFlag = false;
    std::string result;
    RunScript(row.image.data(), row.length == 0 ? row.image.size() : row.length, true, result);
    EXPECT_EQ(script_testing::ScriptTest::LastMessage(), row.message) << row.what;
    EXPECT_FALSE(ScriptRunning) << row.what;
  }
  // A good image still runs afterwards.
  Reports().clear();
  ScriptErrorFlag = false;
  EXPECT_EQ(RunScript(good), "0");
  EXPECT_TRUE(Reports().empty());
}

}  // namespace

namespace {

// What a run gave: its result, every report with its position, where it ended, the stack and
// the host variable.
std::string RunOutcome(const std::vector<uint8_t>& Image, bool Decoded, int32_t& Lap) {
  Lap = 5;
  Accumulator = TQzVariant();  // a run starts with the accumulator the last one left
  Reports().clear();
  ScriptErrorFlag = false;
  interpreter_test::SetDecodedRuns(Decoded);
  interpreter_test::ResetPointerGenerations();
  std::string out = RunScript(Image);
  out += " | at " + std::to_string(ProgramCounter) + " | lap " + std::to_string(Lap);
  for (const TScriptErrorReport& r : Reports()) out += " | " + r.Title + ": " + r.Message;
  interpreter_test::SetDecodedRuns(true);
  return out;
}

}  // namespace

// Decoded runs give what reading each instruction from the code gives, at every step limit up to
// the run's own length: runs of instructions taken in one dispatch, instructions that do
// nothing, calls and returns, and the errors met inside them.
TEST_F(Interpreter, DecodedRunsMatchTheByteCodeAtEveryStepLimit) {
  int32_t lap = 0;
  AddExtVar("lap", 0, &lap);
  const std::vector<std::vector<std::string>> programs = {
      // a counting loop whose CALC runs into MOVR and BUFFC, as the compiler writes it
      {"SET I,N,S INTEGER", "MOV I 1", "MOV N 6", "LABEL L", "BUFFC", "CALC (S+I*3)%7", "MOVR +S", "BUFFC",
       "INC I", "SME I N", "IF", "JUMP L", "MOVR S"},
      // the same counting down, and counting a host variable
      {"SET I,N INTEGER", "MOV I 9", "MOV N 3", "LABEL L", "DEC I 2", "SME N I", "IF", "JUMP L", "MOVR I"},
      {"^LAP", "SET N INTEGER", "MOV N 9", "LABEL L", "INC LAP", "SME LAP N", "IF", "JUMP L", "MOVR LAP"},
      // floats, mixed numbers and a CALC pushed as an argument
      {"@SHOWMESS", "SET F FLOAT", "SET I INTEGER", "MOV F 0.5", "MOV I 3", "BLOCK", "CALC F*2.0/4.0+F",
       "MOVR +F", "BUFFC", "CALC F*I", "PUSH", "BUFFC", "CALLEXT SHOWMESS", "ENDBLOCK", "CALC F-I", "MOVR +F",
       "CALC F+1.0"},
      // procedures with locals, recursion and nothing-doing instructions between
      {"PROC FIB N/INTEGER", "SET N INTEGER", "POPV N", "BLOCK", "CALC N<2", "BUFFC", "IF", "BLOCK", "PUSHV N",
       "ENDBLOCK", "CALC N>=2", "BUFFC", "IF", "BLOCK", "SET A,B INTEGER", "CALC N-1", "PUSH", "BUFFC", "CALL FIB",
       "POPV A", "CALC N-2", "PUSH", "BUFFC", "CALL FIB", "POPV B", "CALC A+B", "PUSH", "BUFFC", "UNSET A,B",
       "ENDBLOCK", "ENDBLOCK", "UNSET N", "RET", "PUSHVA 6", "CALL FIB", "POP"},
      // the same as the assembler text writes it: arguments pushed after BUFFC, results passed
      // through the stack and the accumulator, numbers moved between variables
      {"PROC FIB N/INTEGER", "SET N INTEGER", "POPV N", "SET F FLOAT", "MOVD N F", "CALC N<2", "BUFFC", "IF",
       "BLOCK", "PUSHV N", "POP", "BUFFC", "PUSH", "ENDBLOCK", "CALC N>=2", "BUFFC", "IF", "BLOCK",
       "SET A,B INTEGER", "CALC N-1", "BUFFC", "PUSH", "CALL FIB", "POP", "PUSH", "POPV A", "CALC N-2", "BUFFC",
       "PUSH", "CALL FIB", "POPV B", "CALC A+B", "BUFFC", "PUSH", "UNSET A,B", "ENDBLOCK", "UNSET N,F", "RET",
       "PUSHVA 6", "CALL FIB", "POP", "BUFFC", "SET R FLOAT", "MOVD R R"},
      // the same as the source compiler writes it: the test pushed and popped again before IFNT
      {"PROC FIB N/INTEGER", "SET N INTEGER", "POPV N", "SET K INTEGER", "BLOCK", "CALC N<2", "PUSH", "BUFFC",
       "IF", "BLOCK", "MOVD N K", "BUFFC", "ENDBLOCK", "POP", "BUFFC", "IFNT", "BLOCK", "SET X INTEGER", "BLOCK",
       "SET Y FLOAT", "ENDBLOCK",
       "CALC N-1", "PUSH", "BUFFC", "CALL FIB", "PUSH", "POPV X", "CALC N-2", "PUSH", "BUFFC", "CALL FIB", "PUSH",
       "POPV Y", "CALC X+Y", "UNSET X,Y", "ENDBLOCK", "MOVR +K", "BUFFC", "ENDBLOCK", "PUSHV K", "POP",
       "UNSET N,K", "RET", "PUSHVA 6", "CALL FIB", "POP"},
      // tests skipping a CALL and a JUMP
      {"SET I INTEGER", "PROC P", "INC I", "RET", "LABEL L", "CALC I<3", "BUFFC", "IF", "CALL P", "CALC I>=3",
       "BUFFC", "IFNT", "JUMP L", "PUSHVA 1", "POP", "BUFFC", "IFNT", "JUMP L", "MOVR I"},
      // float remainders of many passes, charged as they run, in every run that starts with a
      // CALC (and the run with a BUFFC before its CALC, and the CALC after a call's result is
      // taken): where the budget cannot hold the passes, the run stops after its CALC
      {"SET F,G,H FLOAT", "MOV F 1.7014118E38", "MOV G 1.2345679E20", "CALC F%G", "CALC F%G+F%G", "MOVR +H",
       "BUFFC", "CALC F%G", "MOVR +H", "CALC F%G", "BUFFC", "PUSH", "POP", "BUFFC", "CALC F%G", "MOVR H",
       "CALC F%G", "UNSET H"},
      {"SET F,G FLOAT", "SET I INTEGER", "MOV F 1.7014118E38", "MOV G 1.2345679E20", "CALC F%G", "BUFFC",
       "CALC F%G>1.0", "BUFFC", "IF", "BLOCK", "INC I", "ENDBLOCK", "CALC F%G", "PUSH", "BUFFC", "POP",
       "CALC F%G>1.0", "PUSH", "BUFFC", "IF", "BLOCK", "INC I", "ENDBLOCK", "POP", "BUFFC", "IFNT", "BLOCK",
       "INC I", "ENDBLOCK", "CALC F%G<1.0", "PUSH", "BUFFC", "IF", "BLOCK", "INC I", "ENDBLOCK", "POP", "BUFFC",
       "IFNT", "BLOCK", "INC I", "ENDBLOCK", "CALC F%G<1.0", "PUSH", "BUFFC", "IF", "BLOCK", "INC I", "ENDBLOCK",
       "POP", "MOVR I"},
      // (the calls twice: first with a remainder of one pass, which lets the runs take their call's
      // first instruction too, then of many)
      {"PROC P N/INTEGER", "SET N INTEGER", "POPV N", "SET X FLOAT", "MOV X 1.7014118E38",
       "CALC X%1.2345679E20+N", "BUFFC", "PUSH", "UNSET N,X", "RET", "PROC Q", "POP", "RET", "SET F,G FLOAT",
       "SET K INTEGER", "MOV F 7.5", "MOV G 1.2345679E20", "LABEL L", "SET R FLOAT", "CALC F%G>1.0", "BUFFC",
       "PUSH", "CALL P", "POPV R", "CALC F%G<1.0", "PUSH", "BUFFC", "CALL P", "POPV R", "CALC F%G>1.0", "BUFFC",
       "PUSH", "CALL Q", "CALC F%G<1.0", "PUSH", "BUFFC", "CALL Q", "CALC F%G>1.0", "PUSH", "BUFFC", "CALL P",
       "PUSH", "POPV R", "CALC R%G+F%G", "UNSET R", "MOV F 1.7014118E38", "INC K", "CALC K<2", "BUFFC", "IF",
       "JUMP L", "POP"},
      // SETs in a pool with holes, whose searches for a free slot pass 38 slots in use: alone, as
      // the first of a SET and its POPV, and as a SET and a SET after it
      {"SET V0,V1,V2,V3,V4,V5,V6,V7,V8,V9,V10,V11,V12,V13,V14,V15,V16,V17,V18,V19 INTEGER",
       "SET V20,V21,V22,V23,V24,V25,V26,V27,V28,V29,V30,V31,V32,V33,V34,V35,V36,V37,V38,V39 INTEGER", "UNSET V0",
       "UNSET V39", "SET X INTEGER", "PUSHVA 7", "SET Y INTEGER", "POPV Y", "UNSET Y", "UNSET X", "SET P INTEGER",
       "SET Q INTEGER", "UNSET Q", "SET R,S INTEGER", "MOVR Y"},
      // SETs and UNSETs of several names, alone and closing a procedure or an expression, and host
      // calls: where the budget holds an UNSET's first step but not its names, or a CALLEXT but
      // not its charge, the instruction after it is refused
      {"@SHOWMESS", "PROC P N/INTEGER", "SET N INTEGER", "POPV N", "SET A,B,C INTEGER", "CALC N+1", "MOVR +B",
       "BUFFC", "CALC B*N", "UNSET C", "MOVR +A", "BUFFC", "PUSHV A", "POP", "UNSET A,B", "UNSET N", "RET",
       "PROC Q", "SET D,E,F,G FLOAT", "UNSET D,E,F,G", "RET", "SET I INTEGER", "LABEL L", "CALC I", "PUSH",
       "BUFFC", "CALL P", "PUSH", "CALLEXT SHOWMESS", "CALL Q", "SET J,K INTEGER", "UNSET J,K", "INC I",
       "CALC I<3", "BUFFC", "IF", "JUMP L"},
      // texts read as numbers, each charged as it is read: by SME alone and in a counting loop, by
      // tests after a MOVR, a CALC and a POP (alone and closing runs), by INC, by MOVDs into a host
      // integer (alone and in runs), and by host routines
      {"PROC P", "RET", "SET T,U,V STRING", "SET I INTEGER", "MOV T '" + std::string(63, '0') + "3'",
       "MOV U '" + std::string(60, '0') + "1'", "SME T U", "LABEL L", "INC I", "SME I T", "IF", "JUMP L", "MOVR U",
       "IF", "CALL P", "MOVR U", "IFNT", "CALL P", "CALC T", "BUFFC", "IF", "CALL P", "CALC U", "PUSH", "BUFFC", "IF",
       "CALL P", "POP", "BUFFC", "IFNT", "CALL P", "CALC T", "PUSH", "BUFFC", "IFNT", "CALL P", "POP", "BUFFC", "IF",
       "CALL P", "MOV V '" + std::string(50, '0') + "7'", "INC V 2", "MOVR V"},
      {"^LAP", "@STRTOFLOAT", "@STRTOINT", "PROC P", "RET", "SET T STRING", "SET K INTEGER",
       "MOV T '" + std::string(62, '0') + "5'", "MOVD T LAP", "BUFFC", "CALC 9", "PUSH", "MOVD T LAP", "BUFFC", "POP",
       "BUFFC", "IF", "CALL P", "MOVD T LAP", "LABEL L", "INC K", "MOVD T LAP", "BUFFC", "SME K LAP", "IF", "JUMP L",
       "PUSHV T", "CALLEXT STRTOINT", "POP", "PUSHVA '" + std::string(30, '1') + "e-40'", "CALLEXT STRTOFLOAT", "POP"},
      // CALCs of texts, charged for their loads, joins and comparisons as they run, in every run
      // that starts with a CALC: each stops after its CALC
      {"PROC Q", "POP", "RET", "SET S,T STRING", "MOV S '" + std::string(40, 'x') + "'", "CALC S+S", "MOVR +T",
       "BUFFC", "CALC T+S", "MOVR +T", "CALC S+T", "PUSH", "BUFFC", "POP", "CALC T+S", "BUFFC", "PUSH", "CALL Q",
       "CALC S+S", "PUSH", "BUFFC", "CALL Q", "SET U STRING", "CALC S+T", "UNSET U", "BUFFC", "CALC T+S", "BUFFC",
       "PUSH", "POP", "BUFFC", "CALC T=S", "BUFFC", "MOVR T"},
      // errors inside runs: a number into a text, a variable gone, division by zero, a pop of the
      // empty stack after SET, a RET without a CALL after UNSET, a full stack
      {"SET T STRING", "SET I INTEGER", "CALC 1+2", "MOVR +I", "CALC I*2", "MOVR +T", "BUFFC", "MOVR I"},
      {"SET I,N INTEGER", "MOV N 3", "LABEL L", "INC I", "UNSET N", "SME I N", "IF", "JUMP L"},
      {"SET I INTEGER", "MOV I 4", "CALC I/(I-4)", "BUFFC"},
      {"SET I INTEGER", "MOV I 4", "LABEL L", "CALC I/(I-4)", "PUSH", "BUFFC", "IF", "JUMP L"},
      {"LABEL L", "POP", "BUFFC", "IF", "JUMP L"},
      // a procedure defined by a call that has returned
      {"PROC OUTER", "PROC P", "RET", "RET", "CALL OUTER", "CALC 1+2", "BUFFC", "PUSH", "CALL P"},
      {"SET I INTEGER", "POPV I"},
      {"PROC P", "LABEL IN", "SET I INTEGER", "UNSET I", "RET", "JUMP IN"},
      {"SET I INTEGER", "LABEL L", "CALC I+1", "BUFFC", "PUSH", "PUSH", "POPV I", "JUMP L"},
      {"SET I INTEGER", "LABEL L", "CALC I+1", "BUFFC", "PUSH", "PUSHV I", "POP", "JUMP L"},
      {"SET I INTEGER", "LABEL L", "CALC I+1", "PUSH", "BUFFC", "JUMP L"},
      {"SET I INTEGER", "LABEL L", "CALC I<9", "PUSH", "BUFFC", "IF", "JUMP L"},
      {"PROC P", "CALC 1+2", "BUFFC", "PUSH", "CALL P", "RET", "CALL P"},
  };
  // The last five fill the stack: they start nearly full.
  const auto fillsStack = [&programs](const std::vector<std::string>& text) { return &text >= &programs[programs.size() - 5]; };
  for (const std::vector<std::string>& text : programs) {
    const std::vector<uint8_t> image = Assemble(text);
    ASSERT_FALSE(ScriptErrorFlag) << text.front() << ": " << LastMessage();
    ScriptStackBase = fillsStack(text) ? kScriptStackLimit - 8 : 0;
    // The full run first, then every limit below its length.
    interpreter_test::SetStepLimit(kScriptStepBudget);
    const std::string full = RunOutcome(image, false, lap);
    EXPECT_EQ(RunOutcome(image, true, lap), full) << text.front();
    EXPECT_EQ(RunOutcome(image, true, lap), full) << text.front() << " (again)";
    uint64_t length = 0;
    while (length < 3000) {
      interpreter_test::SetStepLimit(++length);
      if (RunOutcome(image, false, lap).find("I-022") == std::string::npos) break;
    }
    ASSERT_LT(length, 3000u) << text.front();
    for (uint64_t limit = 0; limit <= length; ++limit) {
      interpreter_test::SetStepLimit(limit);
      const std::string read = RunOutcome(image, false, lap);
      EXPECT_EQ(RunOutcome(image, true, lap), read) << text.front() << " at limit " << limit;
    }
  }
}

}  // namespace test_script_interpreter_test
