// The source compiler's statements: expressions (constants put in, calls taken out, CALC
// written), assignments, calls of procedures and host routines, INC and DEC, and the blocks and
// control flow (BEGIN, ASM, IF, IFNOT, FOR, REPEAT, WHILE).
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <utility>

#include "script/quotedtext.h"
#include "script/sdatabase.h"
#include "script/sourcetext.h"

using namespace source_text;

// ---- Expressions, assignments and calls

namespace {

// The bracket that closes the one opened at Open, outside quoted text; npos when none does.
size_t MatchingClose(const std::string& E, size_t open, char opening, char closing) {
  int32_t depth = 0;
  const char brackets[2] = {opening, closing};
  for (size_t j = open; (j = quoted_text::FindAnyOutside(E, std::string_view(brackets, 2), j)) != std::string::npos;
       ++j) {
    if (E[j] == opening) ++depth;
    else if (--depth == 0) return j;
  }
  return std::string::npos;
}

}  // namespace

void TSourceCompiler::ConvertArrayReads(std::string& E) {
  // Only a "[" outside texts reads an array: a plain search would turn showmess('A[5]') into a
  // call. No "[" is left before the one converted.
  for (size_t from = 0;;) {
    const size_t open = quoted_text::FindOutside(E, '[', from);
    if (open == std::string::npos) return;
    const size_t close = MatchingClose(E, open, '[', ']');
    if (close == std::string::npos) {
      Fail("H-014 : ERROR : End of array not found!");
      return;
    }
    E[open] = '(';
    E[close] = ')';
    E.insert(open, "$_");
    from = open;
  }
}

bool TSourceCompiler::SubstituteConstants(std::string& S) {
  // A plain search for a constant's name would also replace it inside a text ('MAX is ' would
  // read '99 is '): only names outside texts are replaced. A name that holds a quote is no name.
  const auto quotes = [](std::string_view T) { return std::count(T.begin(), T.end(), '\''); };
  for (const TSConstEnt& c : Consts) {
    if (c.Name.empty() || c.Name.find('\'') != std::string::npos) continue;
    // A value that holds its own name would be replaced without end: each occurrence is
    // replaced once, and the search goes on after the value put in.
    // Otherwise the search goes on where a new occurrence could start: no occurrence stood
    // before the one replaced, so a new one overlaps the value put in.
    const bool selfContaining = c.Value.find(c.Name) != std::string::npos;
    // An assignment replaces its constants before its expression is compiled, which replaces
    // them again: a value that holds its own name is put in by the first of these only.
    if (selfContaining && ConstantsReplaced) continue;
    // The search starts outside a text: an odd number of quotes in the value leaves the text
    // after it in one, which goes on to its closing quote.
    const bool opensText = quotes(c.Value) % 2 != 0;
    size_t from = 0;
    size_t replaced = 0;
    for (;;) {
      const size_t at = quoted_text::FindOutside(S, std::string_view(c.Name), from);
      if (at == std::string::npos) break;
      S.replace(at, c.Name.size(), c.Value);
      if (selfContaining) {
        from = at + c.Value.size();
        if (opensText) {
          const size_t close = S.find('\'', from);
          if (close == std::string::npos) break;
          from = close + 1;
        }
      } else {
        from = at >= c.Name.size() - 1 ? at - (c.Name.size() - 1) : 0;
        // A new occurrence holds no quote: it starts after the last one before the value.
        const size_t quote = std::string_view(S).substr(from, at - from).rfind('\'');
        if (quote != std::string_view::npos) from += quote + 1;
      }
      if (S.size() > kSourceExpressionLimit || ++replaced > kSourceExpressionLimit)
        return Fail("H-022 : ERROR : Constant replacement gets too long (" + Quoted(c.Name) + ")!");
    }
  }
  return true;
}

