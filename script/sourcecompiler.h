// The script compiler's first stage: script source lines become assembler text lines, which the
// assembler (script/compiler.h) turns into an image.
//
// The source is joined into one text (every line followed by CR LF), its comments are removed
// and it is normalised: upper case outside quoted text, blanks kept only next to keywords, line
// breaks dropped or turned into a blank or a statement separator. A scanner then reads the text
// character by character, recognises the head of each statement and hands it to the statement
// compilers, which read on from the scanner's remaining text and emit assembler lines with three
// blanks of indentation per nesting level.
//
// Every error goes to ScriptError ("H-" codes) and sets ScriptErrorFlag; the compilation then
// stops and its output is not to be used. The symbol tables, the calls taken out of one
// expression and the nesting depth have fixed bounds, past which the compiler reports an error.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "script/compiler.h"

// A procedure known to the script.
struct TSPEnt {
  std::string Name;        // upper case
  int32_t ParamCount = 0;
  std::string ResultType;  // as written or registered; empty for a procedure
  int32_t ResultCount = 0; // values a call leaves on the value stack: 1 for a function
  bool ScriptDeclared = false;  // declared by PROCEDURE or FUNCTION in the script itself
};

// A variable known to the script; a record field is entered as "VARIABLE.FIELD".
struct TSVEnt {
  std::string Name;          // upper case
  int32_t RecordIndex = -1;  // -1 plain; the record type's index for a record; 0 call temporaries
  uint8_t Family = 0;        // 0 integer, 1 float, 2 string, 3 record
};

// A declared type: Fields is "(" + field list + ")" for a record, the aliased type's name else.
struct TSRecord {
  std::string Name;
  std::string Fields;
};

// An untyped constant; both at most 50 characters, as written.
struct TSConstEnt {
  std::string Name;
  std::string Value;
};

// Bounds of one compilation.
constexpr int32_t kSourceProcCapacity = 10000;
constexpr int32_t kSourceVarCapacity = 10000;
constexpr int32_t kSourceRecordCapacity = 10000;
constexpr int32_t kSourceConstCapacity = 3000;
constexpr int32_t kSourceCallsPerExpression = 50;
// Levels of nesting as the text has them: each block, statement or call with arguments inside
// another. The compiler recurses for each and stops only where its own stack would run out: a
// level takes up to 1 KB of stack (4.5 KB under the address sanitizer), so 500 levels stay
// within a quarter of an 8 MB stack, far deeper than any script nests.
constexpr int32_t kSourceNestingLimit = 500;
// The longest text that constant replacement may make of one statement.
constexpr size_t kSourceExpressionLimit = 65536;

// ---- Text routines of the preparation (whole texts, no length limit)

// One of the 12 operator characters "+-*/%^=!&|<>".
inline bool IsCalcChar(char C) {
  switch (C) {
    case '+': case '-': case '*': case '/': case '%': case '^': case '=': case '!': case '&': case '|': case '<':
    case '>': return true;
    default: return false;
  }
}
// An operator character outside single quotes.
bool HasCalcChar(const std::string& S);
// The source lines joined, each followed by CR LF.
std::string JoinSourceLines(const std::vector<std::string>& Lines);
// Removes "//" line comments (with the line break that ends them), "/* */", "(* *)" and "{ }"
// comments outside quoted text; a comment still open at the end stays.
std::string StripComments(const std::string& Text);
// Upper case outside quotes, blanks and line breaks dropped except next to keywords; a blank or
// line break before ELSE becomes the separator ";".
std::string SplitStatements(const std::string& Text);
// Position (from 1) of the Close that ends a nested block in Text, or -1: Open1 or Open2 (may be
// empty) raise Depth, Close lowers it; text between single quotes is passed over.
int32_t FindBlockEnd(std::string_view Text, const std::string& Close, const std::string& Open1,
                     const std::string& Open2, int32_t Depth);
int32_t FindBlockEnd(const std::string& Text, const std::string& Close, const std::string& Open1,
                     const std::string& Open2, int32_t Depth);
// Arguments of a call: 0 for an empty text, else 1 + the commas outside quotes and parentheses;
// GetArg gives the K-th (from 1).
int32_t ArgCount(const std::string& Args);
std::string GetArg(const std::string& Args, int32_t K);

// ---- The compiler

// The compile context of one compilation: its output, indentation, label counter, the four
// symbol tables and the stack of nested scanners.
class TSourceCompiler {
 public:
  explicit TSourceCompiler(TListing& Output);

  // Prepares and compiles Source into Output (cleared first). Clears ScriptErrorFlag first.
  void Compile(const std::vector<std::string>& Source);
  // Compiles an already prepared text (as SplitStatements leaves it) into Output.
  void CompilePrepared(const std::string& Text);

  // Symbol tables, 1-based in their lookups (entry i is element i - 1). Only the compiler
  // changes them.
  std::vector<TSPEnt> Procs;
  std::vector<TSVEnt> Vars;
  std::vector<TSRecord> Records;
  std::vector<TSConstEnt> Consts;

  // The first constant named exactly Name, -1 when none.
  int32_t FindConst(const std::string& Name) const;
  // The lowest index whose entry has the upper-cased Name, -1 when none.
  int32_t FindProc(const std::string& Name) const;
  int32_t FindVar(const std::string& Name) const;
  // FindVar, else H-015 and false.
  bool CheckVariable(const std::string& Name);
  // The family of a type name (0..3); a declared record type gives 0 and becomes the current
  // record index; anything else is H-012 and 0.
  uint8_t TypeFamily(const std::string& TypeName);
  int32_t CurrentRecordIndex() const;

