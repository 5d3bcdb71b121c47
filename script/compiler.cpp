// The assembler: assembler text lines turned into a script image (the stream, the name tables
// with their hash index, labels, procedure scopes and blocks, one instruction per line); the
// CALC line's expression goes to the expression compiler (calccompiler.cpp).
#include "script/compiler.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <numeric>
#include <string_view>

#include "engine/base/text.h"
#include "script/interpreter.h"
#include "script/profile.h"
#include "script/assembly.h"
#include "script/bytegroups.h"

TSNLink VarNameTable[kNameTableSize + 1];
TSNLink ProcNameTable[kNameTableSize + 1];
int32_t VarNameCount = 0;
int32_t ProcNameCount = 0;
int32_t CalcTempCount = 0;
uint8_t LastCalcTypes = 0;

// ---- The stream

void TScriptStream::WriteBytes(const void* Data, size_t N) {
  const auto* bytes = static_cast<const uint8_t*>(Data);
  if (Position == Bytes.size()) {  // appending, the usual case
    Bytes.insert(Bytes.end(), bytes, bytes + N);
    Position += N;
    return;
  }
  if (Position + N > Bytes.size()) Bytes.resize(Position + N);
  if (N > 0) std::memcpy(Bytes.data() + Position, bytes, N);
  Position += N;
}

void TScriptStream::WriteSingle(float X) {
  uint32_t bits;
  std::memcpy(&bits, &X, 4);
  WriteDWord(bits);
}
void TScriptStream::WriteString(const std::string& S) {
  const size_t n = std::min<size_t>(S.size(), 255);
  WriteByte(static_cast<uint8_t>(n));
  WriteBytes(S.data(), n);
}

using namespace assembly;
using bytegroups::UpperBytes;
using bytegroups::ZeroBytes;

namespace {

// ---- Name look-up by hash

// The longest stored name; a longer name never equals a stored one.
constexpr size_t kNameLength = 25;

char UpperByte(char C) { return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 'a' + 'A') : C; }

// A == B; compared here, as names are short.
bool SameName(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (A[i] != B[i]) return false;
  return true;
}

uint32_t HashName(std::string_view S) {
  uint32_t h = 2166136261u;
  for (const char c : S) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return h;
}

// An open-addressing hash index over numbered entries (from 1): for each name the entry put in
// last. The names stay with their owner; NameOf(entry) reads one.
class TNameHash {
 public:
  void Clear() {
    std::fill(slots_.begin(), slots_.end(), 0);
    used_ = 0;
  }

  template <class NameOf>
  int32_t Find(std::string_view Key, const NameOf& Name) const {
    return Find(Key, HashName(Key), Name);
  }
  // Find with the key's HashName already known.
  template <class NameOf>
  int32_t Find(std::string_view Key, uint32_t Hash, const NameOf& Name) const {
    if (slots_.empty()) return 0;
    const size_t mask = slots_.size() - 1;
    for (size_t i = Hash & mask;; i = (i + 1) & mask) {
      const int32_t e = slots_[i];
      if (e == 0) return 0;
      if (SameName(Name(e), Key)) return e;
    }
  }

  template <class NameOf>
  void Put(int32_t Entry, const NameOf& Name) {
    if ((used_ + 1) * 2 > slots_.size()) Grow(Name);
    Place(Entry, Name);
  }

 private:
  std::vector<int32_t> slots_;
  size_t used_ = 0;

  template <class NameOf>
  void Place(int32_t Entry, const NameOf& Name) {
    const std::string_view key = Name(Entry);
    const size_t mask = slots_.size() - 1;
    for (size_t i = HashName(key) & mask;; i = (i + 1) & mask) {
      int32_t& e = slots_[i];
      if (e == 0) {
        e = Entry;
        ++used_;
        return;
      }
      if (SameName(Name(e), key)) {  // the later entry of an equal name wins
        e = Entry;
        return;
      }
    }
  }

  template <class NameOf>
  void Grow(const NameOf& Name) {
    std::vector<int32_t> old(std::max<size_t>(64, slots_.size() * 2), 0);
    old.swap(slots_);
    used_ = 0;
    for (const int32_t e : old)
      if (e != 0) Place(e, Name);
  }
};

// The index of one of the name tables, kept in step with entries 1..Count of the table.
struct TTableIndex {
  TNameHash Hash;
  int32_t Covered = 0;  // entries 1..Covered are in Hash
};
TTableIndex VarIndex, ProcIndex;

struct TTableName {
  const TSNLink* Table;
  std::string_view operator()(int32_t Entry) const { return Table[Entry].Name; }
};

// Brings the index up to the table's first Count entries (the assembler starts its tables anew by
// setting their counts to 0; names are only ever added at the end).
void SyncIndex(const TSNLink* Table, int32_t Count, TTableIndex& Index) {
  if (Index.Covered == Count) return;
  if (Index.Covered > Count) {
    Index.Hash.Clear();
    Index.Covered = 0;
  }
  for (int32_t i = Index.Covered + 1; i <= Count; ++i) Index.Hash.Put(i, TTableName{Table});
  Index.Covered = Count;
}

