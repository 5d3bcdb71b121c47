// The save's check of the controls against the document fields they fill. A text longer than its
// field, a character that Windows-1252 lacks, a control character its loaded text did not hold, a
// number outside its field's range (a float's too), or a number field whose text is not wholly a
// number refuses the save, with a message that names the field: written, the value would be cut,
// turned into '?', wrapped, saturated or taken from the text's leading digits without a word, and
// the file would load back as another document than the one shown.
#pragma once

#include <QChar>
#include <QString>

#include <cstdint>
#include <string>
#include <utility>

class QLineEdit;

namespace platform {
class StringGrid;
}

namespace appcommon {

// How a character of a one-line text field (an edit, an editable combo box's edit, a grid cell)
// stands to what the field takes from the author. A control character (a line break, a tab, a byte
// Windows-1252 leaves unassigned) or a line or paragraph separator shows as a blank, or not at all,
// and the file would get its byte; a character Windows-1252 lacks would be saved as '?'. The fields'
// validator judges what a change brings in by it, and the save judges what a text holds beyond
// what its load put there (TFieldCheck::Text).
enum class TCharFit { Fits, Control, NotWinText };
TCharFit OneLineCharFit(QChar c);

class TFieldCheck {
 public:
  // `document` names what is refused in the message ("vehicle", "building"), and `refusedAs`
  // what was not done with it ("saved"; a tool's check of its own fields: "made").
  explicit TFieldCheck(std::string document, std::string refusedAs = "saved")
      : document_(std::move(document)), refusedAs_(std::move(refusedAs)) {}

  // A one-line text field of `length` characters (any length where `length` is negative), judged
  // against `loaded`, the text the load put there (empty where none did). The loaded characters
  // stay as they are, so a loaded tab or unassigned byte saves back as it was; of the characters a
  // one-line field does not take (OneLineCharFit), the text may hold each only as often as the
  // loaded text held it. One more came in by some way that no field judged (the validator refuses
  // it from every way the author has): the save is the last guard, and refuses it.
  void Text(const std::string& field, const QString& text, const QString& loaded, int length);
  // The same for an edit (an editable combo box's too) or a grid cell, against the text the load
  // put there (ShowText, ShowEditText, ShowTextCell in loadedvalues.h).
  void TextField(const std::string& field, const QLineEdit* edit, int length);
  void TextCell(const std::string& field, const platform::StringGrid* grid, int col, int row, int length);
  // A text of any length: only its characters are checked.
  void Characters(const std::string& field, const QString& text);
  // A whole-number field from `min` to `max`: the text, blanks around it aside, is one whole
  // number in that range (ControlTextIntFits); an empty text stands for 0.
  void Number(const std::string& field, const QString& text, int64_t min, int64_t max);
  void Byte(const std::string& field, const QString& text) { Number(field, text, 0, UINT8_MAX); }
  void Word(const std::string& field, const QString& text) { Number(field, text, 0, UINT16_MAX); }
  void Int32(const std::string& field, const QString& text) { Number(field, text, INT32_MIN, INT32_MAX); }
  // A float field (a grid cell): it still shows the value a load put there (ShowFloat, also "INF"
  // or "NAN"), or its text, blanks around it aside, is wholly a number (ControlTextIsFloat) within
  // the float range (ControlTextFloatFits); an empty text stands for 0.
  void Float(const std::string& field, const QLineEdit* edit);
  void FloatCell(const std::string& field, const platform::StringGrid* grid, int col, int row);
  // The float cells of columns `firstCol`..`lastCol` and rows `firstRow`..`lastRow`, each named
  // "<name> <row>, <the column's heading>" ("Points 3, X").
  void FloatCells(const std::string& name, const platform::StringGrid* grid, int firstCol, int lastCol, int firstRow,
                  int lastRow);

  // A refusal found by a check of the caller's own: "The <document> was not saved: <field> <why>".
  void Refuse(const std::string& field, const std::string& why) { refuse(field, why); }

  // The first refusal's text; empty while every field fits.
  const std::string& Problem() const { return problem_; }
  // True when every field fits; otherwise the first refusal is shown in a box with `caption`.
  bool Passed(const std::string& caption) const;

 private:
  void refuse(const std::string& field, const std::string& why);
  void floatText(const std::string& field, const QString& text, bool shownByLoad);

  std::string document_, refusedAs_, problem_;
};

}  // namespace appcommon
