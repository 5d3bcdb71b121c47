// The source compiler: the compile context with its symbol tables, the scanner that walks the
// prepared text statement by statement and hands each to its compiler, and the declarations
// (VAR, TYPE, CONST, PROCEDURE, FUNCTION, DEFINEPROC, DEFINEVAR). Expressions, calls and
// control flow are in sourcestatements.cpp; preparing the text in sourcetext.cpp.
#include "script/sourcecompiler.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>
#include <utility>

#include "script/sdatabase.h"
#include "script/sourcetext.h"

using namespace source_text;

// ---- The compile context

TSourceCompiler::TSourceCompiler(TListing& Output) : Out(Output) {}

void TSourceCompiler::Compile(const std::vector<std::string>& Source) {
  ScriptErrorFlag = false;
  Out.clear();
  std::string text = JoinSourceLines(Source);
  if (text.empty()) return;
  text = StripComments(text);
  if (text.empty()) return;
  text = SplitStatements(text);
  if (text.empty()) return;
  CompilePrepared(text);
}

void TSourceCompiler::CompilePrepared(const std::string& Text) {
  ScriptErrorFlag = false;
  Out.clear();
  Indent = 0;
  LabelCounter = 0;
  Depth = 0;
  ConstantsReplaced = false;
  Procs.clear();
  ProcIndex.Clear();
  Vars.clear();
  VarIndex.Clear();
  FieldsDeclared = false;
  Records.clear();
  Consts.clear();
  Scanners.clear();
  if (Text.empty()) return;
  // The listing has about a line for every two characters of the prepared text, and about ten
  // characters for every one.
  Out.reserve(std::min<size_t>(Text.size() / 2, size_t(1) << 16), std::min<size_t>(Text.size() * 10, size_t(1) << 22));
  ScanStatements(Text);
  if (!ScriptErrorFlag) {
    Out.push_back("BUFFC");
    Out.push_back("QUIT");
  }
}

// ---- Tables

int32_t TSourceCompiler::FindConst(const std::string& Name) const {
  for (size_t i = 0; i < Consts.size(); ++i)
    if (Consts[i].Name == Name) return static_cast<int32_t>(i) + 1;
  return -1;
}

namespace {
// Names are hashed and compared as upper case: the tables hold them so, and a name looked up
// is upper-cased on the way instead of copied first.
// Clearing bit 5 makes a lower-case letter its upper-case one (and changes other characters
// alike in every spelling), so that a name hashes as its upper-cased self.
uint32_t NameHash(std::string_view S) {
  uint32_t h = static_cast<uint32_t>(S.size());
  for (const char c : S) h = h * 31 + (static_cast<uint8_t>(c) & 0xDF);
  return h ^ (h >> 7);
}
// Entry (upper case) is Name upper-cased; the last characters compared first, as names in the
// tables often differ only there.
inline bool SameUpperName(const std::string& Entry, std::string_view Name) {
  if (Entry.size() != Name.size() || (!Name.empty() && Entry.back() != UpperChar(Name.back()))) return false;
  for (size_t i = 0; i < Name.size(); ++i)
    if (Entry[i] != UpperChar(Name[i])) return false;
  return true;
}
}  // namespace

template <class Entry>
void TSourceCompiler::NameIndex<Entry>::Clear() {
  slots_.clear();
  indexed_ = 0;
}

template <class Entry>
void TSourceCompiler::NameIndex<Entry>::Add(const std::vector<Entry>& Table, int32_t E) {
  if (slots_.size() < 2 * static_cast<size_t>(E)) {
    // More room (a power of two, at least twice the entries), every entry indexed again.
    slots_.assign(std::bit_ceil(std::max<size_t>(64, 4 * static_cast<size_t>(E))), 0);
    for (int32_t e = 1; e < E; ++e) Add(Table, e);
  }
  const std::string& name = Table[size_t(E - 1)].Name;
  const size_t mask = slots_.size() - 1;
  for (size_t k = NameHash(name) & mask;; k = (k + 1) & mask) {
    int32_t& slot = slots_[k];
    if (slot == 0) {
      slot = E;
      return;
    }
    if (SameName(Table[size_t(slot - 1)].Name, name)) return;  // the first entry of the name stays
  }
}