bool TSourceCompiler::ExtractCalls(std::string& E, std::vector<Call>& Calls) {
  // Most expressions have no parenthesis at all, and so no call.
  if (E.find('(') == std::string::npos) return false;
  for (size_t i = quoted_text::FindOutside(E, '('); i != std::string::npos; i = quoted_text::FindOutside(E, '(', i)) {
    if (i == 0 || !IsNameChar(E[i - 1])) {
      ++i;
      continue;
    }
    // The ")" that closes the call, or the end of the expression.
    const size_t close = MatchingClose(E, i, '(', ')');
    size_t start = i;
    while (start > 0 && !IsCalcChar(E[start - 1]) && E[start - 1] != '(') --start;
    if (static_cast<int32_t>(Calls.size()) >= kSourceCallsPerExpression) {
      Fail("H-019 : ERROR : Too many function calls in one expression (more than " +
           std::to_string(kSourceCallsPerExpression) + ")!");
      return true;
    }
    Call call;
    call.Name = E.substr(start, i - start);
    call.Args = close == std::string::npos ? E.substr(i + 1) : E.substr(i + 1, close - i - 1);
    call.Temp = "__" + call.Name + std::to_string(Calls.size() + 1);
    const size_t end = close == std::string::npos ? E.size() : close + 1;
    E.replace(start, end - start, call.Temp);
    i = start + call.Temp.size();
    Calls.push_back(std::move(call));
  }
  return !Calls.empty();
}

// A parenthesised part becomes a CALC instruction of its own whose result the rest reads by its
// number among the CALC results since the last BUFFC. That count is fixed when the text is
// assembled, but at run time a called procedure, a loop's jump back or a skipped block can leave
// other CALC results before it: such a CALC starts from a cleared count.
void TSourceCompiler::EmitCalc(const std::string& E) {
  if (quoted_text::FindOutside(E, '(') != std::string::npos) EmitLine("BUFFC");
  EmitLine("CALC ", E);
}

void TSourceCompiler::CompileExpression(std::string E) {
  ConvertArrayReads(E);
  if (ScriptErrorFlag) return;
  std::vector<Call> calls;
  if (ExtractCalls(E, calls)) {
    if (ScriptErrorFlag) return;
    EmitLine("BLOCK");
    IndentIn();
    const size_t varMark = Vars.size();
    std::vector<std::string> temps;
    for (const Call& c : calls) {
      const int32_t p = FindProc(c.Name);
      if (p < 0) {
        Fail("H-003 : ERROR : Unknown function " + Quoted(c.Name) + "!");
        return;
      }
      const std::string resultType = Procs[size_t(p - 1)].ResultType;
      if (resultType.empty()) {
        Fail("H-004 : ERROR : " + Quoted(c.Name) + " is no function, but only a normal procedure!");
        return;
      }
      EmitLine("SET ", c.Temp, " ", resultType);
      // Registered result types may be written in any case ("Integer").
      const uint8_t family = TypeFamily(Upper(resultType));
      if (ScriptErrorFlag) return;
      if (!AddVar(TSVEnt{Upper(c.Temp), family == 3 ? CurrentRecordIndex() : 0, family})) return;
      temps.push_back(c.Temp);
    }
    E.shrink_to_fit();  // the calls' arguments left it: calls nested in them keep no copies
    for (Call& c : calls) {
      PutBack(c.Args + ");");
      std::string().swap(c.Args);
      CompileCall(c.Name, true);
      if (ScriptErrorFlag) return;
      PutBack(c.Temp + ";");
      PopVariable();
      if (ScriptErrorFlag) return;
    }
    EmitCalc(E);
    EmitLine("UNSET ", Join(temps, ","));
    ForgetVars(varMark);
    IndentOut();
    EmitLine("ENDBLOCK");
  } else if (HasCalcChar(E)) {
    if (!SubstituteConstants(E)) return;
    EmitCalc(E);
  } else if (IsLiteralStart(E)) {
    EmitLine("PUSHVA ", E);
    EmitLine("POP");
  } else {
    EmitLine("MOVR ", E);
  }
}