TTableIndex& IndexOf(const TSNLink* Table) { return Table == VarNameTable ? VarIndex : ProcIndex; }

// ---- Working state of one assembly

struct TSLabel {
  std::string Name;  // upper case, at most 25 characters
  int32_t Offset = 0;
};

// The marks taken when a PROC line was assembled.
struct TSPrStackEntry {
  int32_t ProcMark = 0;   // entries of the procedure list, counting the procedure declared
  int32_t VarMark = 0;
  int32_t LabelMark = 0;
  int32_t Unused1 = 0;
  int32_t Unused2 = 0;
};

struct TAssembly {
  TCodeWriter* Code = nullptr;
  std::vector<std::unique_ptr<TSProcedure>> Procedures;
  std::vector<std::unique_ptr<TSVariable>> Variables;
  std::vector<std::unique_ptr<TSVariable>> HostLinks;  // bound by "^" lines; no RET releases them
  std::vector<TSLabel> Labels;
  TNameHash LabelIndex;  // entry k is Labels[k - 1]
  std::vector<TSPrStackEntry> Scopes;
  std::vector<size_t> Blocks;  // stream positions of the end offsets of open BLOCKs
  // The type word of the SET assembled last (upper case) and its family: most SET lines name the
  // type of the one before.
  std::string SetType;
  int32_t SetFamily = -1;
  bool SetTypeKnown = false;
};

TAssembly* Current = nullptr;

struct TLabelName {
  const std::vector<TSLabel>* Labels;
  std::string_view operator()(int32_t Entry) const { return (*Labels)[size_t(Entry - 1)].Name; }
};

// The last label named Name (upper case); none when it is longer than a stored name.
const TSLabel* FindLabel(std::string_view Name) {
  if (Name.size() > kNameLength) return nullptr;
  const int32_t k = Current->LabelIndex.Find(Name, TLabelName{&Current->Labels});
  return k == 0 ? nullptr : &Current->Labels[size_t(k - 1)];
}

TCodeWriter& Out() { return *Current->Code; }

// Writes the type code and the value of a MOV or PUSHVA value word.
bool WriteValueOperand(std::string_view V) {
  if (V.find('\'') != std::string_view::npos) {
    std::string s(V.size() >= 2 ? V.substr(1, V.size() - 2) : std::string_view());
    StripQuotes(s);
    Out().WriteByte(3);
    Out().WriteString(s);
  } else if (V.find('.') != std::string_view::npos) {
    float f = 0;
    if (!ScriptProfile().FloatWord(V, f)) return InvalidNumber(V);
    Out().WriteByte(2);
    Out().WriteSingle(f);
  } else if (IsSignedDigits(V)) {
    int32_t n = 0;
    if (!ScriptProfile().IntWord(V, n)) return InvalidNumber(V);
    Out().WriteByte(1);
    Out().WriteDWord(static_cast<uint32_t>(n));
  } else {
    Out().WriteByte(4);
  }
  return true;
}

int32_t AddName(TSNLink* Table, int32_t& Count, uint16_t Index, std::string_view Name) {
  if (Index != 0) return Index;
  if (Count >= kNameTableSize) {
    Fail("C-019 : ERROR : Too many names (more than 2001) : " + Quoted(UpperShort(Name)) + "!");
    return 0;
  }
  TTableIndex& index = IndexOf(Table);
  SyncIndex(Table, Count, index);
  ++Count;
  TSNLink& link = Table[Count];
  link.Name = UpperShort(Name.substr(0, kNameLength));
  link.Current = nullptr;
  link.Bindings.SetCount(0);
  index.Hash.Put(Count, TTableName{Table});
  index.Covered = Count;
  return Count;
}

uint16_t FindName(const TSNLink* Table, int32_t Count, std::string_view Name) {
  // The key and its hash in one pass.
  if (Name.size() > kNameLength) return 0;
  char buffer[kNameLength];
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < Name.size(); ++i) {
    const char c = UpperByte(Name[i]);
    buffer[i] = c;
    hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  }
  const std::string_view key(buffer, Name.size());
  TTableIndex& index = IndexOf(Table);
  if (index.Covered != Count) SyncIndex(Table, Count, index);
  return static_cast<uint16_t>(index.Hash.Find(key, hash, TTableName{Table}));
}

TQzVariantP* LastExtVar(const std::string& Name) {
  for (int32_t i = ExtVarCount() - 1; i >= 0; --i)
    if (ExtVar(i)->Name == Name) return ExtVar(i);
  return nullptr;
}

