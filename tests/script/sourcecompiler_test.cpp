/*
 * Tests the script source compiler in two layers. The first layer is the preparation helpers,
 * which join lines, strip comments and split statements. The second is TSourceCompiler, which
 * turns prepared text into an indented listing of assembler lines; through CompileScript and
 * RunScript, the assembled image is also run. The SourceCompiler fixture registers host variables
 * and procedures with the runtime. Its Body helper compiles one statement behind a fixed
 * declaration prefix, then trims the link lines and the closing BUFFC and QUIT, so a row lists
 * only the lines its statement gives. Most tests are tables of rows that pair source text with an
 * expected listing, an error message or the texts showmess receives. Reports and Shown gather
 * across compilations and runs, so tests clear them before each row they check.
 */
#include "script/sourcecompiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "tests/script/script_fixture.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_script_sourcecompiler_test {

namespace {

using script_testing::Reports;
using script_testing::Shown;

// A line as the compiler emits it: three blanks per nesting level.
std::string L(int Level, const std::string& Text) { return std::string(size_t(3 * Level), ' ') + Text; }

// Chains the three preparation stages. Joining comes first, so a comment or statement spread over
// lines is seen whole. Comments are stripped before splitting, so a ';' inside a comment never
// ends a statement.
std::string Prepared(const std::vector<std::string>& Lines) {
  return SplitStatements(StripComments(JoinSourceLines(Lines)));
}

// Concatenates N copies of S; an N of zero or less gives an empty string. Used to build texts
// nested to a chosen depth.
std::string Repeated(const std::string& S, int N) {
  std::string r;
  for (int i = 0; i < N; ++i) r += S;
  return r;
}

// Brackets each line and ends it with a newline, so a failing EXPECT_EQ shows leading blanks and
// empty lines, and two lists compare equal only when every line matches in order. For example {"",
// " A"} gives "[]\n[ A]\n".
std::string Joined(const std::vector<std::string>& Lines) {
  std::string s;
  for (const std::string& l : Lines) s += "[" + l + "]\n";
  return s;
}
// Lets a listing be compared through its vector of lines.
std::string Joined(const TListing& Lines) { return Joined(Lines.Lines()); }

// Empty host routine for procedures whose calls are only compiled, or whose run needs no effect.
void Nothing() {}

// Fixture whose SetUp binds host variables A, B, I, N, X, Y, F and S and the procedures P,
// SETROTATION, A$_ and A$__, so statement rows can use them under kDeclarations.
class SourceCompiler : public script_testing::ScriptTest {
 protected:
  void SetUp() override {
    // The base fixture's setup runs before the host names are added on top of it.
    ScriptTest::SetUp();
    // Each integer name is bound to the next element of ints_, with names_ counting from 0 to 6,
    // so this order fixes which element a test reads: "x" is fifth and lands in ints_[4].
    for (const char* name : {"a", "b", "i", "n", "x", "y"}) AddExtVar(name, 0, &ints_[names_++]);
    AddExtVar("f", 1, &float_);
    AddExtVar("s", 2, &text_);
    // The arguments after the routine are the result type, the parameter count and the result
    // count, as the game table below also passes them. P takes nothing and gives nothing.
    AddExtProc("p", Nothing, "", 0, 0);
    // SETROTATION takes four arguments; rows call it with four, and with two to get the
    // parameter-count error.
    AddExtProc("setrotation", Nothing, "", 4, 0);
    // A$_ takes one index and gives one INTEGER, and A$__ takes two values and gives nothing. The
    // rows show A[2] read through A$_ and A[2]:= written through A$__.
    AddExtProc("A$_", Nothing, "INTEGER", 1, 1);
    AddExtProc("A$__", Nothing, "", 2, 0);
  }

  // The lines of a prepared text (the host names above declared first), without the link lines
  // of the declarations and without the closing BUFFC and QUIT, which must be there.
  std::vector<std::string> Body(const std::string& Text) {
    // Compiles behind kDeclarations so that every host name a row uses is declared. Those
    // declarations produce the '^' and '@' link lines that are skipped below.
    TListing listing;
    TSourceCompiler compiler(listing);
    compiler.CompilePrepared(kDeclarations + Text);
    const std::vector<std::string> out = listing.Lines();
    // An error does not stop the comparison, so a failing row shows its text, the last report and
    // then the line mismatch.
    EXPECT_FALSE(ScriptErrorFlag) << Text << ": " << LastMessage();
    // first moves past the leading link lines, those starting with '^' (a DEFINEVAR name) or '@'
    // (a DEFINEPROC name), as the default-script listing shows.
    size_t first = 0;
    while (first < out.size() && (out[first][0] == '^' || out[first][0] == '@')) ++first;
    // A listing that does not end in BUFFC then QUIT fails and is returned whole, so the failure
    // shows every line. The size check also keeps the slice below inside the vector.
    if (out.size() < first + 2 || out[out.size() - 2] != "BUFFC" || out.back() != "QUIT") {
      ADD_FAILURE() << Text << " does not end in BUFFC, QUIT:\n" << Joined(out);
      return out;
    }
    // Keeps the lines from after the link lines up to, but not including, the closing BUFFC and
    // QUIT.
    return std::vector<std::string>(out.begin() + std::ptrdiff_t(first), out.end() - 2);
  }

  // The lines of a prepared text, every line.
  static std::vector<std::string> All(const std::string& Text) {
    // Unlike Body, this declares nothing, keeps every line and does not check the error flag;
    // callers check ScriptErrorFlag themselves.
    TListing listing;
    TSourceCompiler compiler(listing);
    compiler.CompilePrepared(Text);
    return listing.Lines();
  }

