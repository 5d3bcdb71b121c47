/*
 * Gathers the save's checks of form fields: every check that fails hands refuse a sentence naming
 * the field, and Passed shows the kept sentence in a message box and answers false. Text checks
 * judge each character with OneLineCharFit, forgiving as many of each refused character as the
 * loaded text held, then the length. Number and float checks go through the control-text readers
 * and quote at most 40 characters of the text. A float text that ShowsKeptFloat reports as still
 * the loaded one is not judged.
 */
#include "apps/common/fieldcheck.h"

#include <QHash>
#include <QLineEdit>

#include "apps/common/loadedvalues.h"
#include "apps/common/wintext.h"
#include "engine/base/text.h"
#include "platform/platform.h"

namespace appcommon {

namespace {

// A character's code as "U+0414".
std::string CodeOf(QChar c) { return "U+" + QString("%1").arg(c.unicode(), 4, 16, QChar('0')).toUpper().toStdString(); }

// The largest float, as a number field takes it.
constexpr const char* kFloatMax = "3.4028235e38";

}  // namespace

// The control test comes first, so a character that is both a control and missing from
// Windows-1252 counts as Control.
TCharFit OneLineCharFit(QChar c) {
  const QChar::Category k = c.category();
  if (k == QChar::Other_Control || k == QChar::Separator_Line || k == QChar::Separator_Paragraph)
    return TCharFit::Control;
  return platform::WinByteOf(c.unicode()) < 0 ? TCharFit::NotWinText : TCharFit::Fits;
}

// Only the first refusal is kept: later checks still run but change nothing, so the message names
// the first failing field in call order.
void TFieldCheck::refuse(const std::string& field, const std::string& why) {
  if (problem_.empty()) problem_ = "The " + document_ + " was not " + refusedAs_ + ": " + field + " " + why;
}

void TFieldCheck::Characters(const std::string& field, const QString& text) {
  const qsizetype bad = FirstNonWinChar(text);
  if (bad < 0) return;
  refuse(field, "cannot keep the character " + CodeOf(text[bad]) + " (character " + std::to_string(bad + 1) +
                    "): the file keeps Windows-1252 characters only.");
}

void TFieldCheck::Text(const std::string& field, const QString& text, const QString& loaded, int length) {
  // How often the loaded text holds each character a one-line field does not take: so many stay.
  QHash<char16_t, qsizetype> kept;
  // Example: loaded "a\tb\t" keeps two tabs; the text "\t\tx\t" uses both on its first two tabs
  // and is refused at its third, as character 4.
  for (const QChar c : loaded)
    if (OneLineCharFit(c) != TCharFit::Fits) ++kept[c.unicode()];
  for (qsizetype i = 0; i < text.size(); ++i) {
    const TCharFit fit = OneLineCharFit(text[i]);
    if (fit == TCharFit::Fits) continue;
    if (qsizetype& left = kept[text[i].unicode()]; left > 0) {
      --left;
      continue;
    }
    const char* why = fit == TCharFit::Control
                          ? "a one-line field takes no line breaks, tabs or other control characters."
                          : "the file keeps Windows-1252 characters only.";
    refuse(field,
           "cannot keep the character " + CodeOf(text[i]) + " (character " + std::to_string(i + 1) + "): " + why);
    break;
  }
  // A negative length skips this check; the size counts UTF-16 units. After a character refusal
  // this one changes nothing.
  if (length >= 0 && text.size() > length)
    refuse(field, "keeps at most " + std::to_string(length) + " characters, not " + std::to_string(text.size()) + ".");
}

void TFieldCheck::TextField(const std::string& field, const QLineEdit* edit, int length) {
  Text(field, edit->text(), LoadedText(edit), length);
}

void TFieldCheck::TextCell(const std::string& field, const platform::StringGrid* grid, int col, int row, int length) {
  Text(field, grid->cell(col, row), LoadedTextCell(grid, col, row), length);
}

void TFieldCheck::Number(const std::string& field, const QString& text, int64_t min, int64_t max) {
  if (ControlTextIntFits(ToWinText(text), min, max)) return;
  refuse(field, "keeps whole numbers from " + std::to_string(min) + " to " + std::to_string(max) + ", not \"" +
                    ToWinText(text.left(40)) + "\".");
}

void TFieldCheck::floatText(const std::string& field, const QString& text, bool shownByLoad) {
  // The loaded figure is saved as it was read, so only a text the author changed is judged.
  if (shownByLoad) return;
  const std::string typed = ToWinText(text);
  const std::string shown = "\"" + ToWinText(text.left(40)) + "\".";
  // The control reading takes the number at the start of the text: "2,25" would be saved as 2 and
  // "abc" as 0 without a word, so only a text that is wholly a number is saved.
  if (!ControlTextIsFloat(typed))
    refuse(field, "keeps numbers written like 2.5, -0.75 or 1.5e3, not " + shown);
  // Beyond the float range the reading gives the largest float, which is not the number typed.
  else if (!ControlTextFloatFits(typed))
    refuse(field, std::string("keeps numbers from -") + kFloatMax + " to " + kFloatMax + ", not " + shown);
}

void TFieldCheck::Float(const std::string& field, const QLineEdit* edit) {
  floatText(field, edit->text(), ShowsKeptFloat(edit));
}

void TFieldCheck::FloatCell(const std::string& field, const platform::StringGrid* grid, int col, int row) {
  floatText(field, grid->cell(col, row), ShowsKeptFloatCell(grid, col, row));
}

void TFieldCheck::FloatCells(const std::string& name, const platform::StringGrid* grid, int firstCol, int lastCol,
                             int firstRow, int lastRow) {
  // Rows and columns are inclusive; each field is named by the row number and the column's header
  // text in row 0, as "Vertex 3, X".
  for (int row = firstRow; row <= lastRow; ++row)
    for (int col = firstCol; col <= lastCol; ++col)
      FloatCell(name + " " + std::to_string(row) + ", " + ToWinText(grid->cell(col, 0)), grid, col, row);
}

bool TFieldCheck::Passed(const std::string& caption) const {
  // With no refusal nothing is shown and the save goes on.
  if (problem_.empty()) return true;
  platform::MessageBox(caption, problem_);
  return false;
}

}  // namespace appcommon