// "^NAME": a host variable enters the variable list and is bound for the calculations' types.
void LinkHostVariable(const std::string& Name) {
  const int32_t i = AddVarName(Name);
  if (i == 0) return;
  TQzVariantP* host = LastExtVar(Name);
  if (host == nullptr) {
    Fail("C-012 : ERROR : External variable not linked : " + Quoted(Name) + "!");
    return;
  }
  auto v = std::make_unique<TSVariable>();
  v->NameIndex = i;
  v->Value = host;
  PushBinding(VarNameTable[i], v.get());
  Current->HostLinks.push_back(std::move(v));
}

// "@NAME": a host routine enters the procedure list.
void LinkHostProcedure(const std::string& Name) {
  const int32_t n = AddProcName(Name);
  if (n == 0) return;
  for (int32_t i = ExtProcCount() - 1; i >= 0; --i) {
    if (ExtProc(i)->Name == Name) {
      ExtProc(i)->LinkIndex = n;
      return;
    }
  }
  Fail("C-013 : ERROR : External procedure not linked : " + Quoted(Name) + "!");
}

bool VariableOperand(std::string_view Name, const char* Code) {
  const uint16_t i = VarNameIndex(Name);
  if (i == 0) return Fail(std::string(Code) + " : ERROR : Unknown Variable (" + Quoted(Name) + ")");
  Out().WriteWord(i);
  return true;
}

void AssembleRet() {
  TAssembly& a = *Current;
  if (a.Scopes.empty()) {
    // An error of the text, not a stop: an author's asm 'RET';end; would otherwise stop the editor.
    Fail("C-018 : ERROR : RET without PROC");
    return;
  }
  const TSPrStackEntry scope = a.Scopes.back();
  a.Scopes.pop_back();
  Out().WriteByte(ScriptInstructions[kMnRet].Opcode);
  Out().WriteWord(static_cast<uint16_t>(int32_t(a.Procedures.size()) - scope.ProcMark));
  Out().WriteWord(static_cast<uint16_t>(int32_t(a.Variables.size()) - scope.VarMark));
  Out().WriteWord(static_cast<uint16_t>(int32_t(a.Labels.size()) - scope.LabelMark));
  Out().WriteWord(0);
  Out().WriteWord(0);
  for (size_t k = size_t(scope.ProcMark); k < a.Procedures.size(); ++k)
    PopBinding(ProcNameTable[a.Procedures[k]->NameIndex]);
  a.Procedures.resize(std::min(a.Procedures.size(), size_t(scope.ProcMark)));
  for (size_t k = size_t(scope.VarMark); k < a.Variables.size(); ++k) {
    TSNLink& link = VarNameTable[a.Variables[k]->NameIndex];
    if (link.Bindings.Count > 0) PopBinding(link);
  }
  a.Variables.resize(std::min(a.Variables.size(), size_t(scope.VarMark)));
  Out().Patch(size_t(a.Procedures.back()->Entry) + 1, static_cast<uint32_t>(Out().Size()));
}

void AssembleProc(std::string_view Line, int32_t Operands) {
  TAssembly& a = *Current;
  a.Scopes.push_back({int32_t(a.Procedures.size()) + 1, int32_t(a.Variables.size()), int32_t(a.Labels.size()), 0, 0});
  const int32_t n = AddProcName(WordView(Line, 2));
  if (n == 0) return;
  auto owned = std::make_unique<TSProcedure>();
  TSProcedure& p = *owned;
  p.NameIndex = n;
  a.Procedures.push_back(std::move(owned));
  PushBinding(ProcNameTable[n], &p);
  for (int32_t k = 3; k <= Operands + 1; ++k) {
    const std::string_view w = WordView(Line, k);
    const size_t slash = w.find('/');
    std::string_view name = slash == std::string_view::npos ? w : w.substr(0, slash);
    const std::string_view type = slash == std::string_view::npos ? w : w.substr(slash + 1);
    auto* par = new TSProcPar;
    par->Family = static_cast<uint8_t>(std::max(0, FindTypeFamily(type)));
    par->Value = -1;
    par->Flags = 0;
    if (!name.empty() && name[0] == '@') {
      name.remove_prefix(1);
      par->Flags = 2;
    }
    if (name == "!") {
      name = std::string_view();
      delete p.ResultPar;
      p.ResultPar = par;
    } else {
      p.Params.Add(par);
    }
    const int32_t index = AddVarName(name);
    if (index == 0) return;
    par->NameIndex = static_cast<uint16_t>(index);
  }
  p.Entry = static_cast<int32_t>(Out().Size());
  Out().WriteByte(ScriptInstructions[kMnProc].Opcode);
  Out().WriteDWord(0);
  Out().WriteWord(static_cast<uint16_t>(n));
  Out().WriteWord(static_cast<uint16_t>(p.Params.Count));
  for (int32_t i = 0; i < p.Params.Count; ++i) {
    const auto* par = static_cast<const TSProcPar*>(p.Params.Items[i]);
    Out().WriteWord(par->NameIndex);
    Out().WriteDWord(static_cast<uint32_t>(par->Value));
    Out().WriteByte(par->Family);
    Out().WriteByte(par->Flags);
  }
}