  // Declares every name SetUp binds, plus SIN and COS, which SetUp does not register. The
  // declarations test below finds SIN with one parameter and a FLOAT result.
  const std::string kDeclarations = "DEFINEVAR A,B,I,N,X,Y,F,S;DEFINEPROC P,SETROTATION,SIN,COS,A$_,A$__;";
  // Storage for the six integer host variables, in SetUp's binding order.
  int32_t ints_[6] = {};
  // Index of the next free element of ints_ while SetUp binds names.
  int names_ = 0;
  float float_ = 0;
  // Storage for the host text variable S.
  ShortString<255> text_{};
};

// ---- Preparation

TEST(SourcePreparation, CommentsAndStatementSeparation) {
  // A list of source lines and the single prepared text they must give.
  struct Case {
    std::vector<std::string> lines;
    std::string prepared;
  };
  // The rows fix several behaviours. Words are upper-cased outside quotes, and quoted text keeps
  // its case. A quote inside a { } comment opens no text, and '//' inside a quoted text is no
  // comment. A comment still open at the end stays as text. ELSE gets a ';' before it whether or
  // not the source had one. Blanks follow no single rule: FOR I := 1 loses them around :=, AUTO :=
  // 1 keeps the one before, UNTIL runs into its condition, and a leading tab stays.
  const Case cases[] = {
      {{"x:=1; // note", "y:=2;"}, "X:=1;Y:=2;"},
      {{"a{c}b"}, "AB"},
      {{"s:='a // b';"}, "S:='a // b';"},
      {{"/*/ x:=1;"}, "X:=1;"},
      {{"a(*)b"}, "AB"},
      {{"a(* one", "two *)b"}, "AB"},
      {{"{ it's }x:=1;"}, "X:=1;"},
      {{"x:=1; { still open"}, "X:=1;{STILLOPEN"},
      {{"x:=1; /* still open"}, "X:=1;/*STILLOPEN"},
      {{"a; // the last line"}, "A;"},
      {{"if a then b:=1 else b:=2;"}, "IF A THEN B:=1;ELSE B:=2;"},
      {{"if a then b:=1", "else b:=2;"}, "IF A THEN B:=1;ELSE B:=2;"},
      {{"for i := 1 to 10 do", "x:=i;"}, "FOR I:=1 TO 10 DO X:=I;"},
      {{"auto := 1;"}, "AUTO :=1;"},
      {{"Begin", "End;"}, "BEGIN END;"},
      {{"repeat n:=n-1; until n=0;"}, "REPEAT N:=N-1;UNTILN=0;"},
      {{"while n>0 do", "begin n:=n-1; end;"}, "WHILE N>0 DO BEGIN N:=N-1;END;"},
      {{"procedure Move(x:float; n:integer);"}, "PROCEDURE MOVE(X:FLOAT;N:INTEGER);"},
      {{"showmess('Mixed Case', 'a' );"}, "SHOWMESS('Mixed Case','a');"},
      {{"\tx:=1;"}, "\tX:=1;"},
      {{"", "   ", ""}, ""},
      {{"// only a comment", "{ and another }"}, ""},
  };
  // Each failure names the bracketed source lines of its row.
  for (const Case& c : cases) EXPECT_EQ(Prepared(c.lines), c.prepared) << Joined(c.lines);
  // The opener's "*" closes the comment too.
  EXPECT_EQ(StripComments("/*/ x:=1;\r\n"), " x:=1;\r\n");
  // A '//' comment is removed together with the CR LF that ends its line, so "x " runs into
  // "y\r\n". StripComments alone keeps the original case.
  EXPECT_EQ(StripComments("x // c\r\ny\r\n"), "x y\r\n");
}

TEST(SourcePreparation, BlockEndsArgumentsAndOperatorCharacters) {
  // FindBlockEnd gives the 1-based position where the terminator starts, and quoted text is
  // skipped. In "A;B;" the first ';' is at 2; in "'A;B';" the quoted ';' is skipped and 6 is
  // returned.
  EXPECT_EQ(FindBlockEnd(std::string("A;B;"), ";", "", "", 1), 2);
  EXPECT_EQ(FindBlockEnd(std::string("'A;B';"), ";", "", "", 1), 6);
  // Each opener must be closed by its own terminator before one counts. In "BEGIN X;END;END;" the
  // END; at 9 closes BEGIN, so 13 is returned.
  EXPECT_EQ(FindBlockEnd(std::string("BEGIN X;END;END;"), "END;", "BEGIN", "ASM", 1), 13);
  // ASM opens a level as BEGIN does, and the quoted END; inside it does not count. The END; at 12
  // closes ASM, and the one at 18 is returned.
  EXPECT_EQ(FindBlockEnd(std::string("ASM 'END;';END;X;END;"), "END;", "BEGIN", "ASM", 1), 18);
  // No terminator gives -1, and so does an empty text.
  EXPECT_EQ(FindBlockEnd(std::string("X:=1;"), "END;", "BEGIN", "ASM", 1), -1);
  EXPECT_EQ(FindBlockEnd(std::string(), ";", "", "", 1), -1);

  // An empty argument text has no arguments.
  EXPECT_EQ(ArgCount(""), 0);
  EXPECT_EQ(ArgCount("1,A,0,0"), 4);
  // Only top-level commas separate arguments. The commas inside F(A,B) and 'x,y' belong to their
  // argument, so this text has 3.
  EXPECT_EQ(ArgCount("F(A,B),'x,y',C"), 3);
  // GetArg numbers from 1 and returns each argument as written, parentheses and quotes included.
  EXPECT_EQ(GetArg("F(A,B),'x,y',C", 1), "F(A,B)");
  EXPECT_EQ(GetArg("F(A,B),'x,y',C", 2), "'x,y'");
  EXPECT_EQ(GetArg("F(A,B),'x,y',C", 3), "C");

  // These twelve characters are operator characters; a parenthesis is not one.
  for (char c : std::string("+-*/%^=!&|<>")) EXPECT_TRUE(IsCalcChar(c)) << c;
  EXPECT_FALSE(IsCalcChar('('));
  // HasCalcChar ignores characters inside quotes: "'A+B'" holds no operator, while the '+' after
  // 'A' in "'A'+B" counts.
  EXPECT_TRUE(HasCalcChar("A+B"));
  EXPECT_FALSE(HasCalcChar("'A+B'"));
  EXPECT_TRUE(HasCalcChar("'A'+B"));

  // Statement heads are matched with their trailing blank, and the stack transfer arrow counts as
  // one. VAR does not.
  EXPECT_TRUE(IsStatementKeyword("CASE "));
  EXPECT_TRUE(IsStatementKeyword("-->"));
  EXPECT_FALSE(IsStatementKeyword("VAR "));
}

// ---- Whole scripts

TEST_F(SourceCompiler, EightLineSampleGivesItsListing) {
  // Eight source lines with a host procedure, a host variable, two locals, an IF and a FOR loop.
  const std::vector<std::string> source = {"defineproc setrotation;",
                                           "definevar frame;",
                                           "var a,b:integer;",
                                           "begin",
                                           "  a:=frame*2;",
                                           "  if a>10 then setrotation(1,a,0,0);",
                                           "  for b:=1 to 3 do a:=a+b;",
                                           "end;"};
  // The prepared text is a single line with words upper-cased; the listing below is compiled from
  // it.
  EXPECT_EQ(Prepared(source),
            "DEFINEPROC SETROTATION;DEFINEVAR FRAME;VAR A,B:INTEGER;BEGIN A:=FRAME*2;IF A>10 THEN "
            "SETROTATION(1,A,0,0);FOR B:=1 TO 3 DO A:=A+B;END;");
  // FRAME must be linked before compiling; otherwise DEFINEVAR FRAME would report H-001, as the
  // error table shows.
  int32_t frame = 4;
  AddExtVar("frame", 0, &frame);
  std::vector<std::string> out;
  CompileSource(source, out);
  EXPECT_FALSE(ScriptErrorFlag) << LastMessage();
  // A:=FRAME*2 computes with CALC and moves the accumulator into A with MOVR +A. The IF has no
  // ELSE, so nothing is pushed for it. SETROTATION's arguments are pushed last first: 0, 0, A, 1.
  // The FOR loop pops its bound into the temporary __E__ and tests it once before entering. Each
  // pass then ends with INC B, SME B __E__ and a jump back to __$1__, and __E__ is unset after the
  // loop.
  const std::vector<std::string> listing = {
      L(0, "@SETROTATION"), L(0, "^FRAME"),        L(0, "SET A,B INTEGER"),  L(0, "BLOCK"),
      L(1, "CALC FRAME*2"), L(1, "MOVR +A"),       L(1, "BUFFC"),            L(1, "BLOCK"),
      L(2, "CALC A>10"),    L(2, "BUFFC"),         L(2, "IF"),               L(2, "BLOCK"),
      L(3, "BLOCK"),        L(4, "PUSHVA 0"),      L(4, "PUSHVA 0"),         L(4, "PUSHV A"),
      L(4, "PUSHVA 1"),     L(4, "BUFFC"),         L(4, "CALLINTEX SETROTATION"), L(3, "ENDBLOCK"),
      L(2, "ENDBLOCK"),     L(1, "ENDBLOCK"),      L(1, "BLOCK"),            L(2, "PUSHVA 1"),
      L(2, "POPV B"),       L(2, "PUSHVA 3"),      L(2, "SET __E__ INTEGER"), L(2, "POPV __E__"),
      L(2, "CALC B<=__E__"), L(2, "IF"),           L(2, "BLOCK"),            L(3, "LABEL __$1__"),
      L(3, "CALC A+B"),     L(3, "MOVR +A"),       L(3, "BUFFC"),            L(3, "INC B"),
      L(3, "SME B __E__"),  L(3, "IF"),            L(3, "JUMP __$1__"),      L(2, "ENDBLOCK"),
      L(2, "UNSET __E__"),  L(1, "ENDBLOCK"),      L(0, "ENDBLOCK"),         L(0, "BUFFC"),
      L(0, "QUIT")};
  EXPECT_EQ(Joined(out), Joined(listing));
  // The second stage takes it, and it runs: a = 8 + 1 + 2 + 3.
  TScriptStream code;
  // Second stage: the assembler turns the listing lines into the byte image in code.
  AssembleScript(out, code);
  // Asserted, because running an image that failed to assemble would check nothing.
  ASSERT_FALSE(ScriptErrorFlag) << LastMessage();
  EXPECT_EQ(RunScript(code.Bytes), "0");  // the accumulator holds the last SME
}

TEST_F(SourceCompiler, DefaultScriptGivesItsLinkLinesAndAnEmptyBlock) {
  // Name, parameter count and result type of one host procedure; an empty result type means a
  // plain procedure.
  struct Host {
    const char* name;
    int params;
    const char* result;
  };
  // The result types come in mixed case, and the SET lines checked at the end keep the case as
  // registered.
  const Host game[] = {{"SetRotation", 4, ""}, {"SetPosition", 4, ""}, {"SetNick", 2, ""},      {"SetGier", 2, ""},
                       {"SetRoll", 2, ""},     {"ReadNode", 2, ""},    {"GetNextNode", 2, "Integer"},
                       {"GetCoordPos", 4, ""}, {"CMBezier", 4, ""},    {"CopyCoord", 2, ""},    {"CopyNode", 2, ""},
                       {"TBC", 6, "integer"},  {"TFC", 6, "integer"},  {"SetTexture", 3, ""}};
  InitScriptUnits();
  // A result count of 1 is passed exactly when the result type is not empty, so GetNextNode, TBC
  // and TFC are functions.
  for (const Host& h : game) AddExtProc(h.name, Nothing, h.result, h.params, *h.result ? 1 : 0);
  int32_t frame = 0;
  AddExtVar("frame", 0, &frame);
  const std::vector<std::string> source = {"defineproc setrotation,setposition,setnick,setgier,setroll;",
                                           "definevar frame;",
                                           "defineproc ReadNode,GetNextNode,GetCoordPos,CMBezier;",
                                           "defineproc CopyCoord,CopyNode,TBC,TFC;",
                                           "defineproc SetTexture;",
                                           "",
                                           "Begin",
                                           "End;"};
  std::vector<std::string> out;
  CompileSource(source, out);
  EXPECT_FALSE(ScriptErrorFlag) << LastMessage();
  // Each DEFINEPROC name gives an '@' line and each DEFINEVAR name a '^' line, upper-cased and in
  // source order. The empty Begin End; gives one BLOCK and ENDBLOCK pair.
  const std::vector<std::string> listing = {
      "@SETROTATION", "@SETPOSITION", "@SETNICK",  "@SETGIER",  "@SETROLL", "^FRAME",   "@READNODE",
      "@GETNEXTNODE", "@GETCOORDPOS", "@CMBEZIER", "@COPYCOORD", "@COPYNODE", "@TBC",   "@TFC",
      "@SETTEXTURE",  "BLOCK",        "ENDBLOCK",  "BUFFC",     "QUIT"};
  EXPECT_EQ(Joined(out), Joined(listing));
  // A function registered with a result type in mixed case works inside an expression.
  out = All("DEFINEPROC GETNEXTNODE,TBC;VAR K:INTEGER;BEGIN K:=GETNEXTNODE(1,2)+TBC(1,2,3,4,5,6);END;");
  EXPECT_FALSE(ScriptErrorFlag) << LastMessage();
  // Guards the two indexed reads below.
  ASSERT_GE(out.size(), 7u);
  EXPECT_EQ(out[5], L(2, "SET __GETNEXTNODE1 Integer"));
  EXPECT_EQ(out[6], L(2, "SET __TBC2 integer"));
}

// An empty source, blank lines and comment-only lines all give no listing at all, not even BUFFC
// and QUIT. The output starts with one line so that its removal shows.
TEST_F(SourceCompiler, EmptySourceAndCommentsOnlyLeaveNoLines) {
  for (const std::vector<std::string>& source :
       {std::vector<std::string>{}, std::vector<std::string>{"", "  ", ""}, std::vector<std::string>{"// x", "{y}"}}) {
    std::vector<std::string> out = {"old"};
    CompileSource(source, out);
    EXPECT_FALSE(ScriptErrorFlag);
    EXPECT_TRUE(out.empty()) << Joined(out);
  }
}

// The lines already in the output vector lend their buffers to the new lines; what comes out is
// what an empty vector gets, also when the vector held more or fewer lines, and after an error.
TEST_F(SourceCompiler, AVectorThatHeldLinesGetsTheSameLinesAsAnEmptyOne) {
  // Covers conditionals with and without ELSE, a FOR loop and a WHILE loop, so the listing both
  // grows and has lines taken back.
  const std::vector<std::string> longer = {"var a,b:integer;", "begin",
                                           "  if a>1 then b:=2;",  // an IF without ELSE takes a line back out
                                           "  if a>1 then b:=2 else b:=3;", "  for b:=1 to 3 do a:=a+b;",
                                           "  while a<5 do begin a:=a+1; end;", "end;"};
  // A listing shorter than the longer one's, so held vectors must shrink.
  const std::vector<std::string> shorter = {"var a:integer;", "begin a:=1; end;"};
  // Fails on the unknown procedure NOBODY after some lines are already written.
  const std::vector<std::string> failing = {"begin a:=1; nobody; end;"};
  // Reference result: compiles into a new, empty vector.
  const auto fresh = [](const std::vector<std::string>& Source) {
    std::vector<std::string> out;
    CompileSource(Source, out);
    return out;
  };
  // Starting contents: empty, far more and longer lines than any listing, one short line, and the
  // exact listings of both sources. The new listing is thus compiled over held vectors both longer
  // and shorter than itself.
  const std::vector<std::string> held[] = {{}, std::vector<std::string>(500, std::string(40, 'z')), {"x"},
                                           fresh(longer), fresh(shorter)};
  for (const std::vector<std::string>* source : {&longer, &shorter, &failing}) {
    // The error flag after the reference compile is recorded. For failing it is set, and each
    // compile over held lines must end with the same flag.
    const std::vector<std::string> expected = fresh(*source);
    const bool failed = ScriptErrorFlag;
    for (const std::vector<std::string>& before : held) {
      // A copy, so each held vector is reused unchanged for the next source.
      std::vector<std::string> out = before;
      CompileSource(*source, out);
      EXPECT_EQ(ScriptErrorFlag, failed);
      EXPECT_EQ(Joined(out), Joined(expected)) << "held " << before.size() << " lines";
    }
  }
}

// ---- Statements: each row is a prepared statement text and the lines it gives

TEST_F(SourceCompiler, AssignmentsCallsAndStackTransfers) {
  struct Row {
    std::string text;
    std::vector<std::string> lines;
  };
  // MOV stores a literal, and MOVD copies one variable to another, source first. An expression is
  // a CALC followed by MOVR +X, and each statement ends with BUFFC. Call arguments are pushed last
  // first: PUSHVA for a literal, PUSHV for a variable, CALC then PUSH for an expression. A sole
  // call's result is popped straight into the target. A call inside an expression goes through a
  // temporary __NAME<n> that is SET, popped, used in the CALC and UNSET.
  const Row rows[] = {
      {"X:=5;", {"MOV X 5", "BUFFC"}},
      {"S:='A B';", {"MOV S 'A B'", "BUFFC"}},
      {"F:=2.5;", {"MOV F 2.5", "BUFFC"}},
      {"X:=Y;", {"MOVD Y X", "BUFFC"}},
      {"X:=Y*2+1;", {"CALC Y*2+1", "MOVR +X", "BUFFC"}},
      {"X:=-Y;", {"CALC -Y", "MOVR +X", "BUFFC"}},
      // A parenthesised part reads its result by number: its CALC starts from a cleared count.
      {"X:=(A+B)*2;", {"BUFFC", "CALC (A+B)*2", "MOVR +X", "BUFFC"}},
      {"S:='(A'+S;", {"CALC '(A'+S", "MOVR +S", "BUFFC"}},
      // A bracket in a text reads no array.
      {"S:='A[2]'+S;", {"CALC 'A[2]'+S", "MOVR +S", "BUFFC"}},
      {"X:=SIN(A)+1;",
       {L(0, "BLOCK"), L(1, "SET __SIN1 FLOAT"), L(1, "BLOCK"), L(2, "PUSHV A"), L(2, "BUFFC"), L(2, "CALLINTEX SIN"),
        L(1, "ENDBLOCK"), L(1, "POPV __SIN1"), L(1, "CALC __SIN1+1"), L(1, "UNSET __SIN1"), L(0, "ENDBLOCK"),
        L(0, "MOVR +X"), L(0, "BUFFC")}},
      {"X:=SIN(A);",
       {L(0, "BLOCK"), L(1, "BLOCK"), L(2, "PUSHV A"), L(2, "BUFFC"), L(2, "CALLINTEX SIN"), L(1, "ENDBLOCK"),
        L(1, "POPV X"), L(0, "ENDBLOCK"), L(0, "BUFFC")}},
      // One call is taken out; its argument, a call itself, is pushed as a call block.
      {"X:=SIN(COS(A))*2;",
       {L(0, "BLOCK"), L(1, "SET __SIN1 FLOAT"), L(1, "BLOCK"), L(2, "BLOCK"), L(3, "BLOCK"), L(4, "PUSHV A"),
        L(4, "BUFFC"), L(4, "CALLINTEX COS"), L(3, "ENDBLOCK"), L(2, "ENDBLOCK"), L(2, "BUFFC"),
        L(2, "CALLINTEX SIN"), L(1, "ENDBLOCK"), L(1, "POPV __SIN1"), L(1, "CALC __SIN1*2"), L(1, "UNSET __SIN1"),
        L(0, "ENDBLOCK"), L(0, "MOVR +X"), L(0, "BUFFC")}},
      {"X:=SIN(A)*COS(B);",
       {L(0, "BLOCK"), L(1, "SET __SIN1 FLOAT"), L(1, "SET __COS2 FLOAT"), L(1, "BLOCK"), L(2, "PUSHV A"),
        L(2, "BUFFC"), L(2, "CALLINTEX SIN"), L(1, "ENDBLOCK"), L(1, "POPV __SIN1"), L(1, "BLOCK"), L(2, "PUSHV B"),
        L(2, "BUFFC"), L(2, "CALLINTEX COS"), L(1, "ENDBLOCK"), L(1, "POPV __COS2"), L(1, "CALC __SIN1*__COS2"),
        L(1, "UNSET __SIN1,__COS2"), L(0, "ENDBLOCK"), L(0, "MOVR +X"), L(0, "BUFFC")}},
      {"SETROTATION(1,A,0,0);",
       {L(0, "BLOCK"), L(1, "PUSHVA 0"), L(1, "PUSHVA 0"), L(1, "PUSHV A"), L(1, "PUSHVA 1"), L(1, "BUFFC"),
        L(1, "CALLINTEX SETROTATION"), L(0, "ENDBLOCK")}},
      {"SETROTATION(X+1,'a,b',0,F);",
       {L(0, "BLOCK"), L(1, "PUSHV F"), L(1, "PUSHVA 0"), L(1, "PUSHVA 'a,b'"), L(1, "CALC X+1"), L(1, "PUSH"),
        L(1, "BUFFC"), L(1, "CALLINTEX SETROTATION"), L(0, "ENDBLOCK")}},
      {"P;", {"CALLINTEX P"}},
      // A function's result is dropped by a call statement.
      {"SIN(1);", {L(0, "BLOCK"), L(1, "PUSHVA 1"), L(1, "BUFFC"), L(1, "CALLINTEX SIN"), L(0, "ENDBLOCK"), "POP"}},
      {"INC(N);", {"INC N"}},
      {"INC(X,2);", {"INC X,2"}},
      {"DEC(N);", {"DEC N"}},
      {"X++;", {"INC X"}},
      {"X--;", {"DEC X"}},
      {"-->N;", {"POPV N"}},
      {"N-->;", {"PUSHV N"}},
      // Array reads and writes are calls of A$_ and A$__.
      {"X:=A[2];",
       {L(0, "BLOCK"), L(1, "BLOCK"), L(2, "PUSHVA 2"), L(2, "BUFFC"), L(2, "CALLINTEX A$_"), L(1, "ENDBLOCK"),
        L(1, "POPV X"), L(0, "ENDBLOCK"), L(0, "BUFFC")}},
      {"A[2]:=X;",
       {L(0, "BLOCK"), L(1, "PUSHV X"), L(1, "PUSHVA 2"), L(1, "BUFFC"), L(1, "CALLINTEX A$__"), L(0, "ENDBLOCK")}},
      {"ASM 'MOV X 5';'CALC X+1';END;", {"MOV X 5", "CALC X+1"}},
      {"SCRIPT MYSCRIPT;X:=1;", {"MOV X 1", "BUFFC"}},
  };
  for (const Row& row : rows) {
    // Cleared so that reports from an earlier row do not show in this row's failure text.
    Reports().clear();
    EXPECT_EQ(Joined(Body(row.text)), Joined(row.lines)) << row.text;
  }
}

// In these rows, MAX alone as IF's condition stays a name and is read with MOVR MAX, while MAX
// inside X<MAX becomes 10. A constant's value is put in as text without parentheses, so with N=N+1
// the expression N*2 becomes N+1*2.
TEST_F(SourceCompiler, ConstantsAreReplacedInExpressionsButNotForALoneName) {
  struct Row {
    std::string text;
    std::vector<std::string> lines;
  };
  // A CONST statement goes on while a "=" comes before the next blank, so the statements
  // after it stand in a block here.
  const Row rows[] = {
      {"CONST MAX=10;BEGIN X:=MAX;END;", {"MOV X 10", "BUFFC"}},
      {"CONST MAX=10;BEGIN IF MAX THEN P;END;",
       {L(0, "BLOCK"), L(1, "MOVR MAX"), L(1, "BUFFC"), L(1, "IF"), L(1, "BLOCK"), L(2, "CALLINTEX P"),
        L(1, "ENDBLOCK"), L(0, "ENDBLOCK")}},
      {"CONST MAX=10;BEGIN IF X<MAX THEN P;END;",
       {L(0, "BLOCK"), L(1, "CALC X<10"), L(1, "BUFFC"), L(1, "IF"), L(1, "BLOCK"), L(2, "CALLINTEX P"),
        L(1, "ENDBLOCK"), L(0, "ENDBLOCK")}},
      // Longer names go first: MAXSPEED is not MAX followed by SPEED.
      {"CONST MAX=10;MAXSPEED=50;BEGIN X:=MAXSPEED+MAX;END;", {"CALC 50+10", "MOVR +X", "BUFFC"}},
      {"CONST C='A';BEGIN S:=C;END;", {"MOV S 'A'", "BUFFC"}},
      // A name in a text stays, also beside a doubled quote and in the text a value puts in.
      {"CONST MAX=10;BEGIN X:=MAX;S:='MAX''S MAX'+S;END;",
       {"MOV X 10", "BUFFC", "CALC 'MAX''S MAX'+S", "MOVR +S", "BUFFC"}},
      {"CONST Q='A';BEGIN S:=Q+'Q'+Q;END;", {"CALC 'A'+'Q'+'A'", "MOVR +S", "BUFFC"}},
      {"CONST TEN=10;BEGIN SETROTATION(TEN,0,0,0);END;",
       {L(0, "BLOCK"), L(1, "PUSHVA 0"), L(1, "PUSHVA 0"), L(1, "PUSHVA 0"), L(1, "PUSHVA 10"), L(1, "BUFFC"),
        L(1, "CALLINTEX SETROTATION"), L(0, "ENDBLOCK")}},
      // A value that holds its own name is put in once.
      {"CONST N=N+1;BEGIN X:=N*2;END;", {"CALC N+1*2", "MOVR +X", "BUFFC"}},
      // (Names are replaced inside other names too, so this one is not N: SIN holds an N.)
      {"CONST K=K+1;BEGIN X:=SIN(K*2);END;",
       {L(0, "BLOCK"), L(1, "SET __SIN1 FLOAT"), L(1, "BLOCK"), L(2, "CALC K+1*2"), L(2, "PUSH"), L(2, "BUFFC"),
        L(2, "CALLINTEX SIN"), L(1, "ENDBLOCK"), L(1, "POPV __SIN1"), L(1, "CALC __SIN1"), L(1, "UNSET __SIN1"),
        L(0, "ENDBLOCK"), L(0, "MOVR +X"), L(0, "BUFFC")}},
      {"CONST K=K+1;BEGIN IF K>2 THEN P;END;",
       {L(0, "BLOCK"), L(1, "CALC K+1>2"), L(1, "BUFFC"), L(1, "IF"), L(1, "BLOCK"), L(2, "CALLINTEX P"),
        L(1, "ENDBLOCK"), L(0, "ENDBLOCK")}},
  };
  for (const Row& row : rows) {
    Reports().clear();
    // Every row's lines are expected one level deep inside the BLOCK pair that the row's BEGIN END
    // gives, so rows list only the inner lines.
    std::vector<std::string> expected = {L(0, "BLOCK")};
    for (const std::string& line : row.lines) expected.push_back(L(1, line));
    expected.push_back(L(0, "ENDBLOCK"));
    EXPECT_EQ(Joined(Body(row.text)), Joined(expected)) << row.text;
  }
  // Typed constants are variables set once.
  EXPECT_EQ(Joined(Body("CONST LIMIT:INTEGER=5;")), Joined({"SET LIMIT INTEGER", "MOV LIMIT 5"}));
  EXPECT_EQ(Joined(Body("CONST L:INTEGER=2*3;")), Joined({"SET L INTEGER", "CALC 2*3", "PUSH", "POPV L"}));
  TListing out;
  TSourceCompiler compiler(out);
  // Consts is kept longest name first, so MAXSPEED (8 characters) is placed before MAX, and MAX
  // and MIN (3 each) keep their declaration order.
  compiler.CompilePrepared("CONST MAX=10;MAXSPEED=50;MIN=1;");
  ASSERT_EQ(compiler.Consts.size(), 3u);
  EXPECT_EQ(compiler.Consts[0].Name, "MAXSPEED");
  EXPECT_EQ(compiler.Consts[1].Name, "MAX");
  EXPECT_EQ(compiler.Consts[2].Name, "MIN");
  // FindConst is 1-based: MAX, second in Consts, gives 2.
  EXPECT_EQ(compiler.FindConst("MAX"), 2);
  EXPECT_EQ(compiler.FindConst("max"), -1);  // exact, never upper-cased
}

TEST_F(SourceCompiler, RecordsAreDeclaredAndCopiedFieldByField) {
  // A record variable is declared field by field as NAME.FIELD, and the record names are then
  // declared with type RECORD. Q:=P pushes P's fields in order and pops them into Q in reverse, so
  // each value lands in its own field.
  const std::vector<std::string> out = All("TYPE PT=RECORD(X,Y:FLOAT);VAR P,Q:PT;BEGIN Q:=P;END;");
  EXPECT_FALSE(ScriptErrorFlag) << LastMessage();
  EXPECT_EQ(Joined(out), Joined({"SET P.X,P.Y FLOAT", "SET Q.X,Q.Y FLOAT", "SET P,Q RECORD", L(0, "BLOCK"),
                                 L(1, "PUSHV P.X"), L(1, "PUSHV P.Y"), L(1, "POPV Q.Y"), L(1, "POPV Q.X"), L(1, "BUFFC"),
                                 L(0, "ENDBLOCK"), "BUFFC", "QUIT"}));
  TListing lines;
  TSourceCompiler c(lines);
  // With a type on each field, each field gets its own SET line in field order.
  c.CompilePrepared("TYPE PT=RECORD(X:FLOAT,Y:INTEGER);VAR P:PT;");
  EXPECT_EQ(Joined(lines), Joined({"SET P.X FLOAT", "SET P.Y INTEGER", "SET P RECORD", "BUFFC", "QUIT"}));
  // Fields come before their record in Vars: X is family 1 (FLOAT) and Y is 0 (INTEGER). The
  // record itself is family 3, the value TypeFamily gives RECORD, and RecordIndex points at the
  // first entry of Records.
  ASSERT_EQ(c.Vars.size(), 3u);
  EXPECT_EQ(c.Vars[0].Name, "P.X");
  EXPECT_EQ(c.Vars[0].Family, 1);
  EXPECT_EQ(c.Vars[1].Name, "P.Y");
  EXPECT_EQ(c.Vars[1].Family, 0);
  EXPECT_EQ(c.Vars[2].Name, "P");
  EXPECT_EQ(c.Vars[2].Family, 3);
  EXPECT_EQ(c.Vars[2].RecordIndex, 1);
  ASSERT_EQ(c.Records.size(), 1u);
  // The field list is kept as written, parentheses included.
  EXPECT_EQ(c.Records[0].Fields, "(X:FLOAT,Y:INTEGER)");
  // A record and a plain variable do not mix: nothing is moved.
  EXPECT_EQ(Joined(All("TYPE PT=RECORD(X:FLOAT);VAR P:PT;N:INTEGER;BEGIN N:=P;END;")),
            Joined({"SET P.X FLOAT", "SET P RECORD", "SET N INTEGER", L(0, "BLOCK"), L(1, "BUFFC"), L(0, "ENDBLOCK"),
                    "BUFFC", "QUIT"}));
  // A record copy through the assembler and the interpreter.
  const std::vector<std::string> copy = {"type pt=record(x,y:float);", "var p,q:pt;", "begin",
                                         "  p.x:=1.5; p.y:=2.5; q:=p;", "  asm 'CALC Q.X+Q.Y';end;", "end;"};
  // Both stages run here. p.x 1.5 plus p.y 2.5 read back through q gives 4, which RunScript
  // returns as "4.000".
  std::vector<std::string> assembler;
  TScriptStream code;
  ASSERT_TRUE(CompileScript(copy, assembler, code)) << LastMessage();
  EXPECT_EQ(RunScript(code.Bytes), "4.000");
}

TEST_F(SourceCompiler, VariableDeclarationsTypesAndLookups) {
  TListing out;
  TSourceCompiler c(out);
  // Names sharing a type share one SET line. The empty main block still gives its BLOCK pair,
  // followed by BUFFC and QUIT.
  c.CompilePrepared("VAR A,B:INTEGER;X:FLOAT;BEGIN END;");
  EXPECT_EQ(Joined(out), Joined({"SET A,B INTEGER", "SET X FLOAT", "BLOCK", "ENDBLOCK", "BUFFC", "QUIT"}));
  // FindVar is 1-based and ignores case: X is the third variable, so "x" gives 3. An undeclared
  // name gives -1.
  EXPECT_EQ(c.FindVar("x"), 3);
  EXPECT_EQ(c.FindVar("Q"), -1);
  // The numbers here are those that Vars holds as Family; CARDINAL falls under the INTEGER one, 0.
  EXPECT_EQ(c.TypeFamily("SHORTSTRING"), 2);
  EXPECT_EQ(c.TypeFamily("RECORD"), 3);
  EXPECT_EQ(c.TypeFamily("CARDINAL"), 0);

  // A type alias keeps its own name in the SET line but takes the family of the type it names,
  // here 1 as for FLOAT. The listing and Vars hold only this compile's lines and variables.
  c.CompilePrepared("TYPE SPEED=FLOAT;VAR V:SPEED;");
  EXPECT_EQ(Joined(out), Joined({"SET V SPEED", "BUFFC", "QUIT"}));
  ASSERT_EQ(c.Vars.size(), 1u);
  EXPECT_EQ(c.Vars[0].Family, 1);

  c.CompilePrepared("TYPE A=INTEGER;PT=RECORD(X:FLOAT);");
  // TypeFamily gives 0 for the record type PT without a report, as the flag check after it shows.
  // CurrentRecordIndex is 2 after these two TYPE entries.
  EXPECT_EQ(c.TypeFamily("PT"), 0);
  EXPECT_EQ(c.CurrentRecordIndex(), 2);
  EXPECT_FALSE(ScriptErrorFlag);
  // An unknown type name also gives 0, but it reports H-012; the flag was checked before this call
  // for that reason.
  EXPECT_EQ(c.TypeFamily("NOTHING"), 0);
  EXPECT_EQ(LastMessage(), "H-012 : ERROR : Unknown class-type (\"NOTHING\")");

  // DEFINEPROC takes each signature as registered: SIN has one parameter and one FLOAT result,
  // while SHOWMESS has no result. FindProc is 1-based and ignores case, so "cos" gives 2.
  c.CompilePrepared("DEFINEPROC SIN,COS,SHOWMESS;");
  ASSERT_EQ(c.Procs.size(), 3u);
  EXPECT_EQ(c.Procs[0].Name, "SIN");
  EXPECT_EQ(c.Procs[0].ParamCount, 1);
  EXPECT_EQ(c.Procs[0].ResultType, "FLOAT");
  EXPECT_EQ(c.Procs[0].ResultCount, 1);
  EXPECT_EQ(c.Procs[2].ResultCount, 0);
  EXPECT_EQ(c.FindProc("cos"), 2);
}

// The variable index gives what a search from the first entry gives: the first entry of a name,
// whatever was declared twice, shadowed, forgotten with its scope or declared after that.
TEST_F(SourceCompiler, VariableLookupFindsTheFirstEntryOfEachName) {
  // Reference lookup: the first match from the start, 1-based and with exact case, or -1 when
  // there is none.
  const auto linear = [](const std::vector<TSVEnt>& vars, const std::string& name) {
    for (size_t i = 0; i < vars.size(); ++i)
      if (vars[i].Name == name) return static_cast<int32_t>(i) + 1;
    return -1;
  };
  // 300 integer names, then V7 and V300 declared again as FLOAT next to W, so repeated names sit
  // far apart in the table.
  std::string many = "VAR ";
  for (int i = 1; i <= 300; ++i) many += (i > 1 ? ",V" : "V") + std::to_string(i);
  many += ":INTEGER;VAR V7,V300,W:FLOAT;";
  // 200 locals of procedure P, forgotten when P ends with RET.
  std::string manyLocals = "PROCEDURE P;VAR ";
  for (int i = 1; i <= 200; ++i) manyLocals += (i > 1 ? ",L" : "L") + std::to_string(i);
  manyLocals += ":INTEGER;BEGIN L200:=1;RET;";
  // Each case compiles a text, then looks up every name in the resulting table plus listed names,
  // some of them absent (D, V301) or forgotten (L200, __F1).
  const struct {
    const char* what;
    std::string text;
    std::vector<std::string> names;  // looked up besides every name in the table
  } cases[] = {
      {"repeated", "VAR A,B:INTEGER;A:FLOAT;B,C:STRING;BEGIN A:=1;END;", {"A", "B", "C", "D"}},
      {"shadowing parameter", "VAR A:INTEGER;PROCEDURE P(A:FLOAT);BEGIN A:=1.5;RET;VAR C:INTEGER;BEGIN C:=A;END;",
       {"A", "C"}},
      {"forgotten locals", "VAR G:INTEGER;" + manyLocals + "VAR L1,H:INTEGER;BEGIN L1:=G;H:=L1;END;",
       {"L1", "L2", "L200", "G", "H"}},
      {"indexed after a forgotten scope",
       "VAR G:INTEGER;" + manyLocals + "VAR A1,A2,A3,A4,A5,A6,A7,A8,A9,L1,G:INTEGER;" + manyLocals +
           "BEGIN L1:=G;A9:=L1;END;",
       {"L1", "L2", "L200", "G", "A9", "P"}},
      {"many names", many, {"V1", "V7", "V150", "V300", "V301", "W"}},
      {"call temporaries", "VAR A:INTEGER;FUNCTION F(X:INTEGER):INTEGER;BEGIN RESULT(X);RET;BEGIN A:=F(1)+F(2);END;",
       {"A", "X", "__F1", "__F2"}},
      {"record fields", "TYPE PT=RECORD(X,Y:FLOAT);VAR P:PT;PROCEDURE Q;VAR R:PT;BEGIN R:=P;RET;VAR X:INTEGER;",
       {"P", "P.X", "P.Y", "R", "R.X", "X"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TListing out;
    TSourceCompiler compiler(out);
    compiler.CompilePrepared(c.text);
    // Every case must compile, or the table being checked would be incomplete.
    ASSERT_FALSE(ScriptErrorFlag) << LastMessage();
    std::vector<std::string> names = c.names;
    for (const TSVEnt& v : compiler.Vars) names.push_back(v.Name);
    for (const std::string& n : names) {
      EXPECT_EQ(compiler.FindVar(n), linear(compiler.Vars, n)) << n;
      std::string lower = n;
      // The lower-case spelling must find the same entry as the stored upper-case name.
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      EXPECT_EQ(compiler.FindVar(lower), linear(compiler.Vars, n)) << lower;
    }
    // A table cut short without the index being told is indexed again.
    compiler.Vars.resize(compiler.Vars.size() / 2);
    // After the cut, names of removed entries must give -1 or an earlier entry, as the linear scan
    // does.
    for (const std::string& n : names) EXPECT_EQ(compiler.FindVar(n), linear(compiler.Vars, n)) << n;
  }

  // What a scope declared is unknown after it, also when a name was declared before it too.
  const struct {
    std::string text;
    std::string message;  // empty: compiles
  } scopes[] = {
      {manyLocals + "BEGIN L1:=2;END;", "H-015 : ERROR : Unknown variable (\"L1\")"},
      {"VAR L1:INTEGER;" + manyLocals + "BEGIN L1:=2;END;", ""},
      {"PROCEDURE P;TYPE PT=RECORD(X:FLOAT);VAR R:PT;BEGIN R.X:=1.5;RET;BEGIN R.X:=1;END;",
       "H-015 : ERROR : Unknown variable (\"R.X\")"},
      {"VAR A:INTEGER;FUNCTION F:INTEGER;BEGIN RESULT(1);RET;BEGIN A:=F()+1;A:=__F1;END;",
       "H-015 : ERROR : Unknown variable (\"__F1\")"},
  };
  // After a procedure ends, its locals, its record's fields and an expression's call temporaries
  // are all unknown. A global declared before the procedure under the same name stays known, so
  // that case compiles.
  for (const auto& c : scopes) {
    TListing out;
    TSourceCompiler compiler(out);
    compiler.CompilePrepared(c.text);
    // A compile without error is compared as an empty message.
    EXPECT_EQ(ScriptErrorFlag ? LastMessage() : "", c.message) << c.text;
  }
}

TEST_F(SourceCompiler, ProceduresAndFunctions) {
  TListing out;
  TSourceCompiler c(out);
  // Each parameter is declared with SET and popped with POPV in order, first parameter first,
  // since callers push the last argument first and leave the first on top. The procedure sits
  // between two empty lines, one level deep. Its body block is followed by one UNSET per parameter
  // and RET.
  c.CompilePrepared("PROCEDURE P(A:INTEGER;B:FLOAT);BEGIN A:=1;RET;");
  EXPECT_FALSE(ScriptErrorFlag) << LastMessage();
  EXPECT_EQ(Joined(out), Joined({L(0, ""), L(1, "PROC P A/INTEGER B/FLOAT"), L(1, "SET A INTEGER"), L(1, "POPV A"),
                                 L(1, "SET B FLOAT"), L(1, "POPV B"), L(1, "BLOCK"), L(2, "MOV A 1"), L(2, "BUFFC"),
                                 L(1, "ENDBLOCK"), L(1, "UNSET A"), L(1, "UNSET B"), L(1, "RET"), L(0, ""), "BUFFC",
                                 "QUIT"}));
  // The procedure stays declared; its parameters are forgotten.
  ASSERT_EQ(c.Procs.size(), 1u);
  EXPECT_EQ(c.Procs[0].Name, "P");
  EXPECT_EQ(c.Procs[0].ParamCount, 2);
  EXPECT_EQ(c.Procs[0].ResultCount, 0);
  // The parameters were unset and forgotten, so no variable remains.
  EXPECT_TRUE(c.Vars.empty());

  // Parameters that share a type share one SET and one UNSET line but are still popped one by one.
  c.CompilePrepared("PROCEDURE Q(A,B:INTEGER);BEGIN A:=B;RET;");
  EXPECT_EQ(Joined(out), Joined({L(0, ""), L(1, "PROC Q A/INTEGER B/INTEGER"), L(1, "SET A,B INTEGER"), L(1, "POPV A"),
                                 L(1, "POPV B"), L(1, "BLOCK"), L(2, "MOVD B A"), L(2, "BUFFC"), L(1, "ENDBLOCK"),
                                 L(1, "UNSET A,B"), L(1, "RET"), L(0, ""), "BUFFC", "QUIT"}));

  // A local variable gets a SET line but no UNSET line, unlike a parameter.
  c.CompilePrepared("PROCEDURE R;VAR L:INTEGER;BEGIN L:=1;RET;");
  EXPECT_EQ(Joined(out), Joined({L(0, ""), L(1, "PROC R"), L(1, "SET L INTEGER"), L(1, "BLOCK"), L(2, "MOV L 1"),
                                 L(2, "BUFFC"), L(1, "ENDBLOCK"), L(1, "RET"), L(0, ""), "BUFFC", "QUIT"}));
  EXPECT_TRUE(c.Vars.empty());  // the local variable is forgotten

  // A nested procedure is forgotten when its procedure ends; one declared after takes its
  // place in the table and is found by its own name, the forgotten one no longer.
  c.CompilePrepared("PROCEDURE A;PROCEDURE Q;BEGIN RET;BEGIN Q;RET;PROCEDURE B;BEGIN RET;BEGIN B;A;END;");
  EXPECT_FALSE(ScriptErrorFlag) << LastMessage();
  ASSERT_EQ(c.Procs.size(), 2u);
  EXPECT_EQ(c.Procs[1].Name, "B");
  // B was declared after Q was forgotten and took its place, so B is second in Procs and FindProc
  // gives 2 for B and -1 for Q.
  EXPECT_EQ(c.FindProc("B"), 2);
  EXPECT_EQ(c.FindProc("Q"), -1);
  EXPECT_NE(Joined(out).find("[" + L(1, "CALLINTEX B") + "]"), std::string::npos) << Joined(out);
  // Calling Q from the main block after A has ended reports it as an unknown function.
  c.CompilePrepared("PROCEDURE A;PROCEDURE Q;BEGIN RET;BEGIN Q;RET;PROCEDURE B;BEGIN RET;BEGIN Q;END;");
  EXPECT_TRUE(ScriptErrorFlag);
  EXPECT_EQ(LastMessage(), "H-003 : ERROR : Unknown function \"Q\"!");
  // Many procedures, the first of two equal names found.
  std::string many;
  // 300 procedures, then P declared twice. FindProc ignores case for each "p<i>", matches the
  // first P at 301, and gives -1 for P0, which was never declared.
  for (int i = 1; i <= 300; ++i) many += "PROCEDURE P" + std::to_string(i) + ";BEGIN RET;";
  c.CompilePrepared(many + "DEFINEPROC P;DEFINEPROC P;");
  EXPECT_FALSE(ScriptErrorFlag) << LastMessage();
  for (int i = 1; i <= 300; ++i) EXPECT_EQ(c.FindProc("p" + std::to_string(i)), i);
  EXPECT_EQ(c.FindProc("P"), 301);
  EXPECT_EQ(c.FindProc("P0"), -1);

  // A function: RESULT leaves the value in the accumulator, and every call of the function
  // pushes it inside its call block, where the caller takes it from.
  c.CompilePrepared("FUNCTION DOUBLE(X:INTEGER):INTEGER;BEGIN RESULT(X*2);RET;VAR Y:INTEGER;BEGIN Y:=DOUBLE(3);"
                    "Y:=DOUBLE(Y)+1;DOUBLE(1);END;");
  EXPECT_FALSE(ScriptErrorFlag) << LastMessage();
  EXPECT_EQ(Joined(out),
            Joined({L(0, ""), L(1, "PROC DOUBLE X/INTEGER"), L(1, "SET X INTEGER"), L(1, "POPV X"), L(1, "BLOCK"),
                    L(2, "CALC X*2"), L(2, "PUSH"), L(2, "POP"), L(1, "ENDBLOCK"), L(1, "UNSET X"), L(1, "RET"),
                    L(0, ""), "SET Y INTEGER", L(0, "BLOCK"),
                    // Y:=DOUBLE(3);
                    L(1, "BLOCK"), L(2, "BLOCK"), L(3, "PUSHVA 3"), L(3, "BUFFC"), L(3, "CALLINTEX DOUBLE"),
                    L(3, "PUSH"), L(2, "ENDBLOCK"), L(2, "POPV Y"), L(1, "ENDBLOCK"), L(1, "BUFFC"),
                    // Y:=DOUBLE(Y)+1;
                    L(1, "BLOCK"), L(2, "SET __DOUBLE1 INTEGER"), L(2, "BLOCK"), L(3, "PUSHV Y"), L(3, "BUFFC"),
                    L(3, "CALLINTEX DOUBLE"), L(3, "PUSH"), L(2, "ENDBLOCK"), L(2, "POPV __DOUBLE1"),
                    L(2, "CALC __DOUBLE1+1"), L(2, "UNSET __DOUBLE1"), L(1, "ENDBLOCK"), L(1, "MOVR +Y"),
                    L(1, "BUFFC"),
                    // DOUBLE(1);
                    L(1, "BLOCK"), L(2, "PUSHVA 1"), L(2, "BUFFC"), L(2, "CALLINTEX DOUBLE"), L(2, "PUSH"),
                    L(1, "ENDBLOCK"), L(1, "POP"), L(0, "ENDBLOCK"), "BUFFC", "QUIT"}));
  ASSERT_EQ(c.Procs.size(), 1u);
  EXPECT_EQ(c.Procs[0].ResultType, "INTEGER");
  EXPECT_EQ(c.Procs[0].ResultCount, 1);

  // A function without parameters; a call without arguments pushes too.
  c.CompilePrepared("FUNCTION ONE:INTEGER;BEGIN RESULT(1);RET;VAR Y:INTEGER;BEGIN Y:=ONE+1;END;");
  EXPECT_FALSE(ScriptErrorFlag) << LastMessage();
  // Guards the indexed read of the PROC line.
  ASSERT_GE(out.size(), 9u);
  EXPECT_EQ(out[1], L(1, "PROC ONE"));
  // A host function's call block pushes nothing of its own (the routine pushes its result).
  c.CompilePrepared("DEFINEPROC SIN;VAR F:FLOAT;BEGIN F:=SIN(1);END;");
  // No line at the depth where a script function's call block would hold its PUSH may be one.
  for (const std::string_view line : out) EXPECT_NE(line, L(3, "PUSH")) << Joined(out);
}

TEST_F(SourceCompiler, ConditionalsAndLoopsWithTheirLabels) {
  struct Row {
    std::string text;
    std::vector<std::string> lines;
  };
  // With ELSE, the condition is pushed before IF and popped again for IFNT, so the ELSE branch
  // tests the same value; without ELSE no PUSH is written. WHILE tests after its label, keeps the
  // result on the stack through the body and pops it to decide the jump back. REPEAT tests with
  // IFNT after its body. FOR ... TO steps with INC and SME, and DOWNTO with DEC and a CALC using
  // >=.
  const Row rows[] = {
      {"IF A>B THEN X:=1;ELSE X:=2;",
       {L(0, "BLOCK"), L(1, "CALC A>B"), L(1, "PUSH"), L(1, "BUFFC"), L(1, "IF"), L(1, "BLOCK"), L(2, "MOV X 1"),
        L(2, "BUFFC"), L(1, "ENDBLOCK"), L(0, "ENDBLOCK"), L(0, "BLOCK"), L(1, "POP"), L(1, "BUFFC"), L(1, "IFNT"),
        L(1, "BLOCK"), L(2, "MOV X 2"), L(2, "BUFFC"), L(1, "ENDBLOCK"), L(0, "ENDBLOCK")}},
      {"IF A>B THEN X:=1;",
       {L(0, "BLOCK"), L(1, "CALC A>B"), L(1, "BUFFC"), L(1, "IF"), L(1, "BLOCK"), L(2, "MOV X 1"), L(2, "BUFFC"),
        L(1, "ENDBLOCK"), L(0, "ENDBLOCK")}},
      {"IFNOT A THEN P;",
       {L(0, "BLOCK"), L(1, "MOVR A"), L(1, "BUFFC"), L(1, "IFNT"), L(1, "BLOCK"), L(2, "CALLINTEX P"),
        L(1, "ENDBLOCK"), L(0, "ENDBLOCK")}},
      {"IF A THEN BEGIN X:=1;Y:=2;END;",
       {L(0, "BLOCK"), L(1, "MOVR A"), L(1, "BUFFC"), L(1, "IF"), L(1, "BLOCK"), L(2, "BLOCK"), L(3, "MOV X 1"),
        L(3, "BUFFC"), L(3, "MOV Y 2"), L(3, "BUFFC"), L(2, "ENDBLOCK"), L(1, "ENDBLOCK"), L(0, "ENDBLOCK")}},
      // The ELSE belongs to the innermost open conditional.
      {"IF A THEN X:=1;ELSE IF B THEN X:=2;ELSE X:=3;",
       {L(0, "BLOCK"), L(1, "MOVR A"), L(1, "PUSH"), L(1, "BUFFC"), L(1, "IF"), L(1, "BLOCK"), L(2, "MOV X 1"),
        L(2, "BUFFC"), L(1, "ENDBLOCK"), L(0, "ENDBLOCK"), L(0, "BLOCK"), L(1, "POP"), L(1, "BUFFC"), L(1, "IFNT"),
        L(1, "BLOCK"), L(2, "BLOCK"), L(3, "MOVR B"), L(3, "PUSH"), L(3, "BUFFC"), L(3, "IF"), L(3, "BLOCK"),
        L(4, "MOV X 2"), L(4, "BUFFC"), L(3, "ENDBLOCK"), L(2, "ENDBLOCK"), L(2, "BLOCK"), L(3, "POP"), L(3, "BUFFC"),
        L(3, "IFNT"), L(3, "BLOCK"), L(4, "MOV X 3"), L(4, "BUFFC"), L(3, "ENDBLOCK"), L(2, "ENDBLOCK"),
        L(1, "ENDBLOCK"), L(0, "ENDBLOCK")}},
      {"WHILE N>0 DO BEGIN N:=N-1;END;",
       {L(0, "BLOCK"), L(1, "LABEL __$1__"), L(1, "CALC N>0"), L(1, "PUSH"), L(1, "BUFFC"), L(1, "IF"),
        L(1, "BLOCK"), L(2, "CALC N-1"), L(2, "MOVR +N"), L(2, "BUFFC"), L(1, "ENDBLOCK"), L(1, "POP"), L(1, "IF"),
        L(1, "JUMP __$1__"), L(0, "ENDBLOCK")}},
      {"REPEAT N:=N-1;UNTILN=0;",
       {L(0, "BLOCK"), L(1, "LABEL __$1__"), L(1, "CALC N-1"), L(1, "MOVR +N"), L(1, "BUFFC"), L(1, "CALC N=0"),
        L(1, "BUFFC"), L(1, "IFNT"), L(1, "JUMP __$1__"), L(0, "ENDBLOCK")}},
      {"FOR I:=3 DOWNTO 1 DO X:=X+I;",
       {L(0, "BLOCK"), L(1, "PUSHVA 3"), L(1, "POPV I"), L(1, "PUSHVA 1"), L(1, "SET __E__ INTEGER"),
        L(1, "POPV __E__"), L(1, "CALC I>=__E__"), L(1, "IF"), L(1, "BLOCK"), L(2, "LABEL __$1__"), L(2, "CALC X+I"),
        L(2, "MOVR +X"), L(2, "BUFFC"), L(2, "DEC I"), L(2, "CALC I>=__E__"), L(2, "BUFFC"), L(2, "IF"),
        L(2, "JUMP __$1__"), L(1, "ENDBLOCK"), L(1, "UNSET __E__"), L(0, "ENDBLOCK")}},
      {"FOR I:=1 TO 3 DO I++;",
       {L(0, "BLOCK"), L(1, "PUSHVA 1"), L(1, "POPV I"), L(1, "PUSHVA 3"), L(1, "SET __E__ INTEGER"),
        L(1, "POPV __E__"), L(1, "CALC I<=__E__"), L(1, "IF"), L(1, "BLOCK"), L(2, "LABEL __$1__"), L(2, "INC I"),
        L(2, "INC I"), L(2, "SME I __E__"), L(2, "IF"), L(2, "JUMP __$1__"), L(1, "ENDBLOCK"), L(1, "UNSET __E__"),
        L(0, "ENDBLOCK")}},
      {"FOR I:=A UP B+1 DO P;",
       {L(0, "BLOCK"), L(1, "PUSHV A"), L(1, "POPV I"), L(1, "CALC B+1"), L(1, "PUSH"), L(1, "SET __E__ INTEGER"),
        L(1, "POPV __E__"), L(1, "CALC I<=__E__"), L(1, "IF"), L(1, "BLOCK"), L(2, "LABEL __$1__"),
        L(2, "CALLINTEX P"), L(2, "INC I"), L(2, "SME I __E__"), L(2, "IF"), L(2, "JUMP __$1__"), L(1, "ENDBLOCK"),
        L(1, "UNSET __E__"), L(0, "ENDBLOCK")}},
      // A FOR loop inside a WHILE loop takes the next label.
      {"WHILE N>0 DO BEGIN FOR I:=1 TO 2 DO N--;END;",
       {L(0, "BLOCK"), L(1, "LABEL __$1__"), L(1, "CALC N>0"), L(1, "PUSH"), L(1, "BUFFC"), L(1, "IF"),
        L(1, "BLOCK"), L(2, "BLOCK"), L(3, "PUSHVA 1"), L(3, "POPV I"), L(3, "PUSHVA 2"), L(3, "SET __E__ INTEGER"),
        L(3, "POPV __E__"), L(3, "CALC I<=__E__"), L(3, "IF"), L(3, "BLOCK"), L(4, "LABEL __$2__"), L(4, "DEC N"),
        L(4, "INC I"), L(4, "SME I __E__"), L(4, "IF"), L(4, "JUMP __$2__"), L(3, "ENDBLOCK"), L(3, "UNSET __E__"),
        L(2, "ENDBLOCK"), L(1, "ENDBLOCK"), L(1, "POP"), L(1, "IF"), L(1, "JUMP __$1__"), L(0, "ENDBLOCK")}},
      {"BEGIN BEGIN X:=1;END;END;",
       {L(0, "BLOCK"), L(1, "BLOCK"), L(2, "MOV X 1"), L(2, "BUFFC"), L(1, "ENDBLOCK"), L(0, "ENDBLOCK")}},
  };
  for (const Row& row : rows) {
    Reports().clear();
    // Each row's statement is compiled behind kDeclarations and compared without link lines or the
    // closing pair.
    EXPECT_EQ(Joined(Body(row.text)), Joined(row.lines)) << row.text;
  }
}

TEST_F(SourceCompiler, EveryErrorWithItsText) {
  struct Row {
    std::string text;
    std::string message;
  };
  // "X:=1;;" reports its empty statement as an unknown function with an empty name. In "VAR
  // Q:INTEGER;Q:=5;" the assignment is read as a further declaration, so "=5" is taken as a type
  // name. A procedure whose body is not closed by RET reports H-006 with the head as written.
  const Row rows[] = {
      {"DEFINEPROC NOSUCH;", "H-001 : ERROR : External procedure not linked! (\"NOSUCH\")"},
      {"DEFINEVAR NOSUCH;", "H-001 : ERROR : External variable not linked! (\"NOSUCH\")"},
      {"FOR I:=1 UNTIL 3 DO X:=1;", "H-002 : ERROR : TO/DOWNTO/UP/DOWN awaited, but \"UNTIL\" found!"},
      {"NOSUCH;", "H-003 : ERROR : Unknown function \"NOSUCH\"!"},
      {"X:=1;;", "H-003 : ERROR : Unknown function \"\"!"},
      {"++;", "H-003 : ERROR : Unknown function \"++\"!"},
      {"IF A THEN I++;", "H-003 : ERROR : Unknown function \"I++\"!"},
      {"NOSUCH(1);", "H-003 : ERROR : Unknown function \"NOSUCH\"!"},
      {"X:=NOSUCH(1)+1;", "H-003 : ERROR : Unknown function \"NOSUCH\"!"},
      {"X:=P(1)+1;", "H-004 : ERROR : \"P\" is no function, but only a normal procedure!"},
      {"BEGIN X:=1;", "H-004 : ERROR : \"End;\" couldn't be found!"},
      {"X:=1", "H-005 : ERROR : End of variable-declaration not found!"},
      {"PROCEDURE Q;BEGIN END;", "H-006 : ERROR : End of procedure (\"Q\") couldn't be found!"},
      {"PROCEDURE Q(A:INTEGER);BEGIN END;", "H-006 : ERROR : End of procedure (\"Q(A:INTEGER)\") couldn't be found!"},
      // "END;RET;" leaves a stray END; in the body.
      {"PROCEDURE Q;BEGIN END;END;RET;", "H-003 : ERROR : Unknown function \"END\"!"},
      {"ASM 'PUSH';", "H-007 : ERROR : End of assembler-part couldn't be found!"},
      {"RESULT(1)", "H-008 : ERROR : End of result-command couldn't be found!"},
      {"REPEAT X:=1;", "H-009 : ERROR : End of repeat-loop couldn't be found!"},
      {"WHILE X>0 DO BEGIN X:=X-1;", "H-010 : ERROR : End of while-loop couldn't be found!"},
      {"WHILE X>0 DO X:=X-1;", "H-010 : ERROR : End of while-loop couldn't be found!"},
      {"SETROTATION(1,2);", "H-011 : ERROR : Incorrect parameter count while calling function \"SETROTATION(1,2)\"!"},
      {"VAR Q:INTEGER;Q:=5;", "H-012 : ERROR : Unknown class-type (\"=5\")"},
      {"VAR Q:NUMBER;", "H-012 : ERROR : Unknown class-type (\"NUMBER\")"},
      {"TYPE PT=RECORD(X:NUMBER);VAR Q:PT;", "H-012 : ERROR : Unknown class-type (\"NUMBER\")"},
      {"PROCEDURE Q(A:NUMBER);BEGIN RET;", "H-012 : ERROR : Unknown class-type (\"NUMBER\")"},
      {"A[1]:=2", "H-013 : ERROR : End of array-set not found!"},
      {"X:=A[1;", "H-014 : ERROR : End of array not found!"},
      {"NOBODY:=1;", "H-015 : ERROR : Unknown variable (\"NOBODY\")"},
      {"X:=NOBODY;", "H-015 : ERROR : Unknown variable (\"NOBODY\")"},
      {"FOR Q:=1 TO 2 DO P;", "H-015 : ERROR : Unknown variable (\"Q\")"},
      {"-->NOBODY;", "H-015 : ERROR : Unknown variable (\"NOBODY\")"},
      {"P(1)", "H-016 : ERROR : Semicolon awaited"},
      {"SETROTATION(1,2,3,4)X;", "H-016 : ERROR : Semicolon awaited"},
      {"X", "H-017 : ERROR : Unparseable: X"},
      // CASE and WITH are statement heads that compile nothing.
      {"IF A THEN CASE X OF 1:P;END;", "H-017 : ERROR : Unparseable: CASE "},
      {"FOR I:=1 TO 2 DO WITH P DO X:=1;", "H-017 : ERROR : Unparseable: WITH "},
      {"INC(X;", "H-017 : ERROR : Unparseable: INC(X;"},
      {"A[1]=2;", "H-021 : ERROR : \":=\" awaited in array-set!"},
  };
  for (const Row& row : rows) {
    Reports().clear();
    TListing out;
    TSourceCompiler compiler(out);
    compiler.CompilePrepared(kDeclarations + row.text);
    // Every row must set the error flag and leave exactly one report, its first.
    EXPECT_TRUE(ScriptErrorFlag) << row.text;
    EXPECT_EQ(FirstMessage(), row.message) << row.text;
    EXPECT_EQ(Reports().size(), 1u) << row.text << ": " << LastMessage();
    // No BUFFC and QUIT are added after an error.
    EXPECT_TRUE(out.empty() || out.back() != "QUIT") << row.text;
  }
  // The reports of the first stage have no title.
  Reports().clear();
  std::vector<std::string> out;
  // CompileSource upper-cases the x before reporting it, and this report's title is empty.
  CompileSource({"x"}, out);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].Title, "");
  EXPECT_EQ(Reports()[0].Text, "Unparseable: X");
}

TEST_F(SourceCompiler, BoundsAreReportedNeverOverrun) {
  struct Row {
    std::string text;
    std::string message;
  };
  std::string manyVars = "VAR ";
  // Each list runs from 0 to its capacity inclusive, one name more than allowed. The procedure
  // list is P followed by capacity more, and the call list holds capacity + 1 SIN calls.
  for (int i = 0; i <= kSourceVarCapacity; ++i) manyVars += (i ? ",V" : "V") + std::to_string(i);
  manyVars += ":INTEGER;";
  std::string manyConsts = "CONST ";
  for (int i = 0; i <= kSourceConstCapacity; ++i) manyConsts += "C" + std::to_string(i) + "=1;";
  std::string manyTypes = "TYPE ";
  for (int i = 0; i <= kSourceRecordCapacity; ++i) manyTypes += "T=INTEGER;";
  std::string manyProcs = "DEFINEPROC P";
  for (int i = 0; i < kSourceProcCapacity; ++i) manyProcs += ",P";
  manyProcs += ";";
  std::string manyCalls = "X:=1";
  for (int i = 0; i <= kSourceCallsPerExpression; ++i) manyCalls += "+SIN(1)";
  manyCalls += ";";
  // Nesting far past the compiler's bound is reported, never followed until its stack runs out:
  // statements 100,000 deep, and blocks and calls (each level of which reads all the text inside
  // it) ten times the bound.
  constexpr int kDeep = 100000, kDeepBlocks = 10 * kSourceNestingLimit;
  std::string deepBlocks, deepCalls = "X:=", elseChain, deepIfs;
  for (int i = 0; i < kDeep; ++i) {
    elseChain += "IF A THEN P;ELSE ";
    deepIfs += "IF A THEN ";
  }
  elseChain += "P;";
  deepIfs += "P;";
  for (int i = 0; i < kDeepBlocks; ++i) {
    deepBlocks += "BEGIN ";
    deepCalls += "SIN(";
  }
  for (int i = 0; i < kDeepBlocks; ++i) deepBlocks += "END;";
  // Closes every SIN( opened above, after the innermost argument 1.
  deepCalls += "1" + std::string(kDeepBlocks, ')') + ";";
  const std::string tooDeep = "H-020 : ERROR : Nesting too deep (more than " + std::to_string(kSourceNestingLimit) +
                              " levels)!";
  // Each constant doubles the text of the next one.
  std::string doubling = "CONST ";
  // Each constant's value is two copies of the next letter's name, so expanding A in A+1 doubles
  // the text at each step: two B's, four C's and so on.
  for (char c = 'A'; c <= 'T'; ++c) doubling += std::string(1, c) + "=" + std::string(2, char(c + 1)) + ";";
  doubling += "X:=A+1;";
  const Row rows[] = {
      {manyVars, "H-018 : ERROR : Too many variables (more than 10000)!"},
      {manyConsts, "H-018 : ERROR : Too many constants (more than 3000)!"},
      {manyTypes, "H-018 : ERROR : Too many types (more than 10000)!"},
      {manyProcs, "H-018 : ERROR : Too many procedures (more than 10000)!"},
      {manyCalls, "H-019 : ERROR : Too many function calls in one expression (more than 50)!"},
      {deepBlocks, tooDeep},
      {deepCalls, tooDeep},
      {elseChain, tooDeep},
      {deepIfs, tooDeep},
      {doubling, "H-022 : ERROR : Constant replacement gets too long (\"P\")!"},
  };
  // Only the first report is compared; the deep texts are cut to 60 characters in failure
  // messages.
  for (const Row& row : rows) {
    Reports().clear();
    TListing out;
    TSourceCompiler compiler(out);
    compiler.CompilePrepared(kDeclarations + row.text);
    EXPECT_TRUE(ScriptErrorFlag) << row.text.substr(0, 60);
    EXPECT_EQ(FirstMessage(), row.message) << row.text.substr(0, 60);
  }
  // Just inside the bounds everything compiles.
  std::string fifty = "X:=1";
  for (int i = 0; i < kSourceCallsPerExpression; ++i) fifty += "+SIN(1)";
  // Exactly kSourceCallsPerExpression calls in one expression compile and give lines.
  EXPECT_FALSE(Body(fifty + ";").empty());
}

// Nesting is counted in the levels the text has: each block, statement and call with arguments
// that holds the next. As deep as the bound every kind compiles, one level more is reported.
TEST_F(SourceCompiler, NestingIsCountedInTheLevelsWritten) {
  // 100 blocks, one inside the other: 100 BLOCK and ENDBLOCK pairs.
  std::string blocks = "X:=1;";
  // Each pass wraps the previous text, so X:=1 ends up 100 blocks deep.
  for (int i = 0; i < 100; ++i) blocks = "BEGIN " + blocks + "END;";
  const std::vector<std::string> lines = Body(blocks);
  // 100 BLOCK lines, the MOV and its BUFFC, and 100 ENDBLOCK lines make 202. Block i opens at
  // index i and closes at 201 - i, and the MOV at index 100 is indented 100 levels.
  ASSERT_EQ(lines.size(), 202u) << Joined(lines);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(lines[size_t(i)], L(i, "BLOCK"));
    EXPECT_EQ(lines[size_t(201 - i)], L(i, "ENDBLOCK"));
  }
  EXPECT_EQ(lines[100], L(100, "MOV X 1"));
  // A chain of 198 branches and 99 calls one inside the other compile and run.
  std::string chain = "if n=1 then x:=1";
  // Branch 1 followed by 197 ELSE IF branches makes 198. With n set to 198 the last one runs, and
  // x, bound to ints_[4], becomes 198.
  for (int i = 2; i <= 198; ++i) chain += " else if n=" + std::to_string(i) + " then x:=" + std::to_string(i);
  RunSource({"definevar n,x;", "begin n:=198; x:=0;", chain + ";", "end;"});
  EXPECT_TRUE(Reports().empty()) << LastMessage();
  EXPECT_EQ(ints_[4], 198);
  std::vector<std::string> assembler;
  TScriptStream code;
  // 99 sqr calls nested in one expression compile through both stages, each giving its own
  // CALLINTEX line.
  EXPECT_TRUE(CompileScript({"defineproc sqr; var f:float;", "begin f:=" + Repeated("sqr(", 99) + "1.0" +
                                                                  std::string(99, ')') + "; end;"},
                            assembler, code))
      << LastMessage();
  EXPECT_EQ(std::count_if(assembler.begin(), assembler.end(),
                          [](const std::string& l) { return l.find("CALLINTEX SQR") != std::string::npos; }),
            99);