void TSourceCompiler::PushExpression(std::string E) {
  ConvertArrayReads(E);
  if (ScriptErrorFlag) return;
  if (HasCalcChar(E)) {
    CompileExpression(std::move(E));
    if (ScriptErrorFlag) return;
    EmitLine("PUSH");
  } else if (IsLiteralStart(E)) {
    EmitLine("PUSHVA ", E);
  } else if (const size_t open = E.find('(', 1); open != std::string::npos) {
    // A call whose result stays on the stack. Its arguments go back into the text, and the
    // expression goes, so that calls nested in them keep no copies.
    const std::string name = E.substr(0, open);
    PutBack(E.substr(open + 1) + ";");
    std::string().swap(E);
    EmitLine("BLOCK");
    IndentIn();
    CompileCall(name, true);
    if (ScriptErrorFlag) return;
    IndentOut();
    EmitLine("ENDBLOCK");
  } else if (const int32_t k = FindConst(E); k > 0) {
    EmitLine("PUSHVA ", Consts[size_t(k - 1)].Value);
  } else if (!E.empty() && E[0] == '@') {
    const std::string name = E.substr(1);
    if (!CheckVariable(name)) return;
    EmitLine("PUSHPOINTER ", name);
  } else {
    if (!CheckVariable(E)) return;
    PutBack(E + ";");
    PushVariable(false);
  }
}

void TSourceCompiler::CompileAssignment(const std::string& Target) {
  std::string e;
  if (!TakeBlock(";", "", "", e)) {
    Fail("H-005 : ERROR : End of variable-declaration not found!");
    return;
  }
  if (!SubstituteConstants(e)) return;
  const bool outerReplaced = ConstantsReplaced;
  ConstantsReplaced = true;
  CompileAssignedValue(Target, std::move(e));
  ConstantsReplaced = outerReplaced;
}

void TSourceCompiler::CompileAssignedValue(const std::string& Target, std::string e) {
  ConvertArrayReads(e);
  if (ScriptErrorFlag) return;
  if (std::any_of(e.begin(), e.end(), IsCalcChar)) {
    CompileExpression(std::move(e));
    if (ScriptErrorFlag || !CheckVariable(Target)) return;
    EmitLine("MOVR +", Target);
  } else if (IsLiteralStart(e)) {
    if (!CheckVariable(Target)) return;
    EmitLine("MOV ", Target, " ", e);
  } else if (e.find('(', 1) == std::string::npos) {
    if (!CheckVariable(Target) || !CheckVariable(e)) return;
    const bool targetRecord = Vars[size_t(FindVar(Target) - 1)].Family == 3;
    const bool sourceRecord = Vars[size_t(FindVar(e) - 1)].Family == 3;
    if (targetRecord && sourceRecord) {
      // Field by field: pushed first to last, popped last to first.
      PutBack(e + ";");
      PushVariable(true);
      if (ScriptErrorFlag) return;
      PutBack(Target + ";");
      PopVariable();
    } else if (!targetRecord && !sourceRecord) {
      EmitLine("MOVD ", e, " ", Target);
    }
  } else {
    const size_t open = e.find('(');
    PutBack(e.substr(open + 1) + ";");
    EmitLine("BLOCK");
    IndentIn();
    CompileCall(e.substr(0, open), true);
    if (ScriptErrorFlag || !CheckVariable(Target)) return;
    PutBack(Target + ";");
    PopVariable();
    if (ScriptErrorFlag) return;
    IndentOut();
    EmitLine("ENDBLOCK");
  }
  if (ScriptErrorFlag) return;
  EmitLine("BUFFC");
}