template <class Entry>
void TSourceCompiler::NameIndex<Entry>::Forget(const std::vector<Entry>& Table, size_t Mark) {
  if (indexed_ > Table.size()) {  // cut without being told: made again at the next look-up
    indexed_ = Table.size() + 1;
    return;
  }
  // The newest entry first: clearing the slot it took undoes its indexing exactly, as no entry
  // indexed after it is left to have probed past that slot.
  for (; indexed_ > Mark; --indexed_) {
    const std::string& name = Table[indexed_ - 1].Name;
    const size_t mask = slots_.size() - 1;
    for (size_t k = NameHash(name) & mask;; k = (k + 1) & mask) {
      int32_t& slot = slots_[k];
      if (slot == static_cast<int32_t>(indexed_)) slot = 0;
      if (slot == 0 || SameName(Table[size_t(slot - 1)].Name, name)) break;
    }
  }
}

template <class Entry>
int32_t TSourceCompiler::NameIndex<Entry>::Find(const std::vector<Entry>& Table, const std::string& Name) {
  if (Table.size() <= kSearched) {
    // A few entries are compared faster than the name is hashed: the index waits until more.
    // Names in the prepared text are upper case already; only one with a lower-case letter is
    // copied to be upper-cased.
    if (std::any_of(Name.begin(), Name.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
      return Find(Table, Upper(Name));
    for (size_t i = 0; i < Table.size(); ++i)
      if (SameName(Table[i].Name, Name)) return static_cast<int32_t>(i) + 1;
    return -1;
  }
  if (indexed_ > Table.size()) {
    std::fill(slots_.begin(), slots_.end(), 0);
    indexed_ = 0;
  }
  while (indexed_ < Table.size()) Add(Table, static_cast<int32_t>(++indexed_));
  if (slots_.empty()) return -1;
  const size_t mask = slots_.size() - 1;
  for (size_t k = NameHash(Name) & mask;; k = (k + 1) & mask) {
    const int32_t slot = slots_[k];
    if (slot == 0) return -1;
    if (SameUpperName(Table[size_t(slot - 1)].Name, Name)) return slot;
  }
}

void TSourceCompiler::ForgetProcs(size_t Mark) {
  if (Mark >= Procs.size()) return;
  ProcIndex.Forget(Procs, Mark);
  Procs.resize(Mark);
}

void TSourceCompiler::ForgetVars(size_t Mark) {
  if (Mark >= Vars.size()) return;
  VarIndex.Forget(Vars, Mark);
  Vars.resize(Mark);
}

int32_t TSourceCompiler::FindProc(const std::string& Name) const {
  return ProcIndex.Find(Procs, Name);
}

int32_t TSourceCompiler::FindVar(const std::string& Name) const {
  return VarIndex.Find(Vars, Name);
}

bool TSourceCompiler::CheckVariable(const std::string& Name) {
  if (FindVar(Name) > 0) return true;
  return Fail("H-015 : ERROR : Unknown variable (" + Quoted(Upper(Name)) + ")");
}

uint8_t TSourceCompiler::TypeFamily(const std::string& TypeName) {
  const int32_t family = FindTypeFamily(TypeName);
  if (family >= 0) return static_cast<uint8_t>(family);
  for (size_t i = Records.size(); i >= 1; --i) {
    if (Records[i - 1].Name == TypeName) {
      const int32_t index = static_cast<int32_t>(i);
      if (Scanners.empty()) RecordIndexNoScanner = index;
      else Top().RecordIndex = index;
      return 0;
    }
  }
  Fail("H-012 : ERROR : Unknown class-type (" + Quoted(TypeName) + ")");
  return 0;
}

int32_t TSourceCompiler::CurrentRecordIndex() const {
  return Scanners.empty() ? RecordIndexNoScanner : Scanners.back().RecordIndex;
}

namespace {
bool TableFull(const char* What, int32_t Capacity) {
  return Fail(std::string("H-018 : ERROR : Too many ") + What + " (more than " + std::to_string(Capacity) + ")!");
}
}  // namespace

bool TSourceCompiler::AddProc(const TSPEnt& P) {
  if (static_cast<int32_t>(Procs.size()) >= kSourceProcCapacity) return TableFull("procedures", kSourceProcCapacity);
  Procs.push_back(P);
  return true;
}

bool TSourceCompiler::AddVar(const TSVEnt& V) {
  if (static_cast<int32_t>(Vars.size()) >= kSourceVarCapacity) return TableFull("variables", kSourceVarCapacity);
  Vars.push_back(V);
  if (V.Name.find('.') != std::string::npos) FieldsDeclared = true;
  return true;
}

bool TSourceCompiler::AddRecord(const TSRecord& R) {
  if (static_cast<int32_t>(Records.size()) >= kSourceRecordCapacity) return TableFull("types", kSourceRecordCapacity);
  Records.push_back(R);
  return true;
}

bool TSourceCompiler::AddConst(const TSConstEnt& C) {
  if (static_cast<int32_t>(Consts.size()) >= kSourceConstCapacity) return TableFull("constants", kSourceConstCapacity);
  // Before the last entry with a shorter name, so that longer names are replaced first.
  for (size_t i = Consts.size(); i >= 1; --i) {
    if (Consts[i - 1].Name.size() < C.Name.size()) {
      Consts.insert(Consts.begin() + static_cast<std::ptrdiff_t>(i - 1), C);
      return true;
    }
  }
  Consts.push_back(C);
  return true;
}

// ---- Scanner text

std::string_view TSourceCompiler::Rest() const {
  const Scanner& s = Scanners.back();
  return std::string_view(s.Text).substr(std::min(s.Pos, s.Text.size()));
}

bool TSourceCompiler::RestEmpty() const { return Scanners.back().Pos >= Scanners.back().Text.size(); }

void TSourceCompiler::Consume(size_t N) {
  Scanner& s = Top();
  s.Pos = std::min(s.Text.size(), s.Pos + N);
}

void TSourceCompiler::PutBack(const std::string& S) {
  Scanner& s = Top();
  if (S.size() <= s.Pos) {
    s.Pos -= S.size();
    s.Text.replace(s.Pos, S.size(), S);
  } else {
    s.Text = S + s.Text.substr(s.Pos);
    s.Pos = 0;
  }
}

std::string TSourceCompiler::TakeUpTo(char C, bool& Found) {
  const std::string_view rest = Rest();
  const size_t at = rest.find(C);
  Found = at != std::string_view::npos;
  std::string piece(Found ? rest.substr(0, at) : rest);
  Consume(Found ? at + 1 : rest.size());
  return piece;
}

std::string TSourceCompiler::TakeWord() {
  bool found = false;
  return TakeUpTo(' ', found);
}

// ---- Emission

namespace {
// Copies Part to To and gives the place after it; a short part without a call of the library's
// copy.
inline char* Put(char* To, std::string_view Part) {
  const char* const from = Part.data();
  const size_t n = Part.size();
  if (n >= 8) {
    if (n > 16) std::memcpy(To, from, n);
    else {  // the first eight and the last eight, which may overlap
      std::memcpy(To, from, 8);
      std::memcpy(To + n - 8, from + n - 8, 8);
    }
  } else if (n >= 4) {
    std::memcpy(To, from, 4);
    std::memcpy(To + n - 4, from + n - 4, 4);
  } else if (n != 0) {
    To[0] = from[0];
    To[n / 2] = from[n / 2];
    To[n - 1] = from[n - 1];
  }
  return To + n;
}

// A new line of Size characters whose first Indent are blanks; the place after them.
inline char* StartLine(TListing& Out, size_t Indent, size_t Size) {
  char* const p = Out.AppendLine(Size);
  // Sixteen blanks, then eight at a time, running on into the room past the line, which the
  // parts or the next line write over.
  static_assert(TListing::kSlack >= 16);
  constexpr uint64_t kBlanks = 0x2020202020202020ull;
  std::memcpy(p, &kBlanks, 8);
  std::memcpy(p + 8, &kBlanks, 8);
  for (size_t i = 16; i < Indent; i += 8) std::memcpy(p + i, &kBlanks, 8);
  return p + Indent;
}
}  // namespace

// Most lines are one word: written without the other parts.
void TSourceCompiler::EmitLine(std::string_view A) { Put(StartLine(Out, Indent, Indent + A.size()), A); }

void TSourceCompiler::EmitLine(std::string_view A, std::string_view B, std::string_view C, std::string_view D) {
  char* p = StartLine(Out, Indent, Indent + A.size() + B.size() + C.size() + D.size());
  p = Put(Put(p, A), B);
  if (C.empty() && D.empty()) return;
  Put(Put(p, C), D);
}
void TSourceCompiler::IndentIn() { Indent += 3; }
void TSourceCompiler::IndentOut() { Indent -= std::min<size_t>(3, Indent); }

// ---- Scanner and dispatch

void TSourceCompiler::ScanStatements(std::string Text, size_t Start) {
  Scanners.push_back(Scanner{std::move(Text), Start, std::string(), 0});
  // The characters that can end a keyword (" ", "(" and ">") or mark a statement in the head.
  static constexpr std::array<bool, 256> kHeadEnds = [] {
    std::array<bool, 256> t{};
    for (const char c : std::string_view(" (>;[=")) t[static_cast<uint8_t>(c)] = true;
    return t;
  }();
  while (!RestEmpty() && !ScriptErrorFlag) {
    {
      // The head grows by a character at a time, and nothing below happens for one that can
      // neither end a keyword nor mark a statement: such characters join it together, up to and
      // with the next one that can.
      Scanner& s = Top();
      size_t to = s.Pos;
      while (to < s.Text.size() && !kHeadEnds[static_cast<uint8_t>(s.Text[to])]) ++to;
      if (to < s.Text.size()) ++to;
      s.Head.append(s.Text, s.Pos, to - s.Pos);
      s.Pos = to;
    }
    if (CompileStatement()) continue;
    {
      // Nothing below applies before the head holds one of the marks ";", "(", "[", ":=" or
      // "-->". Every branch below empties the head, so a head only comes to hold a mark with the
      // character just added.
      const char added = Top().Head.back();
      if (added != ';' && added != '(' && added != '[' && added != '=' && added != '>') continue;
    }
    std::string head = Top().Head;
    if (const size_t arrow = head.find("-->"); arrow != std::string::npos) {
      // "X-->;" pushes X.
      Consume(1);
      head.erase(arrow, 3);
      Top().Head.clear();
      PutBack(head + ";");
      PushVariable(false);
    } else if (const size_t assign = head.find(":="); assign != std::string::npos) {
      head.erase(assign, 2);
      Top().Head.clear();
      CompileAssignment(head);
    } else if (const size_t semi = head.find(';'); semi != std::string::npos) {
      head.erase(semi, 1);
      Top().Head.clear();
      const bool inc = head.size() > 2 && head.find("++") == head.size() - 2;
      const bool dec = head.size() > 2 && head.find("--") == head.size() - 2;
      if (inc || dec) {
        head.erase(head.size() - 2);
        head.erase(0, head.find_first_not_of(' ') == std::string::npos ? head.size() : head.find_first_not_of(' '));
        EmitLine((inc ? "INC " : "DEC "), head);
      } else {
        CompileCall(head, false);
        EmitResultPops(head);
      }
    } else if (const size_t paren = head.find('('); paren != std::string::npos) {
      head.erase(paren, 1);
      Top().Head.clear();
      CompileCall(head, true);
      EmitResultPops(head);
    } else if (const size_t bracket = head.find('['); bracket != std::string::npos) {
      head.erase(bracket, 1);
      Top().Head.clear();
      CompileArraySet(head);
    }
  }
  const std::string left = Top().Head;
  Scanners.pop_back();
  if (!left.empty() && !ScriptErrorFlag) Fail("H-017 : ERROR : Unparseable: " + left);
}

bool TSourceCompiler::CompileStatement() {
  const std::string& head = Top().Head;
  if (head.size() > 11 || !MayEndKeyword(head)) return false;
  int32_t keyword = -1;
  for (int32_t i = kKeywordCount - 1; i >= 0 && keyword < 0; --i)
    if (SameText(head, kKeywords[i])) keyword = i;
  if (keyword < 0) return false;
  {
    NestingGuard guard(Depth);
    if (guard.Entered()) {
      switch (keyword) {
        case kKwIfNot: CompileIf(false, false); break;
        case kKwScript: CompileScriptHeader(); break;
        case kKwVar: CompileVar(); break;
        case kKwBegin: CompileBegin(); break;
        case kKwIf: CompileIf(true, false); break;
        case kKwFor: CompileFor(); break;
        case kKwWhile: CompileWhile(); break;
        case kKwRepeat: CompileRepeat(); break;
        case kKwDefineProc: CompileDefineProc(); break;
        case kKwDefineVar: CompileDefineVar(); break;
        case kKwAsm: CompileAsm(); break;
        case kKwProcedure: CompileProcedure(std::string()); break;
        case kKwFunction: CompileFunction(); break;
        case kKwResult: CompileResult(); break;
        case kKwInc: CompileIncDec(true); break;
        case kKwDec: CompileIncDec(false); break;
        case kKwType: CompileType(); break;
        case kKwStackPop: CompileStackPop(); break;
        case kKwConst: CompileConst(); break;
        default: break;
      }
    }
  }
  Top().Head.clear();
  return true;
}

void TSourceCompiler::EmitResultPops(const std::string& Name) {
  if (ScriptErrorFlag) return;
  const int32_t i = FindProc(Name);
  if (i < 0) return;
  for (int32_t k = 0; k < Procs[size_t(i - 1)].ResultCount; ++k) EmitLine("POP");
}

void TSourceCompiler::CompileScriptHeader() {
  const size_t at = Rest().find(';');
  if (at != std::string_view::npos) Consume(at + 1);
}

// ---- Declarations

std::string TSourceCompiler::TakeDeclaration() {
  bool found = false;
  return TakeUpTo(';', found);
}

void TSourceCompiler::CompileDefineProc() {
  const std::string list = TakeDeclaration();
  // The whole list, however long: a list cut at 255 characters would link a cut name.
  for (const std::string& name : SplitOutsideQuotes(list, ',')) {
    EmitLine("@", name);
    const std::string upper = Upper(name);
    bool linked = false;
    for (int32_t i = 0; i < ExtProcCount(); ++i) {
      const TSExtProcedure* e = ExtProc(i);
      if (e->Name != upper) continue;
      linked = true;
      if (!AddProc(TSPEnt{upper, e->ParamCount, e->ResultType, e->IsFunction, false})) return;
    }
    if (!linked) {
      Fail("H-001 : ERROR : External procedure not linked! (" + Quoted(name) + ")");
      return;
    }
  }
}

void TSourceCompiler::CompileDefineVar() {
  const std::string list = TakeDeclaration();
  for (const std::string& name : SplitOutsideQuotes(list, ',')) {
    EmitLine("^", name);
    const std::string upper = Upper(name);
    bool linked = false;
    for (int32_t i = 0; i < ExtVarCount(); ++i) {
      const TQzVariantP* v = ExtVar(i);
      if (v->Name != upper) continue;
      linked = true;
      if (!AddVar(TSVEnt{upper, -1, v->Kind})) return;
    }
    if (!linked) {
      Fail("H-001 : ERROR : External variable not linked! (" + Quoted(name) + ")");
      return;
    }
  }
}

namespace {
// True when the mark stands in the text and no blank comes before it.
bool MarkBeforeBlank(std::string_view text, char mark) {
  const size_t m = text.find(mark);
  const size_t b = text.find(' ');
  return m != std::string_view::npos && (b == std::string_view::npos || b > m);
}
}  // namespace

void TSourceCompiler::CompileVar() {
  for (;;) {
    const std::string decl = TakeDeclaration();
    const size_t colon = decl.find(':');
    const std::string names = colon == std::string::npos ? decl : decl.substr(0, colon);
    const std::string type = colon == std::string::npos ? std::string() : decl.substr(colon + 1);
    const std::vector<std::string> declared = SplitOutsideQuotes(names, ',');
    const int32_t family = FindTypeFamily(type);
    if (family >= 0) {
      for (const std::string& n : declared)
        if (!AddVar(TSVEnt{Upper(n), -1, static_cast<uint8_t>(family)})) return;
      EmitLine("SET ", names, " ", type);
    } else {
      bool recordMatched = false;
      int32_t aliasFamily = -1;
      for (size_t r = 0; r < Records.size(); ++r) {
        if (Records[r].Name != type) continue;
        const std::string fields = Records[r].Fields;
        if (fields.empty() || fields[0] != '(') {
          const int32_t f = FindTypeFamily(fields);
          if (f >= 0) aliasFamily = f;
          continue;
        }
        recordMatched = true;
        const std::vector<std::string> items =
            SplitOutsideQuotes(fields.size() >= 2 ? fields.substr(1, fields.size() - 2) : std::string(), ',');
        for (const std::string& v : declared) {
          std::string group;
          for (const std::string& item : items) {
            group = group.empty() ? item : group + "," + item;
            const size_t gc = group.find(':');
            if (gc == std::string::npos) continue;
            const std::string fieldType = group.substr(gc + 1);
            const int32_t ff = FindTypeFamily(fieldType);
            if (ff < 0) {
              Fail("H-012 : ERROR : Unknown class-type (" + Quoted(fieldType) + ")");
              return;
            }
            std::vector<std::string> fieldNames;
            for (const std::string& f : SplitOutsideQuotes(group.substr(0, gc), ',')) {
              fieldNames.push_back(v + "." + f);
              if (!AddVar(TSVEnt{Upper(v + "." + f), -1, static_cast<uint8_t>(ff)})) return;
            }
            EmitLine("SET ", Join(fieldNames, ","), " ", fieldType);
            group.clear();
          }
          if (!AddVar(TSVEnt{Upper(v), static_cast<int32_t>(r) + 1, 3})) return;
        }
        EmitLine("SET ", names, " RECORD");
      }
      if (!recordMatched) {
        if (aliasFamily < 0) {
          Fail("H-012 : ERROR : Unknown class-type (" + Quoted(type) + ")");
          return;
        }
        for (const std::string& n : declared)
          if (!AddVar(TSVEnt{Upper(n), -1, static_cast<uint8_t>(aliasFamily)})) return;
        EmitLine("SET ", names, " ", type);
      }
    }
    if (ScriptErrorFlag) return;
    // Another declaration follows when a ":" comes before the next blank.
    if (!MarkBeforeBlank(Rest(), ':')) return;
  }
}

void TSourceCompiler::CompileType() {
  for (;;) {
    const std::string decl = TakeDeclaration();
    const size_t eq = decl.find('=');
    const std::string name = eq == std::string::npos ? decl : decl.substr(0, eq);
    const std::string def = eq == std::string::npos ? std::string() : decl.substr(eq + 1);
    if (def.find("RECORD(") != std::string::npos) {
      const std::string list = def.size() >= 8 ? def.substr(7, def.size() - 8) : std::string();
      if (!AddRecord(TSRecord{name, "(" + list + ")"})) return;
    } else if (!AddRecord(TSRecord{name, def})) {
      return;
    }
    if (!MarkBeforeBlank(Rest(), '=')) return;
  }
}

void TSourceCompiler::CompileConst() {
  for (;;) {
    const std::string decl = TakeDeclaration();
    const size_t colon = decl.find(':');
    const size_t eq = decl.find('=');
    const bool untyped = colon == std::string::npos || eq == std::string::npos || colon > eq;
    const bool another = MarkBeforeBlank(Rest(), '=');
    if (untyped) {
      const std::string name = (eq == std::string::npos ? decl : decl.substr(0, eq)).substr(0, 50);
      const std::string value = (eq == std::string::npos ? std::string() : decl.substr(eq + 1)).substr(0, 50);
      if (!AddConst(TSConstEnt{name, value})) return;
      if (!another) return;
    } else {
      const std::string name = decl.substr(0, colon);
      const std::string type = decl.substr(colon + 1, eq - colon - 1);
      const std::string value = decl.substr(eq + 1);
      EmitLine("SET ", name, " ", type);
      if (HasCalcChar(value)) {
        PushExpression(value);
        if (ScriptErrorFlag) return;
        EmitLine("POPV ", name);
      } else {
        EmitLine("MOV ", name, " ", value);
      }
      const std::string_view after = Rest();  // the push may have read from it
      const size_t e2 = after.find('=');
      const size_t b2 = after.find(' ');
      if (b2 == std::string_view::npos || e2 == std::string_view::npos || b2 < e2) return;
    }
  }
}

void TSourceCompiler::CompileProcedure(const std::string& ResultType) {
  // The header: up to the ";" of the first ");" when a "(" comes before the first ";".
  std::string header;
  {
    const std::string_view rest = Rest();
    const size_t semi = rest.find(';');
    const size_t paren = rest.find('(');
    if (paren != std::string_view::npos && (semi == std::string_view::npos || paren < semi)) {
      const size_t close = rest.find(");");
      header = std::string(close == std::string_view::npos ? rest : rest.substr(0, close + 1));
      Consume(close == std::string_view::npos ? rest.size() : close + 2);
    } else {
      header = std::string(semi == std::string_view::npos ? rest : rest.substr(0, semi));
      Consume(semi == std::string_view::npos ? rest.size() : semi + 1);
    }
  }
  std::string body;
  size_t start = 0;
  if (!TakeBlock("RET;", "PROCEDURE", "", body, &start)) {
    Fail("H-006 : ERROR : End of procedure (" + Quoted(header) + ") couldn't be found!");
    return;
  }
  body += "END;";
  EmitLine("");
  IndentIn();

  struct Group {
    std::string Names, Type;
    std::vector<std::string> List;
  };
  std::vector<Group> groups;
  std::string name = header;
  std::string procLine;
  if (const size_t open = header.find('('); open != std::string::npos) {
    name = header.substr(0, open);
    const size_t close = header.rfind(')');
    const std::string params =
        header.substr(open + 1, close == std::string::npos || close < open ? std::string::npos : close - open - 1);
    for (const std::string& g : SplitPlain(params, ';')) {
      if (g.empty()) continue;
      const size_t colon = g.find(':');
      Group group;
      group.Names = colon == std::string::npos ? g : g.substr(0, colon);
      group.Type = colon == std::string::npos ? std::string() : g.substr(colon + 1);
      group.List = SplitOutsideQuotes(group.Names, ',');
      groups.push_back(group);
    }
    procLine = "PROC " + name;
    for (const Group& g : groups)
      for (const std::string& n : g.List) procLine += " " + n + "/" + g.Type;
  } else {
    procLine = "PROC " + header;
  }
  EmitLine(procLine);

  const size_t varMark = Vars.size();
  int32_t paramCount = 0;
  for (const Group& g : groups) {
    EmitLine("SET ", g.Names, " ", g.Type);
    const int32_t family = FindTypeFamily(Upper(g.Type));
    if (family < 0) {
      Fail("H-012 : ERROR : Unknown class-type (" + Quoted(g.Type) + ")");
      return;
    }
    for (const std::string& n : g.List)
      if (!AddVar(TSVEnt{Upper(n), -1, static_cast<uint8_t>(family)})) return;
    for (const std::string& n : g.List) EmitLine("POPV ", n);
    paramCount += static_cast<int32_t>(g.List.size());
  }
  // Declared before its body, so that it can call itself.
  if (!AddProc(TSPEnt{Upper(name), paramCount, ResultType, ResultType.empty() ? 0 : 1, true})) return;
  const size_t procMark = Procs.size();
  const size_t constMark = Consts.size();
  const size_t recordMark = Records.size();
  ScanStatements(std::move(body), start);
  if (ScriptErrorFlag) return;
  for (const Group& g : groups) EmitLine("UNSET ", g.Names);
  EmitLine("RET");
  IndentOut();
  EmitLine("");
  // Parameters, local variables, constants, types and nested procedures are forgotten.
  ForgetProcs(procMark);
  Consts.resize(constMark);
  Records.resize(recordMark);
  ForgetVars(varMark);
}

void TSourceCompiler::CompileFunction() {
  std::string resultType;
  {
    const std::string_view rest = Rest();
    const size_t semi = rest.find(';');
    const std::string_view head = semi == std::string_view::npos ? rest : rest.substr(0, semi);
    size_t colon = std::string_view::npos;
    if (semi == std::string_view::npos || head.find('(') != std::string_view::npos) {
      const size_t close = rest.find("):");
      if (close != std::string_view::npos) colon = close + 1;
    } else {
      colon = rest.find(':');
    }
    if (colon != std::string_view::npos) {
      const size_t typeEnd = rest.find(';', colon);
      const size_t len = (typeEnd == std::string_view::npos ? rest.size() : typeEnd) - colon;
      resultType = std::string(rest.substr(colon + 1, len - 1));
      // The result type leaves the text: what stands before it is put back in front of what
      // follows it.
      const std::string front(rest.substr(0, colon));
      Consume(colon + len);
      PutBack(front);
    }
  }
  CompileProcedure(resultType);
}

void TSourceCompiler::CompileResult() {
  std::string e;
  if (!TakeBlock(";", "", "", e)) {
    Fail("H-008 : ERROR : End of result-command couldn't be found!");
    return;
  }
  if (!e.empty() && e.back() == ')') e.pop_back();
  PushExpression(std::move(e));
  if (ScriptErrorFlag) return;
  EmitLine("POP");
}

// ---- Entry points

void CompileSource(const std::vector<std::string>& Source, TListing& Output) {
  TSourceCompiler compiler(Output);
  compiler.Compile(Source);
}

void CompileSource(const std::vector<std::string>& Source, std::vector<std::string>& Output) {
  TListing listing;
  CompileSource(Source, listing);
  Output = listing.Lines();
}

bool CompileScript(const std::vector<std::string>& Source, TListing& Assembler, TScriptStream& Code) {
  Code.Clear();
  CompileSource(Source, Assembler);
  if (ScriptErrorFlag) return false;
  AssembleScript(Assembler, Code);
  if (ScriptErrorFlag) {
    Code.Clear();
    return false;
  }
  return true;
}

bool CompileScript(const std::vector<std::string>& Source, std::vector<std::string>& Assembler, TScriptStream& Code) {
  TListing listing;
  const bool compiled = CompileScript(Source, listing, Code);
  Assembler = listing.Lines();
  return compiled;
}