  // An ELSE after an ELSE takes the condition back once more and holds nothing: a chain of any
  // length compiles.
  EXPECT_EQ(Body("IF A THEN P;" + Repeated("ELSE P;", 20000)).size(), 9u + 20000u * 8u);

  // A text is lead, n copies of open, inner, n copies of close, then tail. innerLevels counts the
  // levels that inner adds by itself.
  struct Shape {
    std::string lead, open, inner, close, tail;
    int innerLevels;  // those of inner
  };
  const Shape shapes[] = {
      {"", "BEGIN ", "X:=1;", "END;", "", 0},
      {"", "IF A THEN ", "P;", "", "", 0},
      {"", "IF A THEN P;ELSE ", "P;", "", "", 0},
      {"", "FOR I:=1 TO 2 DO ", "P;", "", "", 0},
      {"", "WHILE A DO BEGIN ", "P;", "END;", "", 0},
      {"", "REPEAT ", "P;", "UNTIL A;", "", 0},
      {"", "PROCEDURE Q;", "PROCEDURE Q;BEGIN X:=1;RET;", "BEGIN RET;", "", 2},  // a body is a block
      {"X:=", "SIN(", "1", ")", ";", 0},
      {"X:=", "1+SIN(", "1", ")", ";", 0},
      {"X:=", "A[", "1", "]", ";", 0},
      {"", "SETROTATION(1,2,3,", "1", ")", ";", 0},
  };
  const std::string tooDeep = "H-020 : ERROR : Nesting too deep (more than " + std::to_string(kSourceNestingLimit) +
                              " levels)!";
  for (const Shape& s : shapes) {
    for (const int levels : {kSourceNestingLimit, kSourceNestingLimit + 1}) {
      // The PROCEDURE shape's inner adds two levels, the procedure and its body block, so its
      // opener is repeated two times fewer to reach the same count.
      const int n = levels - s.innerLevels;
      const std::string text = s.lead + Repeated(s.open, n) + s.inner + Repeated(s.close, n) + s.tail;
      Reports().clear();
      TListing out;
      TSourceCompiler compiler(out);
      compiler.CompilePrepared(kDeclarations + text);
      // At the bound, no report is expected; one level more must report H-020 for every shape.
      EXPECT_EQ(FirstMessage(), levels > kSourceNestingLimit ? tooDeep : "") << s.open << " " << levels;
    }
  }
}