void TSourceCompiler::CompileCall(const std::string& Name, bool WithArguments) {
  // A function declared by the script (the one the assembler calls: the last declared) leaves
  // its result in the accumulator (RESULT); the call pushes it, so that every caller takes it
  // from the stack like a host function's.
  const auto afterScriptCall = [this, &Name] {
    const std::string upper = Upper(Name);
    for (size_t i = Procs.size(); i >= 1; --i) {
      if (SameName(Procs[i - 1].Name, upper) && Procs[i - 1].ScriptDeclared) {
        if (Procs[i - 1].ResultCount > 0) EmitLine("PUSH");
        return;
      }
    }
  };
  if (!WithArguments) {
    if (FindProc(Name) < 0) {
      Fail("H-003 : ERROR : Unknown function " + Quoted(Name) + "!");
      return;
    }
    EmitLine("CALLINTEX ", Name);
    afterScriptCall();
    return;
  }
  // Its arguments may hold calls of their own.
  NestingGuard guard(Depth);
  if (!guard.Entered()) return;
  EmitLine("BLOCK");
  IndentIn();
  // The arguments run to the ")" that closes the call, which a ";" must follow.
  const std::string_view rest = Rest();
  size_t close = std::string_view::npos;
  int32_t depth = 1;
  bool quote = false;
  for (size_t j = 0; j < rest.size(); ++j) {
    if (rest[j] == '\'') quote = !quote;
    if (quote) continue;
    if (rest[j] == '(') ++depth;
    else if (rest[j] == ')' && --depth == 0) {
      close = j;
      break;
    }
  }
  if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ';') {
    Fail("H-016 : ERROR : Semicolon awaited");
    return;
  }
  std::vector<std::string> list;
  {
    // Gone before the arguments are compiled: calls nested in them keep no copies of the text.
    const std::string args(rest.substr(0, close));
    Consume(close + 2);
    const int32_t p = FindProc(Name);
    if (p < 0) {
      Fail("H-003 : ERROR : Unknown function " + Quoted(Name) + "!");
      return;
    }
    list = SplitArgs(args);
    if (static_cast<int32_t>(list.size()) != Procs[size_t(p - 1)].ParamCount) {
      Fail("H-011 : ERROR : Incorrect parameter count while calling function " + Quoted(Name + "(" + args + ")") +
           "!");
      return;
    }
  }
  // Last argument first: the callee takes its first argument first.
  for (size_t k = list.size(); k >= 1; --k) {
    PushExpression(std::move(list[k - 1]));
    if (ScriptErrorFlag) return;
  }
  EmitLine("BUFFC");
  EmitLine("CALLINTEX ", Name);
  afterScriptCall();
  IndentOut();
  EmitLine("ENDBLOCK");
}

void TSourceCompiler::PushVariable(bool Forward) {
  bool found = false;
  const std::string name = TakeUpTo(';', found);
  const std::string upper = Upper(name);
  if (FindVar(upper) < 0) {
    Fail("H-015 : ERROR : Unknown variable (" + Quoted(upper) + ")");
    return;
  }
  // Only a record has fields ("NAME.FIELD"); none is looked for before one was declared.
  if (!FieldsDeclared) {
    EmitLine("PUSHV ", name);
    return;
  }
  const std::string prefix = upper + ".";
  std::vector<size_t> fields;
  for (size_t i = 0; i < Vars.size(); ++i)
    if (Vars[i].Name.compare(0, prefix.size(), prefix) == 0) fields.push_back(i);
  if (fields.empty()) {
    EmitLine("PUSHV ", name);
    return;
  }
  const auto isField = [this, &prefix](size_t i) { return Vars[i].Name.compare(0, prefix.size(), prefix) == 0; };
  if (Forward) {
    for (size_t i = fields.front(); i < Vars.size() && isField(i); ++i) EmitLine("PUSHV ", Vars[i].Name);
  } else {
    for (size_t i = fields.back() + 1; i >= 1 && isField(i - 1); --i) EmitLine("PUSHV ", Vars[i - 1].Name);
  }
}