void AssembleIncDec(std::string_view Line, int32_t Operands, bool Inc) {
  std::string_view name = WordView(Line, 2);
  std::string_view step;
  bool hasStep = false;
  if (Operands == 2) {
    step = WordView(Line, 3);
    hasStep = true;
  } else if (CountFields(name) > 1) {
    // "INC X,2", the form the source compiler writes for inc(x,2). Read as one word, "X,2" would
    // be an unknown variable, and inc(x,2) would never assemble.
    const std::string_view first = FieldView(name, 1);
    step = name.substr(first.size() + 1);
    name = first;
    hasStep = true;
  }
  const uint16_t i = VarNameIndex(name);
  if (i == 0) {
    Fail(std::string(Inc ? "C-009-005" : "C-009-006") + " : ERROR : Unknown Variable (" + Quoted(name) + ")");
    return;
  }
  Out().WriteByte(ScriptInstructions[Inc ? kMnInc : kMnDec].Opcode);
  Out().WriteWord(i);
  if (!hasStep) {
    Out().WriteDWord(1);
    return;
  }
  if (!IsSignedDigits(step)) {
    Fail(Inc ? "C-014-001 : ERROR : Invalid number for INC-call : " + Quoted(step) + "!"
             : "C-014-002 : ERROR : Invalid number forDEC-call : " + Quoted(step) + "!");
    return;
  }
  int32_t amount = 0;
  if (!ScriptProfile().IntWord(step, amount)) {
    InvalidNumber(step);
    return;
  }
  Out().WriteDWord(static_cast<uint32_t>(amount));
}

// The mnemonics by their length, first and last letter: no two share a cell (checked below), so
// a word needs one look at its cell and one comparison.
constexpr size_t MnemonicCell(size_t Size, uint8_t First, uint8_t Last) {
  return (Size + First * 2 + Last * 10) & 255;
}
struct TMnemonicCells {
  std::array<int8_t, 256> Row{};  // -1 for an empty cell
  std::array<TPackedWord, kInstructionCount> Packed{};
  bool Distinct = true;
};
constexpr TMnemonicCells kMnemonicCells = [] {
  TMnemonicCells t;
  for (int8_t& r : t.Row) r = -1;
  for (int32_t i = 0; i < kInstructionCount; ++i) {
    const std::string_view m = ScriptInstructions[i].Mnemonic;
    t.Packed[size_t(i)] = Pack(m);
    if (m.empty()) continue;  // the unnamed row is found by its length
    const size_t cell = MnemonicCell(m.size(), static_cast<uint8_t>(m.front()), static_cast<uint8_t>(m.back()));
    if (t.Row[cell] >= 0) t.Distinct = false;
    t.Row[cell] = static_cast<int8_t>(i);
  }
  return t;
}();
static_assert(kMnemonicCells.Distinct, "two mnemonics share a cell: change MnemonicCell");
static_assert(std::string_view(ScriptInstructions[kMnEmpty].Mnemonic).empty());

// The row of the mnemonic equal to the first Size characters of Line upper-cased; -1 for none.
// (Every mnemonic stands in one row only.) Head holds the line's first eight characters (fewer
// in a shorter line, then zeros), the first in its lowest byte.
int32_t FindMnemonic(std::string_view Line, size_t Size, uint64_t Head) {
  constexpr size_t kLongest = 11;  // PUSHPOINTER
  if (Size == 0) return kMnEmpty;
  if (Size > kLongest) return -1;
  // Pack(the word upper-cased): its first eight characters are in Head, the rest in the eight
  // that end the word.
  TPackedWord key;
  key.Size = Size;
  if (Size >= 8) {
    key.Low = UpperBytes(Head);
    if (Size > 8) key.High = UpperBytes(bytegroups::Load(Line.data() + Size - 8) >> (8 * (16 - Size)));
  } else {
    key.Low = UpperBytes(Head & ((uint64_t(1) << (8 * Size)) - 1));
  }
  const uint64_t lastBytes = Size > 8 ? key.High : key.Low;
  const size_t lastAt = Size > 8 ? Size - 9 : Size - 1;
  const auto first = static_cast<uint8_t>(key.Low), last = static_cast<uint8_t>(lastBytes >> (8 * lastAt));
  const int32_t row = kMnemonicCells.Row[MnemonicCell(Size, first, last)];
  return row >= 0 && kMnemonicCells.Packed[size_t(row)] == key ? row : -1;
}

// The eight characters of Line from At (inside it), those past its end as zeros. Before is how
// many characters stand before Line in its text: the eight that end Line can be read whenever
// Before and Line hold eight together.
uint64_t LineGroup(std::string_view Line, size_t Before, size_t At) {
  const char* const p = Line.data();
  const size_t size = Line.size();
  if (At + 8 <= size) return bytegroups::Load(p + At);
  if (size + Before >= 8) return bytegroups::Load(p + size - 8) >> (8 * (At + 8 - size));
  uint64_t v = 0;
  for (size_t i = At; i < size; ++i) v |= uint64_t(static_cast<uint8_t>(p[i])) << (8 * (i - At));
  return v;
}