// ---- Compiled, assembled and run: what "showmess" receives

TEST_F(SourceCompiler, ProgramsRunAndShowTheirResults) {
  // A run: source lines and the texts showmess must receive, in order.
  struct Program {
    const char* what;
    std::vector<std::string> source;
    std::vector<std::string> shown;
  };
  const std::string decl = "defineproc showmess,inttostr,floattostr; var i,n,k:integer; f:float; s:string;";
  // 10-4-3 gives 3, so subtraction groups from the left. With n=7, n*2-n/2 is 14-3=11, so integer
  // division truncates, and 17%5+1 is 3. floattostr shows eight decimals. The WHILE steps n
  // through 5, 3, 1, -1 and the REPEAT through 3, 6, 9, 12. After FOR i:=1 TO 3, i holds 4, so the
  // IFNOT branch shows 'four'.
  const Program programs[] = {
      {"precedence",
       {decl, "begin",
        "  showmess(inttostr(2+3*4)); showmess(inttostr((2+3)*4)); showmess(inttostr(10-4-3));",
        "  n:=7; showmess(inttostr(n*2-n/2)); showmess(inttostr(17%5+1));", "end;"},
       {"14", "20", "3", "11", "3"}},
      {"floats and strings",
       {decl, "begin", "  f:=1.5; f:=f*2.0+0.25; showmess(floattostr(f));",
        "  s:='Hello'; s:=s+', World'; showmess(s); showmess('it''s');", "end;"},
       {"3.25000000", "Hello, World", "it's"}},
      {"recursive procedure",
       {decl, "procedure countdown(c:integer);", "begin",
        "  if c>0 then begin showmess(inttostr(c)); countdown(c-1); showmess('back '+inttostr(c)); end;", "ret;",
        "begin countdown(3); end;"},
       {"3", "2", "1", "back 1", "back 2", "back 3"}},
      {"loops",
       {decl, "begin", "  k:=0; for i:=1 to 10 do k:=k+i; showmess(inttostr(k));",
        "  for i:=3 downto 1 do showmess(inttostr(i));", "  n:=5; while n>0 do begin n:=n-2; end; showmess(inttostr(n));",
        "  n:=0; repeat n:=n+3; until n>10; showmess(inttostr(n));", "end;"},
       {"55", "3", "2", "1", "-1", "12"}},
      {"if with else",
       {decl, "begin", "  for i:=1 to 3 do",
        "    if i=2 then showmess('two') else if i=3 then showmess('three') else showmess('one');",
        "  ifnot i=4 then showmess('not four') else showmess('four');", "end;"},
       {"one", "two", "three", "four"}},
      {"script function",
       {decl, "function twice(x:integer):integer;", "begin result(x*2); ret;", "begin",
        "  showmess(inttostr(twice(21)));", "  n:=twice(5)+1; showmess(inttostr(n));",
        "  n:=twice(twice(2)); showmess(inttostr(n));",
        "  twice(7); k:=twice(1)+twice(2); showmess(inttostr(k));", "end;"},
       {"42", "11", "8", "6"}},
      // The CALC results that a called procedure, a loop's jump back or a loop that never ran
      // leave behind do not take the numbers of a parenthesised part.
      {"parentheses after calls and in loops",
       {decl, "function twice(x:integer):integer; begin result(x*2); ret;",
        "procedure loop(c:integer); begin for i:=1 to c do k:=k+1; ret;", "begin",
        "  n:=(twice(3)+1)*2; showmess(inttostr(n));", "  loop(0); n:=(2+3)*4; showmess(inttostr(n));",
        "  for i:=1 to 0 do k:=1;", "  n:=(2+3)*5; showmess(inttostr(n));",
        "  for i:=1 to 3 do showmess(inttostr((i+1)*2));", "end;"},
       {"14", "20", "25", "4", "6", "8"}},
      {"inc and dec by a step",
       {decl, "begin", "  n:=5; inc(n,2); dec(n,10); showmess(inttostr(n));", "end;"},
       {"-3"}},
      {"division by zero stops the run",
       {decl, "begin", "  showmess('first'); n:=0; k:=5/n; showmess('second');", "end;"},
       {"first"}},
  };
  for (const Program& p : programs) {
    Reports().clear();
    Shown().clear();
    std::vector<std::string> assembler;
    TScriptStream code;
    // Asserted: a program that does not compile is not run, and the failure shows the assembler
    // lines.
    ASSERT_TRUE(CompileScript(p.source, assembler, code)) << p.what << ": " << LastMessage() << "\n"
                                                          << Joined(assembler);
    // The run starts with the error flag cleared.
    ScriptErrorFlag = false;
    const std::string result = RunScript(code.Bytes);
    EXPECT_EQ(Joined(Shown()), Joined(p.shown)) << p.what << "\n" << Joined(assembler);
    // Every program, including the one stopped by division by zero, must leave the stack depth at
    // 0.
    EXPECT_EQ(StackDepth, 0) << p.what;
    // The run stops at k:=5/n with n 0: only 'first' is shown, the result is "0" and I-007 is
    // reported.
    if (std::string(p.what) == "division by zero stops the run") {
      EXPECT_EQ(result, "0");
      EXPECT_EQ(LastMessage(), "I-007 : ERROR : Division by Zero!");
    } else {
      EXPECT_TRUE(Reports().empty()) << p.what << ": " << LastMessage() << "\n" << Joined(assembler);
    }
  }
}