void TSourceCompiler::PopVariable() {
  bool found = false;
  const std::string name = TakeUpTo(';', found);
  const std::string upper = Upper(name);
  if (FindVar(upper) < 0) {
    Fail("H-015 : ERROR : Unknown variable (" + Quoted(upper) + ")");
    return;
  }
  if (!FieldsDeclared) {
    EmitLine("POPV ", name);
    return;
  }
  const std::string prefix = upper + ".";
  size_t last = Vars.size();
  for (size_t i = 0; i < Vars.size(); ++i)
    if (Vars[i].Name.compare(0, prefix.size(), prefix) == 0) last = i;
  if (last == Vars.size()) {
    EmitLine("POPV ", name);
    return;
  }
  for (size_t i = last + 1; i >= 1 && Vars[i - 1].Name.compare(0, prefix.size(), prefix) == 0; --i)
    EmitLine("POPV ", Vars[i - 1].Name);
}

void TSourceCompiler::CompileIncDec(bool Increment) {
  const std::string_view rest = Rest();
  const size_t end = rest.find(");");
  if (end == std::string_view::npos) {
    Fail(std::string("H-017 : ERROR : Unparseable: ") + (Increment ? "INC(" : "DEC(") + std::string(rest));
    return;
  }
  const std::string operand(rest.substr(0, end));
  Consume(end + 2);
  EmitLine((Increment ? "INC " : "DEC "), operand);
}

void TSourceCompiler::CompileStackPop() { PopVariable(); }

void TSourceCompiler::CompileArraySet(const std::string& Name) {
  std::string statement;
  if (!TakeBlock(";", "", "", statement)) {
    Fail("H-013 : ERROR : End of array-set not found!");
    return;
  }
  const size_t assign = quoted_text::FindOutside(statement, std::string_view(":="));
  if (assign == std::string::npos) {
    Fail("H-021 : ERROR : \":=\" awaited in array-set!");
    return;
  }
  std::string index = statement.substr(0, assign);
  if (!index.empty() && index.back() == ']') index.pop_back();
  PutBack(index + "," + statement.substr(assign + 2) + ");");
  CompileCall(Name + "$__", true);
}

// ---- Blocks and control flow

std::string TSourceCompiler::ReadStatementHead() {
  // Read a character at a time; only a quote or a character that can end the head or a
  // statement keyword (each ends in a blank, "(" or ">") changes anything.
  static constexpr std::array<bool, 256> kEnds = [] {
    std::array<bool, 256> t{};
    for (const char c : std::string_view("' ;(>")) t[static_cast<uint8_t>(c)] = true;
    return t;
  }();
  const std::string_view rest = Rest();
  bool quote = false;
  size_t n = 0;
  while (n < rest.size()) {
    const char c = rest[n++];
    if (!kEnds[static_cast<uint8_t>(c)]) continue;
    if (c == '\'') quote = !quote;
    if (!quote && (c == ';' || c == '(' || c == ' ')) break;
    if (IsStatementKeyword(rest.substr(0, n))) break;
  }
  std::string head(rest.substr(0, n));
  Consume(n);
  return head;
}

void TSourceCompiler::CompileStatementHead(const std::string& Head, bool ForLoop) {
  if (IsStatementKeyword(Head)) {
    Top().Head = Head;
    // CASE and WITH are statement heads without a compiler.
    if (!CompileStatement()) {
      Top().Head.clear();
      Fail("H-017 : ERROR : Unparseable: " + Head);
    }
    return;
  }
  const size_t assign = Head.find(":=");
  const size_t paren = Head.find('(');
  if (assign != std::string::npos && (paren == std::string::npos || paren > assign)) {
    PutBack(Head.substr(Head.find('=') + 1));
    CompileAssignment(Head.substr(0, Head.find(':')));
    return;
  }
  if (paren != std::string::npos) {
    const std::string name = Head.substr(0, Head.size() - 1);
    CompileCall(name, true);
    EmitResultPops(name);
    return;
  }
  std::string name = Head.empty() ? std::string() : Head.substr(0, Head.size() - 1);
  if (ForLoop && name.size() > 2) {
    const bool inc = name.compare(name.size() - 2, 2, "++") == 0;
    const bool dec = name.compare(name.size() - 2, 2, "--") == 0;
    if (inc || dec) {
      name.erase(name.size() - 2);
      const size_t first = name.find_first_not_of(' ');
      name.erase(0, first == std::string::npos ? name.size() : first);
      EmitLine((inc ? "INC " : "DEC "), name);
      return;
    }
  }
  CompileCall(name, false);
  EmitResultPops(name);
}