// The row of the instruction without operands that the whole of Line names as written (upper
// case, no blank): the lines the source compiler writes most (BUFFC, BLOCK, ENDBLOCK, IF, PUSH,
// POP), found without splitting them. -1 for any other line, which goes the general way. Head is
// LineGroup(Line, ..., 0).
int32_t BareMnemonic(std::string_view Line, uint64_t Head) {
  const size_t size = Line.size();
  if (size == 0 || size > 8) return -1;
  const auto first = static_cast<uint8_t>(Head), last = static_cast<uint8_t>(Head >> (8 * (size - 1)));
  const int32_t row = kMnemonicCells.Row[MnemonicCell(size, first, last)];
  if (row < 0) return -1;
  const TPackedWord& m = kMnemonicCells.Packed[size_t(row)];
  return m.Size == size && m.Low == Head && ScriptInstructions[row].MinOperands == 0 ? row : -1;
}

// SplitWords(Line, Words, 3): the words of a line (split at blanks outside quotes, read from its
// first 255 characters) and their number; only the words below that number are read. A line
// without quotes of at most 255 characters, the usual kind, is split here in one plain pass,
// eight characters at a time. Before is as LineGroup takes it; Head is LineGroup(Line, Before, 0).
int32_t LineWords(std::string_view Line, size_t Before, std::string_view (&Words)[3], uint64_t Head) {
  const size_t size = Line.size();
  const auto group = [Line, Before](size_t At) { return LineGroup(Line, Before, At); };
  if (Line.empty() || Line.size() > 255) return SplitWords(Line, Words, 3);
  constexpr uint64_t kBlanks = 0x2020202020202020ull, kQuotes = 0x2727272727272727ull;
  int32_t count = 1;
  size_t start = 0;
  for (size_t at = 0; at < size; at += 8) {
    const uint64_t eight = at == 0 ? Head : group(at);  // zeros past the line are no marks
    if (ZeroBytes(eight ^ kQuotes) != 0) return SplitWords(Line, Words, 3);
    for (uint64_t blanks = ZeroBytes(eight ^ kBlanks); blanks != 0; blanks &= blanks - 1) {
      const size_t i = at + bytegroups::FirstMarked(blanks);
      if (count <= 3) Words[count - 1] = Line.substr(start, i - start);
      ++count;
      start = i + 1;
    }
  }
  if (count <= 3) Words[count - 1] = Line.substr(start);
  return count;
}