// Whatever stands between quotes reaches the program as written: parentheses, brackets and the
// names of constants in a text are no code, beside calls, array reads, parenthesised parts and
// constants outside it.
TEST_F(SourceCompiler, TextsReachTheProgramAsWritten) {
  // A host function that multiplies its integer argument by ten. Written tenfold[...] in the
  // source, it is called through the $_ name as an array read, as A[2] calls A$_.
  AddExtProc("tenfold$_", [] { PushInt(PopInt() * 10); }, "INTEGER", 1, 1);
  struct Program {
    const char* what;
    std::vector<std::string> body;
    std::vector<std::string> shown;
  };
  // Worked values with MAX 99: (MAX+1)*2 is 200, and tenfold[MAX-98] is tenfold of 1, which gives
  // 10. (tenfold[1]+1)*2 is 22, shown before the quoted '('.
  const Program programs[] = {
      {"a text with a parenthesis added to a variable", {"s:='x'; s:=s+' (2)'; showmess(s);"}, {"x (2)"}},
      {"a parenthesised text added to a text", {"s:='x'+'(1)'; showmess(s); showmess('x'+'(1)');"}, {"x(1)", "x(1)"}},
      {"a parenthesis in a text beside a call", {"showmess('Speed (km/h): '+inttostr(80));"}, {"Speed (km/h): 80"}},
      {"a parenthesis a text leaves open", {"s:='a('+'b'; showmess(s); showmess(')'+'b');"}, {"a(b", ")b"}},
      {"a bracket in a text", {"showmess('inttostr[5]'); s:='['+']'; showmess(s);"}, {"inttostr[5]", "[]"}},
      {"a constant's name in a text",
       {"s:='MAX is '+inttostr(MAX); showmess(s); showmess('MAX is '+inttostr(MAX));"},
       {"MAX is 99", "MAX is 99"}},
      {"doubled quotes beside parentheses and brackets",
       {"showmess('it''s (1)'+' [MAX](''');", "s:='('''+''')'; showmess(s);"},
       {"it's (1) [MAX]('", "('')"}},
      {"parentheses, array reads and constants outside texts beside texts",
       {"n:=(MAX+1)*2;", "showmess('(n) '+inttostr(n)+' ['+inttostr(tenfold[MAX-98])+']');",
        "showmess(inttostr((tenfold[1]+1)*2)+'(');"},
       {"(n) 200 [10]", "22("}},
      {"a condition compares with a text", {"s:='(x)'; if s='(x)' then showmess('[yes]');"}, {"[yes]"}},
  };
  for (const Program& p : programs) {
    Reports().clear();
    Shown().clear();
    // Every program shares this prefix, with MAX declared as 99 and the body placed before the
    // closing end;.
    std::vector<std::string> source = {"defineproc showmess,inttostr,tenfold$_;", "var n:integer; s:string;",
                                       "const MAX=99;", "begin"};
    source.insert(source.end(), p.body.begin(), p.body.end());
    source.push_back("end;");
    std::vector<std::string> assembler;
    TScriptStream code;
    ASSERT_TRUE(CompileScript(source, assembler, code)) << p.what << ": " << LastMessage() << "\n"
                                                        << Joined(assembler);
    ScriptErrorFlag = false;
    RunScript(code.Bytes);
    EXPECT_TRUE(Reports().empty()) << p.what << ": " << LastMessage() << "\n" << Joined(assembler);
    EXPECT_EQ(Joined(Shown()), Joined(p.shown)) << p.what << "\n" << Joined(assembler);
  }
}