bool TSourceCompiler::TakeBlock(std::string_view EndWord, std::string_view Open, std::string_view Other,
                                std::string& Body, size_t* Start) {
  const int32_t end = BlockEnd(Rest(), EndWord, Open, Other, 1);
  if (end < 0) return false;
  Scanner& s = Top();
  const size_t from = s.Pos, to = from + size_t(end - 1), after = to + EndWord.size();
  if (Start != nullptr && s.Text.size() - after < to - from) {
    std::string follows = s.Text.substr(after);
    Body = std::move(s.Text);
    Body.resize(to);
    *Start = from;
    s.Text = std::move(follows);
    s.Pos = 0;
    return true;
  }
  Body.assign(s.Text, from, to - from);
  if (Start != nullptr) *Start = 0;
  s.Pos = after;
  return true;
}

void TSourceCompiler::CompileBegin() {
  EmitLine("BLOCK");
  IndentIn();
  std::string body;
  size_t start = 0;
  if (!TakeBlock("END;", "BEGIN", "ASM", body, &start)) {
    Fail("H-004 : ERROR : \"End;\" couldn't be found!");
    return;
  }
  ScanStatements(std::move(body), start);
  if (ScriptErrorFlag) return;
  IndentOut();
  EmitLine("ENDBLOCK");
}

void TSourceCompiler::CompileAsm() {
  std::string block;
  if (!TakeBlock("END;", "ASM", "BEGIN", block)) {
    Fail("H-007 : ERROR : End of assembler-part couldn't be found!");
    return;
  }
  // Each line is a quoted text followed by ";".
  const std::vector<std::string> pieces = SplitOutsideQuotes(block, ';');
  for (size_t i = 0; i + 1 < pieces.size(); ++i)
    EmitLine(pieces[i].size() >= 2 ? pieces[i].substr(1, pieces[i].size() - 2) : std::string());
}

void TSourceCompiler::CompileIf(bool Positive, bool IsElse) {
  // Each ELSE that follows takes the condition back with the sense turned; a loop, so that a
  // long chain of them needs no stack.
  for (;; Positive = !Positive, IsElse = true) {
    std::string condition;
    if (!IsElse) {
      condition = TakeWord();
      TakeWord();  // THEN
    }
    const std::string head = ReadStatementHead();
    EmitLine("BLOCK");
    IndentIn();
    size_t pushLine = std::string::npos;
    if (!IsElse) {
      CompileExpression(std::move(condition));
      if (ScriptErrorFlag) return;
      pushLine = Out.size();
      EmitLine("PUSH");  // kept for an ELSE part, which takes the condition back
    } else {
      EmitLine("POP");
    }
    EmitLine("BUFFC");
    EmitLine(Positive ? "IF" : "IFNT");
    EmitLine("BLOCK");
    IndentIn();
    CompileStatementHead(head, false);
    if (ScriptErrorFlag) return;
    IndentOut();
    EmitLine("ENDBLOCK");
    IndentOut();
    EmitLine("ENDBLOCK");
    if (!StartsWith(Rest(), "ELSE ")) {
      if (pushLine != std::string::npos) Out.erase(pushLine);
      return;
    }
    Consume(5);
  }
}

