// The expression compiler: an expression of the CALC line turned into CALC instructions, its
// operands ordered and its steps laid out by the precedence of the operators.
#include <algorithm>
#include <array>
#include <deque>

#include "engine/base/text.h"
#include "script/assembly.h"
#include "script/interpreter.h"
#include "script/profile.h"
#include "script/quotedtext.h"

using namespace assembly;

namespace {

// ---- The expression compiler

constexpr int32_t kMaxOperands = 255;

// One operand with the operator that follows it. Set in full when it is added to a list.
struct TExpD {
  uint8_t Op;
  int32_t Prec;
  uint32_t At;   // the operand's place in the expression
  uint32_t Size;
  int32_t Prev;
  int32_t Next;
  int32_t Slot;
};

// Stable, by descending precedence; Prev and Next keep naming the same operands.
void SortByPrecedence(TExpD* List, int32_t n) {
  int32_t order[kMaxOperands];
  for (int32_t k = 0; k < n; ++k) {
    const int32_t item = k;
    int32_t j = k;
    for (; j > 0 && List[order[j - 1]].Prec < List[item].Prec; --j) order[j] = order[j - 1];
    order[j] = item;
  }
  bool moved = false;
  for (int32_t k = 0; k < n && !moved; ++k) moved = order[k] != k;
  if (!moved) return;
  int32_t where[kMaxOperands];
  for (int32_t k = 0; k < n; ++k) where[order[k]] = k;
  TExpD sorted[kMaxOperands];
  for (int32_t k = 0; k < n; ++k) {
    TExpD e = List[order[k]];
    if (e.Prev >= 0 && e.Prev < n) e.Prev = where[e.Prev];
    if (e.Next >= 0 && e.Next < n) e.Next = where[e.Next];
    sorted[k] = e;
  }
  std::copy(sorted, sorted + n, List);
}

// One step per operator, higher precedence first and equal precedence from the left. Each
// group of operands already combined keeps its current value in one slot; a step reads the
// slots that hold its two groups' current values, writes D and copies into E, both slots of the
// merged group.
void EmitCalcOps(TCodeWriter& Out, TExpD* List, int32_t n) {
  int32_t parent[kMaxOperands], groupSlot[kMaxOperands], groupValue[kMaxOperands], slotValue[kMaxOperands];
  for (int32_t k = 0; k < n; ++k) parent[k] = groupSlot[k] = groupValue[k] = slotValue[k] = k;
  int32_t nextValue = n;
  const auto find = [&parent](int32_t x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  };
  for (int32_t p = 0; p < n; ++p) {
    TExpD& N = List[p];
    if (N.Op == 0 || N.Next < 0 || N.Next >= n) continue;
    TExpD& R = List[N.Next];
    const int32_t gn = find(p), gr = find(N.Next);
    if (gn == gr) continue;
    int32_t a = N.Slot >= 0 ? N.Slot : p;
    if (slotValue[a] != groupValue[gn]) a = groupSlot[gn];
    int32_t b = R.Slot >= 0 ? R.Slot : N.Next;
    if (slotValue[b] != groupValue[gr]) b = groupSlot[gr];
    int32_t d;
    if (R.Slot < 0) {
      d = N.Next;
      N.Slot = R.Slot = d;
    } else {
      d = R.Slot;
      N.Slot = d;
    }
    int32_t x = p;
    while (List[x].Prev >= 0 && List[x].Prev < n && List[List[x].Prev].Prec == N.Prec) x = List[x].Prev;
    int32_t e = List[x].Slot > 0 ? List[x].Slot : 0;
    parent[gn] = gr;
    const int32_t value = nextValue++;
    groupValue[gr] = value;
    groupSlot[gr] = d;
    slotValue[d] = value;
    if (find(e) != gr) e = d;  // never overwrite a value another group still needs
    slotValue[e] = value;
    Out.WriteByte(static_cast<uint8_t>(a));
    Out.WriteByte(static_cast<uint8_t>(b));
    Out.WriteByte(N.Op);
    Out.WriteByte(static_cast<uint8_t>(d));
    Out.WriteByte(static_cast<uint8_t>(e));
  }
}

bool AllDigits(std::string_view S) {
  return std::all_of(S.begin(), S.end(), [](char c) { return c >= '0' && c <= '9'; });
}

uint8_t TypeBit(uint8_t Kind) {
  switch (Kind) {
    case kVarInteger: return kCalcTypeInteger;
    case kVarFloat: return kCalcTypeFloat;
    case kVarString: return kCalcTypeString;
    case kVarRecord: return kCalcTypeRecord;
    default: return 0;
  }
}

uint8_t OperatorIndex(std::string_view Op) {
  // Operators by packed symbol; a later operator of an equal symbol is found.
  static constexpr TPackedTable<64> kTable = [] {
    TPackedTable<64> t;
    for (int32_t i = 0; i < kCalcOperatorCount; ++i) t.Put(Pack(CalcOperators[i].Symbol), i);
    return t;
  }();
  if (Op.size() <= 3) {  // the longest operator
    const int32_t i = kTable.Find(Pack(Op));
    if (i >= 0) return static_cast<uint8_t>(i);
  }
  Fail("C-001 : ERROR : Unknown calculation-type (" + Quoted(Op) + ")");
  return 0;
}

}  // namespace