// Assembles Line, which Before characters of its text precede.
void AssembleLine(std::string_view Line, size_t Before) {
  std::string_view words[3];
  int32_t wordCount = 1;
  const uint64_t head = Line.empty() ? 0 : LineGroup(Line, Before, 0);
  int32_t m = BareMnemonic(Line, head);
  if (m >= 0) {
    words[0] = Line;
  } else {
    wordCount = LineWords(Line, Before, words, head);
    const std::string_view word = words[0];  // the line's start
    m = FindMnemonic(Line, word.size(), head);
    if (m < 0) {
      Fail("C-005 : ERROR : Unknown command (" + Quoted(UpperShort(word)) + ")");
      return;
    }
  }
  const TScriptInstruction& ins = ScriptInstructions[m];
  const int32_t operands = wordCount - 1;
  if (operands < ins.MinOperands || operands > ins.MaxOperands) {
    Fail("C-008 : ERROR : Incorrect parameter count\r\n" + Quoted(Line) + "\r\nAt least " +
         std::to_string(ins.MinOperands) + " are needed, maximum is " + std::to_string(ins.MaxOperands) + ".");
    return;
  }
  TCodeWriter& out = Out();
  const auto op = [&out, &ins] { out.WriteByte(ins.Opcode); };
  const std::string_view w2 = operands >= 1 ? words[1] : std::string_view();
  const std::string_view w3 = operands >= 2 ? words[2] : std::string_view();
  switch (m) {
    case kMnMov:
      op();
      if (VariableOperand(w2, "C-009-004")) WriteValueOperand(w3);
      break;
    case kMnCall: {
      const uint16_t p = ProcNameIndex(w2);
      if (p == 0) {
        Fail("C-010 : ERROR : Unknown procedure, can't call " + Quoted(w2) + "!");
        break;
      }
      op();
      out.WriteWord(p);
      break;
    }
    case kMnSet: {
      const std::string type = UpperShort(w3);
      TAssembly& a = *Current;
      if (!a.SetTypeKnown || type != a.SetType) {
        a.SetType = type;
        a.SetFamily = FindTypeFamily(type);
        a.SetTypeKnown = true;
      }
      const int32_t family = a.SetFamily;
      if (family < 0) {
        Fail("C-16 : ERROR : Unknown class-type (" + Quoted(type) + ")");
        break;
      }
      const int32_t count = CountFields(w2);
      if (count > 255) {
        TooLong("more than 255 names");
        break;
      }
      op();
      out.WriteByte(static_cast<uint8_t>(count));
      out.WriteByte(static_cast<uint8_t>(family + 1));
      for (int32_t f = 1; f <= count; ++f) {
        const int32_t i = AddVarName(FieldView(w2, f));
        if (i == 0) break;
        out.WriteWord(static_cast<uint16_t>(i));
        auto v = std::make_unique<TSVariable>();
        v->NameIndex = i;
        v->Own.Kind = static_cast<uint8_t>(family);
        PushBinding(VarNameTable[i], v.get());
        Current->Variables.push_back(std::move(v));
      }
      break;
    }
    case kMnMovr: {
      op();
      std::string_view w = w2;
      if (!w.empty() && w[0] == '+') {
        out.WriteByte(0);
        w.remove_prefix(1);
      } else {
        out.WriteByte(1);
      }
      VariableOperand(w, "C-009-001");
      break;
    }
    case kMnMovd: {
      const std::string_view rest = Line.substr(Line.find(' ') + 1);
      const size_t blank = rest.find(' ');
      const std::string_view a = rest.substr(0, blank);
      const std::string_view b = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
      op();
      if (VariableOperand(a, "C-009-002")) VariableOperand(b, "C-009-002");
      break;
    }
    case kMnUnset: {
      const int32_t count = CountFields(w2);
      if (count > 255) {
        TooLong("more than 255 names");
        break;
      }
      op();
      out.WriteByte(static_cast<uint8_t>(count));
      for (int32_t f = 1; f <= count; ++f) out.WriteWord(VarNameIndex(FieldView(w2, f)));
      break;
    }
    case kMnJump: {
      op();
      const std::string name = UpperShort(w2);
      const TSLabel* found = FindLabel(name);
      if (found == nullptr) {
        Fail("C-015 : ERROR : Unknown jump-label (" + Quoted(name) + ")");
        break;
      }
      out.WriteDWord(static_cast<uint32_t>(found->Offset));
      break;
    }
    case kMnRet: AssembleRet(); break;
    case kMnProc: AssembleProc(Line, operands); break;
    case kMnLabel: {
      const std::string name = UpperShort(w2);
      if (FindLabel(name) != nullptr) {
        Fail("C-011 : ERROR : It's not possible to define two or more labels with the same name : " + Quoted(name) +
             "!");
        return;
      }
      Current->Labels.push_back({name.substr(0, kNameLength), static_cast<int32_t>(out.Size())});
      Current->LabelIndex.Put(static_cast<int32_t>(Current->Labels.size()), TLabelName{&Current->Labels});
      break;
    }
    case kMnPush:
    case kMnPop:
    case kMnIf:
    case kMnIfnt:
    case kMnQuit: op(); break;
    case kMnBuffc:
      CalcTempCount = 0;
      op();
      break;
    case kMnCalc: CompileCalcText(Line.substr(Line.find(' ') + 1)); break;
    case kMnCallExt: {
      const std::string name = UpperShort(w2);
      bool any = false;
      for (int32_t i = 0; i < ExtProcCount() && !ScriptErrorFlag; ++i) {
        TSExtProcedure* e = ExtProc(i);
        if (e->Name != name) continue;
        any = true;
        op();
        e->LinkIndex = ProcNameIndex(e->Name);
        if (e->LinkIndex == 0) Fail("C-004 : ERROR : Unknown external procedure : " + Quoted(name));
        else out.WriteWord(static_cast<uint16_t>(e->LinkIndex));
      }
      if (!any) Fail("C-004 : ERROR : Unknown external procedure : " + Quoted(name));
      break;
    }
    case kMnCallIntEx: {
      const uint16_t p = ProcNameIndex(w2);
      if (p != 0 && ProcNameTable[p].Current != nullptr) {
        out.WriteByte(ScriptInstructions[kMnCall].Opcode);
        out.WriteWord(p);
        break;
      }
      const std::string name = UpperShort(w2);
      for (int32_t i = 0; i < ExtProcCount(); ++i) {
        TSExtProcedure* e = ExtProc(i);
        if (e->Name != name) continue;
        out.WriteByte(ScriptInstructions[kMnCallExt].Opcode);
        e->LinkIndex = ProcNameIndex(e->Name);
        if (e->LinkIndex == 0) Fail("C-004 : ERROR : Unknown procedure : " + Quoted(e->Name));
        else out.WriteWord(static_cast<uint16_t>(e->LinkIndex));
        return;
      }
      Fail("C-004 : ERROR : Unknown procedure : " + Quoted(name));
      break;
    }
    case kMnPushV:
    case kMnPopV:
    case kMnPushPointer:
      op();
      VariableOperand(w2, "C-009-003");
      break;
    case kMnPushVA:
      op();
      WriteValueOperand(w2);
      break;
    case kMnBlock:
      op();
      Current->Blocks.push_back(out.Size());
      out.WriteDWord(0);
      break;
    case kMnEndBlock: {
      if (Current->Blocks.empty()) {
        // An error of the text, not a stop: an author's asm 'ENDBLOCK';end; would otherwise stop
        // the editor.
        Fail("C-017 : ERROR : ENDBLOCK without BLOCK");
        break;
      }
      const size_t at = Current->Blocks.back();
      Current->Blocks.pop_back();
      out.Patch(at, static_cast<uint32_t>(out.Size()));
      break;
    }
    case kMnInc:
    case kMnDec: AssembleIncDec(Line, operands, m == kMnInc); break;
    case kMnSme: {
      const uint16_t a = VarNameIndex(w2);
      const uint16_t b = VarNameIndex(w3);
      if (a == 0) Fail("C-009-007 : ERROR : Unknown Variable (" + Quoted(w2) + ")");
      if (b == 0) Fail("C-009-007 : ERROR : Unknown Variable (" + Quoted(w3) + ")");
      if (a == 0 || b == 0) break;
      op();
      out.WriteWord(a);
      out.WriteWord(b);
      break;
    }
    default: break;  // XXX, DEFINE, NONE and the unnamed row write nothing
  }
}