void TSourceCompiler::CompileFor() {
  const std::string first = TakeWord();
  const std::string direction = Upper(TakeWord());
  const std::string endValue = TakeWord();
  TakeWord();  // DO
  const size_t colon = first.find(':');
  const size_t eq = first.find('=');
  const std::string var = colon == std::string::npos ? first : first.substr(0, colon);
  const std::string start = eq == std::string::npos ? std::string() : first.substr(eq + 1);
  bool up;
  if (direction == "TO" || direction == "UP") {
    up = true;
  } else if (direction == "DOWNTO" || direction == "DOWN") {
    up = false;
  } else {
    Fail("H-002 : ERROR : TO/DOWNTO/UP/DOWN awaited, but " + Quoted(direction) + " found!");
    return;
  }
  const std::string head = ReadStatementHead();
  EmitLine("BLOCK");
  IndentIn();
  PushExpression(start);
  if (ScriptErrorFlag || !CheckVariable(var)) return;
  EmitLine("POPV ", var);
  PushExpression(endValue);
  if (ScriptErrorFlag) return;
  EmitLine("SET __E__ INTEGER");
  EmitLine("POPV __E__");
  EmitLine("CALC ", var, (up ? "<=__E__" : ">=__E__"));
  EmitLine("IF");
  EmitLine("BLOCK");
  IndentIn();
  const std::string label = "__$" + std::to_string(++LabelCounter) + "__";
  EmitLine("LABEL ", label);
  CompileStatementHead(head, true);
  if (ScriptErrorFlag) return;
  if (up) {
    EmitLine("INC ", var);
    EmitLine("SME ", var, " __E__");
  } else {
    EmitLine("DEC ", var);
    EmitLine("CALC ", var, ">=__E__");
    EmitLine("BUFFC");
  }
  EmitLine("IF");
  EmitLine("JUMP ", label);
  IndentOut();
  EmitLine("ENDBLOCK");
  EmitLine("UNSET __E__");
  IndentOut();
  EmitLine("ENDBLOCK");
}

void TSourceCompiler::CompileRepeat() {
  std::string body;
  size_t start = 0;
  if (!TakeBlock("UNTIL", "REPEAT", "", body, &start)) {
    Fail("H-009 : ERROR : End of repeat-loop couldn't be found!");
    return;
  }
  bool found = false;
  const std::string condition = TakeUpTo(';', found);
  EmitLine("BLOCK");
  IndentIn();
  const std::string label = "__$" + std::to_string(++LabelCounter) + "__";
  EmitLine("LABEL ", label);
  ScanStatements(std::move(body), start);
  if (ScriptErrorFlag) return;
  CompileExpression(condition);
  if (ScriptErrorFlag) return;
  EmitLine("BUFFC");
  EmitLine("IFNT");
  EmitLine("JUMP ", label);
  IndentOut();
  EmitLine("ENDBLOCK");
}

void TSourceCompiler::CompileWhile() {
  const std::string condition = TakeWord();
  TakeWord();  // DO
  // The body is always a block.
  if (!StartsWith(Rest(), "BEGIN ")) {
    Fail("H-010 : ERROR : End of while-loop couldn't be found!");
    return;
  }
  Consume(6);
  std::string body;
  size_t start = 0;
  if (!TakeBlock("END;", "BEGIN", "ASM", body, &start)) {
    Fail("H-010 : ERROR : End of while-loop couldn't be found!");
    return;
  }
  EmitLine("BLOCK");
  IndentIn();
  const std::string label = "__$" + std::to_string(++LabelCounter) + "__";
  EmitLine("LABEL ", label);
  CompileExpression(condition);
  if (ScriptErrorFlag) return;
  EmitLine("PUSH");
  EmitLine("BUFFC");
  EmitLine("IF");
  EmitLine("BLOCK");
  IndentIn();
  ScanStatements(std::move(body), start);
  if (ScriptErrorFlag) return;
  IndentOut();
  EmitLine("ENDBLOCK");
  EmitLine("POP");
  EmitLine("IF");
  EmitLine("JUMP ", label);
  IndentOut();
  EmitLine("ENDBLOCK");
}