namespace assembly {

uint8_t CompileCalcText(std::string_view Expression) {
  if (AssemblyStream() == nullptr) return 255;
  // The text rewritten below and the places of its parentheses, in buffers of this level of
  // nesting that are kept for the next expression, so that their space is reused.
  struct TBuffers {
    std::string Text;
    std::vector<size_t> Opens;
  };
  static std::deque<TBuffers> buffers;  // a deque: a level added leaves the others in place
  static size_t level = 0;
  struct TLevel {
    TLevel() {
      if (++level > buffers.size()) buffers.emplace_back();
    }
    ~TLevel() { --level; }
    TLevel(const TLevel&) = delete;
    TLevel& operator=(const TLevel&) = delete;
  } const nesting;
  std::string& owned = buffers[level - 1].Text;
  std::vector<size_t>& opens = buffers[level - 1].Opens;
  std::string_view expr = Expression;
  const bool negative = !expr.empty() && expr[0] == '-';
  if (negative || expr.find('(') != std::string_view::npos) {
    owned = expr;
    if (negative) owned.insert(0, "0");
    // Parenthesised parts first, innermost (last opened) first. Only parentheses outside texts
    // count, as for the operands below: a plain search would cut a part out of 'Speed (km/h)'.
    // A part holds whole texts, so taking it out leaves the "(" before it where they were.
    opens.clear();
    for (size_t at = quoted_text::FindOutside(owned, '('); at != std::string::npos;
         at = quoted_text::FindOutside(owned, '(', at + 1))
      opens.push_back(at);
    while (!opens.empty()) {
      const size_t open = opens.back();
      opens.pop_back();
      const size_t close = quoted_text::FindOutside(owned, ')', open + 1);
      if (close == std::string::npos) {
        Fail("C-002 : ERROR : Calculation not closed");
        return 255;
      }
      const uint8_t inner = CompileCalcText(std::string_view(owned).substr(open + 1, close - open - 1));
      if (inner == 255 || ScriptErrorFlag) return 255;
      owned.replace(open, close - open + 1, "$" + std::to_string(inner));
    }
    expr = owned;
  }
  // A part that is only a temporary needs no instruction.
  if (!expr.empty() && expr[0] == '$' && expr.size() <= 3 && AllDigits(expr.substr(1))) {
    uint16_t temporary = 0;
    if (!ScriptProfile().TemporaryWord(expr.substr(1), temporary)) {
      InvalidNumber(expr);
      return 255;
    }
    return static_cast<uint8_t>(temporary);
  }
  // Operands from the left, each with the operator that follows it.
  TExpD list[kMaxOperands];
  int32_t count = 0;
  size_t pos = 0;
  while (pos < expr.size()) {
    size_t j = pos + 1;
    if (expr[pos] == '\'') {
      while (j < expr.size()) {
        if (expr[j] == '\'') {
          if (j + 1 < expr.size() && expr[j + 1] == '\'') {
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        ++j;
      }
    }
    for (; j < expr.size() && !IsCalcChar(expr[j]); ++j) {
      if (expr[j] == '\'') {
        Fail("C-007 : ERROR : STRING-ERROR (" + Quoted(expr.substr(pos)) + ")!");
        return 255;
      }
    }
    TExpD e;
    e.Op = 0;
    e.At = static_cast<uint32_t>(pos);
    e.Size = static_cast<uint32_t>(j - pos);
    bool last = true;
    if (j < expr.size()) {
      size_t k = j;
      while (k < expr.size() && IsCalcChar(expr[k])) ++k;
      if (k == expr.size()) {
        Fail("C-003 : ERROR : Calc-sign, but no following data");
        return 255;
      }
      e.Op = OperatorIndex(expr.substr(j, k - j));
      last = e.Op == 0;  // an unknown operator ends the operands
      pos = k;
    } else {
      pos = expr.size();
    }
    if (e.Size > 255 || count >= kMaxOperands) {
      TooLong(e.Size > 255 ? "operand longer than 255 characters" : "more than 255 operands");
      return 255;
    }
    e.Prec = CalcOperators[e.Op].Precedence;
    e.Prev = count - 1;
    e.Next = count + 1;
    e.Slot = -1;
    list[count++] = e;
    if (last) break;
  }
  if (count > 1) SortByPrecedence(list, count);
  if (CalcTempCount >= 254) {
    Fail("C-023 : ERROR : Too many calculations without BUFFC (more than 254)");
    return 255;
  }
  TCodeWriter& out = *AssemblyStream();
  out.WriteByte(ScriptInstructions[kMnCalc].Opcode);
  out.WriteByte(static_cast<uint8_t>(count));
  uint8_t types = 0;
  for (int32_t k = 0; k < count; ++k) {
    const std::string_view o = expr.substr(list[k].At, list[k].Size);
    const char c = o.empty() ? '\0' : o[0];
    if (c == '\'') {
      std::string text(o.size() >= 2 ? o.substr(1, o.size() - 2) : std::string_view());
      for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '\'' && text[i + 1] == '\'') text.erase(i, 1);
      out.WriteByte(kOperandString);
      out.WriteString(text);
      types |= kCalcTypeString;
    } else if (c == '$') {
      uint16_t temporary = 0;
      if (!ScriptProfile().TemporaryWord(o.substr(1), temporary)) {
        InvalidNumber(o);
        return 255;
      }
      out.WriteByte(kOperandTemporary);
      out.WriteWord(temporary);
      types |= LastCalcTypes;
    } else if (IsNumberStart(c)) {
      if (o.find('.') != std::string_view::npos) {
        float f = 0;
        if (!ScriptProfile().FloatWord(o, f)) {
          InvalidNumber(o);
          return 255;
        }
        out.WriteByte(kOperandFloat);
        out.WriteSingle(f);
        types |= kCalcTypeFloat;
      } else {
        int32_t n = 0;
        if (!ScriptProfile().IntWord(o, n)) {
          InvalidNumber(o);
          return 255;
        }
        out.WriteByte(kOperandInteger);
        out.WriteDWord(static_cast<uint32_t>(n));
        types |= kCalcTypeInteger;
      }
    } else {
      out.WriteByte(kOperandVariable);
      const uint16_t i = VarNameIndex(o);
      if (i == 0) {
        Fail("C-009-006 : ERROR : Unknown variable (" + Quoted(o) + ")");
        return 255;
      }
      out.WriteWord(i);
      if (const auto* v = static_cast<const TSVariable*>(VarNameTable[i].Current)) types |= TypeBit(v->Value->Kind);
    }
  }
  ++CalcTempCount;
  const uint8_t result = static_cast<uint8_t>(CalcTempCount & 255);
  if (count > 1) EmitCalcOps(out, list, count);
  out.WriteByte(255);
  LastCalcTypes = types;
  if ((types & kCalcTypeString) != 0 && (types & (kCalcTypeInteger | kCalcTypeFloat)) != 0)
    Fail("C-006 : ERROR : Incompatible types : String and Integer/Float");
  return result;
}

}  // namespace assembly

uint8_t CalcOpIndex(const std::string& Op) { return OperatorIndex(Op); }

bool IsNumberStart(char C) { return C == '+' || C == '-' || (C >= '0' && C <= '9'); }

uint8_t CompileCalc(const std::string& Expression) { return CompileCalcText(Expression); }