bool TooBig() { return Fail("C-020 : ERROR : Script too long (more than 65536 bytes)"); }

}  // namespace

namespace assembly {

TCodeWriter* AssemblyStream() { return Current != nullptr ? Current->Code : nullptr; }

std::string Quoted(std::string_view S) {
  std::string q;
  q.reserve(S.size() + 2);
  q += '"';
  q += S;
  q += '"';
  return q;
}

bool Fail(const std::string& Message) {
  ScriptError(Message);
  return false;
}

bool InvalidNumber(std::string_view Word) {
  return Fail("C-021 : ERROR : Invalid number : " + Quoted(Word) + "!");
}

bool TooLong(const std::string& What) {
  return Fail("C-022 : ERROR : Line too long for one instruction (" + What + ")");
}

}  // namespace assembly

// ---- Name tables

uint16_t VarNameIndex(std::string_view Name) { return FindName(VarNameTable, VarNameCount, Name); }
uint16_t ProcNameIndex(std::string_view Name) { return FindName(ProcNameTable, ProcNameCount, Name); }
int32_t AddVarName(std::string_view Name) { return AddName(VarNameTable, VarNameCount, VarNameIndex(Name), Name); }
int32_t AddProcName(std::string_view Name) { return AddName(ProcNameTable, ProcNameCount, ProcNameIndex(Name), Name); }

void InitCompiler() {
  for (int32_t i = 0; i <= kNameTableSize; ++i) {
    for (TSNLink* link : {&VarNameTable[i], &ProcNameTable[i]}) {
      link->Name.clear();
      link->Current = nullptr;
      link->Bindings.Clear();
    }
  }
  VarNameCount = ProcNameCount = 0;
  for (TTableIndex* index : {&VarIndex, &ProcIndex}) {
    index->Hash.Clear();
    index->Covered = 0;
  }
  CalcTempCount = 0;
  LastCalcTypes = 0;
}

void FreeCompiler() { InitCompiler(); }

void StripQuotes(std::string& S) {
  for (size_t i = 0; i + 1 < S.size(); ++i)
    if (S[i] == '\'') S.erase(i, 1);
}

TListing& TListing::operator=(const TListing& Other) {
  if (this == &Other) return *this;
  clear();
  reserve(Other.lines_, Other.size_ + kSlack);
  if (Other.size_ != 0) std::memcpy(text_.get(), Other.text_.get(), Other.size_);
  if (Other.lines_ != 0) std::memcpy(ends_.get(), Other.ends_.get(), Other.lines_ * sizeof(size_t));
  size_ = Other.size_;
  lines_ = Other.lines_;
  return *this;
}

void TListing::reserve(size_t Lines, size_t Chars) {
  if (Chars > room_) {
    std::unique_ptr<char[]> text(new char[Chars]);
    if (size_ != 0) std::memcpy(text.get(), text_.get(), size_);
    text_ = std::move(text);
    room_ = Chars;
  }
  if (Lines > lineRoom_) {
    std::unique_ptr<size_t[]> ends(new size_t[Lines]);
    if (lines_ != 0) std::memcpy(ends.get(), ends_.get(), lines_ * sizeof(size_t));
    ends_ = std::move(ends);
    lineRoom_ = Lines;
  }
}

void TListing::MakeRoom(size_t Size) {
  reserve(lines_ < lineRoom_ ? lineRoom_ : std::max<size_t>(64, lineRoom_ * 2),
          room_ - size_ >= Size + kSlack ? room_ : std::max({size_ + Size + kSlack, room_ * 2, size_t(4096)}));
}