// A declaration list is taken whole, however long: the last name of one of 479 characters links.
TEST_F(SourceCompiler, LongDeclarationListsLinkEveryName) {
  std::string list;
  // hostproc100 to hostproc139: 40 names of 11 characters plus 39 commas make 479.
  for (int i = 100; i < 140; ++i) {
    const std::string name = "hostproc" + std::to_string(i);
    // Each name is bound to ShowMess with one parameter and no result.
    AddExtProc(name, script_testing::ShowMess, "", 1, 0);
    list += (list.empty() ? "" : ",") + name;
  }
  ASSERT_EQ(list.size(), 479u);
  // Calling the last name in the list shows that the whole list was taken.
  RunSource({"defineproc " + list + ";", "begin hostproc139('x'); end;"});
  EXPECT_TRUE(Reports().empty()) << LastMessage();
  EXPECT_EQ(Shown(), std::vector<std::string>{"x"});
}

TEST_F(SourceCompiler, AFailedStageLeavesNoImage) {
  std::vector<std::string> assembler;
  TScriptStream code;
  // A word is written first, so an empty image after failure shows the old bytes were removed.
  code.WriteDWord(7);
  // The source stage fails on NOBODY; CompileScript returns false and leaves the image empty.
  EXPECT_FALSE(CompileScript({"begin nobody; end;"}, assembler, code));
  EXPECT_TRUE(code.Bytes.empty());
  EXPECT_EQ(FirstMessage(), "H-003 : ERROR : Unknown function \"NOBODY\"!");
  // The first stage passes what the second refuses.
  Reports().clear();
  // FROB passes the source stage inside ASM and is refused by the assembler with a C-005 report,
  // again leaving the image empty.
  EXPECT_FALSE(CompileScript({"asm 'FROB';end;"}, assembler, code));
  EXPECT_TRUE(code.Bytes.empty());
  EXPECT_EQ(FirstMessage(), "C-005 : ERROR : Unknown command (\"FROB\")");
}

}  // namespace

}  // namespace test_script_sourcecompiler_test