 private:
  struct Scanner {
    std::string Text;  // the remaining text is Text from Pos on
    size_t Pos = 0;
    std::string Head;
    int32_t RecordIndex = 0;
  };

  TListing& Out;
  size_t Indent = 0;  // blanks before each line
  int32_t LabelCounter = 0;
  int32_t Depth = 0;
  int32_t RecordIndexNoScanner = 0;
  bool ConstantsReplaced = false;  // while the value of an assignment is compiled
  bool FieldsDeclared = false;  // a name with a "." (a record's field) went into Vars
  std::deque<Scanner> Scanners;  // nested scanners; the innermost is the last

  // Scanner text.
  Scanner& Top() { return Scanners.back(); }
  std::string_view Rest() const;
  bool RestEmpty() const;
  void Consume(size_t N);
  // The text up to the end word that closes the block at this level (Open and Other nest), taken
  // and consumed with its end word; false when there is none (the caller reports it). With Start
  // the block is Body from *Start on: a block longer than the text after it takes the scanner's
  // text, and the scanner a copy of what follows, so that nested blocks do not each copy the
  // blocks inside them.
  bool TakeBlock(std::string_view EndWord, std::string_view Open, std::string_view Other, std::string& Body,
                 size_t* Start = nullptr);
  void PutBack(const std::string& S);
  std::string TakeUpTo(char C, bool& Found);
  std::string TakeWord();

  // Emission.
  // One line: the indentation, then the parts.
  void EmitLine(std::string_view A);
  void EmitLine(std::string_view A, std::string_view B, std::string_view C = {}, std::string_view D = {});
  void IndentIn();
  void IndentOut();

  // Where each name first stands in a table, by hash (open addressing; 0 for an empty slot, else
  // the 1-based entry). Entries the table gained since the last look-up are indexed at the next
  // one; entries are taken out only from the end (a scope forgets what it declared), undone here
  // newest first, so the slots stay exactly those the remaining entries make.
  template <class Entry>
  class NameIndex {
   public:
    void Clear();
    // The lowest entry of Table named Name upper-cased, -1 when none.
    int32_t Find(const std::vector<Entry>& Table, const std::string& Name);
    // Table is about to be cut to its first Mark entries.
    void Forget(const std::vector<Entry>& Table, size_t Mark);

   private:
    static constexpr size_t kSearched = 8;  // tables up to this size are searched, not indexed
    void Add(const std::vector<Entry>& Table, int32_t E);
    std::vector<int32_t> slots_;
    size_t indexed_ = 0;
  };
  mutable NameIndex<TSPEnt> ProcIndex;
  mutable NameIndex<TSVEnt> VarIndex;
  // Procs or Vars cut to their first Mark entries.
  void ForgetProcs(size_t Mark);
  void ForgetVars(size_t Mark);

  // Tables with their bounds.
  bool AddProc(const TSPEnt& P);
  bool AddVar(const TSVEnt& V);
  bool AddRecord(const TSRecord& R);
  bool AddConst(const TSConstEnt& C);

  // Scanner and dispatch.
  void ScanStatements(std::string Text, size_t Start = 0);
  bool CompileStatement();
  void EmitResultPops(const std::string& Name);

  // Declarations.
  std::string TakeDeclaration();
  void CompileDefineProc();
  void CompileDefineVar();
  void CompileVar();
  void CompileType();
  void CompileConst();
  void CompileProcedure(const std::string& ResultType);
  void CompileFunction();
  void CompileResult();
  void CompileScriptHeader();

  // Expressions, assignments and calls.
  void ConvertArrayReads(std::string& E);
  bool SubstituteConstants(std::string& S);
  struct Call {
    std::string Name, Args, Temp;
  };
  bool ExtractCalls(std::string& E, std::vector<Call>& Calls);
  void EmitCalc(const std::string& E);
  void CompileExpression(std::string E);
  void PushExpression(std::string E);
  void CompileAssignment(const std::string& Target);
  void CompileAssignedValue(const std::string& Target, std::string E);
  void CompileCall(const std::string& Name, bool WithArguments);
  void PushVariable(bool Forward);
  void PopVariable();
  void CompileIncDec(bool Increment);
  void CompileArraySet(const std::string& Name);
  void CompileStackPop();

  // Blocks and control flow.
  std::string ReadStatementHead();
  void CompileStatementHead(const std::string& Head, bool ForLoop);
  void CompileBegin();
  void CompileAsm();
  void CompileIf(bool Positive, bool IsElse);
  void CompileFor();
  void CompileRepeat();
  void CompileWhile();
};

// The statement heads that end the single statement of IF, ELSE and FOR.
bool IsStatementKeyword(std::string_view Head);

// Compiles Source into Output (assembler text). Success is ScriptErrorFlag being false
// afterwards; an empty source, or one of comments and blanks only, leaves Output empty. After
// an error Output holds the lines written before it.
void CompileSource(const std::vector<std::string>& Source, TListing& Output);
void CompileSource(const std::vector<std::string>& Source, std::vector<std::string>& Output);

// Both stages: Source to assembler text (Assembler) and that text to an image (Code). False,
// with Code emptied, after any error.
bool CompileScript(const std::vector<std::string>& Source, TListing& Assembler, TScriptStream& Code);
bool CompileScript(const std::vector<std::string>& Source, std::vector<std::string>& Assembler, TScriptStream& Code);