void TListing::erase(size_t I) {
  const size_t from = Start(I), size = ends_[I] - from;
  std::memmove(text_.get() + from, text_.get() + from + size, size_ - from - size);
  size_ -= size;
  for (size_t k = I; k + 1 < lines_; ++k) ends_[k] = ends_[k + 1] - size;
  --lines_;
}

std::vector<std::string> TListing::Lines() const {
  std::vector<std::string> lines;
  lines.reserve(size());
  for (const std::string_view line : *this) lines.emplace_back(line);
  return lines;
}

namespace {

// Assembles the Count lines that Line(i) gives, each with the number of characters of its text
// that stand before it (which the eight-at-a-time reads may look at).
template <class LineAt>
void AssembleLines(size_t Count, const LineAt& Line, TScriptStream& Output) {
  // The image is written into a buffer kept from one assembly to the next, and copied out whole.
  static TCodeWriter code;
  code.Clear();
  TAssembly assembly;
  assembly.Code = &code;
  Current = &assembly;
  VarNameCount = 0;
  ProcNameCount = 0;
  ScriptErrorFlag = false;
  CalcTempCount = 0;
  LastCalcTypes = 0;
  code.WriteDWord(0);
  for (size_t n = 0; n < Count; ++n) {
    if (ScriptErrorFlag) break;
    const auto [raw, before] = Line(n);
    // The indentation, read eight characters at a time where the line is long enough.
    size_t start = 0;
    for (uint64_t eight; start + 8 <= raw.size(); start += 8) {
      std::memcpy(&eight, raw.data() + start, 8);
      if (eight == 0x2020202020202020ull) continue;
      if constexpr (std::endian::native == std::endian::little)
        start += static_cast<size_t>(std::countr_zero(eight ^ 0x2020202020202020ull)) / 8;
      break;
    }
    if (start < raw.size() && raw[start] == ' ') {
      // Fewer than eight characters are left: read at once, zeros past the line's end, which
      // are no blanks.
      const uint64_t others = ~ZeroBytes(LineGroup(raw, before, start) ^ 0x2020202020202020ull);
      start += bytegroups::FirstMarked(others & 0x8080808080808080ull);
    }
    if (start == raw.size()) continue;
    const std::string_view line = raw.substr(start);
    if (line[0] == '^') LinkHostVariable(UpperShort(line.substr(1)));
    else if (line[0] == '@') LinkHostProcedure(UpperShort(line.substr(1)));
    else AssembleLine(line, before + start);
    if (!ScriptErrorFlag && code.Size() > size_t(kScriptCodeBufferSize)) TooBig();
  }
  if (!ScriptErrorFlag) {
    const size_t q = code.Size();
    code.WriteByte(99);
    code.WriteWord(static_cast<uint16_t>(VarNameCount));
    code.WriteWord(static_cast<uint16_t>(ProcNameCount));
    for (int32_t i = 1; i <= VarNameCount; ++i) code.WriteString(VarNameTable[i].Name);
    for (int32_t i = 1; i <= ProcNameCount; ++i) code.WriteString(ProcNameTable[i].Name);
    code.WriteDWord(static_cast<uint32_t>(q));
    if (code.Size() > size_t(kScriptCodeBufferSize)) TooBig();
  }
  // The bindings named objects of this assembly, which go now; the names stay.
  for (int32_t i = 1; i <= VarNameCount; ++i) {
    VarNameTable[i].Current = nullptr;
    VarNameTable[i].Bindings.SetCount(0);
  }
  for (int32_t i = 1; i <= ProcNameCount; ++i) {
    ProcNameTable[i].Current = nullptr;
    ProcNameTable[i].Bindings.SetCount(0);
  }
  Current = nullptr;
  // The size word goes first; a failed assembly leaves the empty image, the size 0 alone.
  if (ScriptErrorFlag) {
    code.Clear();
    code.WriteDWord(0);
  } else {
    code.Patch(0, static_cast<uint32_t>(code.Size()));
  }
  Output.Bytes.assign(code.Data(), code.Data() + code.Size());
  Output.Position = 4;
}

}  // namespace

void AssembleScript(const TListing& Lines, TScriptStream& Output) {
  // The lines stand back to back in one text: what precedes a line is the text before it.
  const char* const text = Lines.Text().data();
  AssembleLines(
      Lines.size(),
      [&Lines, text](size_t I) {
        const size_t from = Lines.Start(I);
        return std::pair<std::string_view, size_t>(std::string_view(text + from, Lines.End(I) - from), from);
      },
      Output);
}

void AssembleScript(const std::vector<std::string>& Lines, TScriptStream& Output) {
  AssembleLines(
      Lines.size(), [&Lines](size_t I) { return std::pair<std::string_view, size_t>(Lines[I], 0); }, Output);
}
