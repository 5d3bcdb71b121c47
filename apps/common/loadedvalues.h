// Loaded values that a control cannot show as they are: a float whose text reads back as another
// float (an infinity, a NaN, a negative zero), a number outside a combo's items or a spin box's
// range, a flag byte other than 0 and 1. The control keeps
// the loaded value and gives it back at a save for as long as the author leaves it as the load set
// it, so a file loaded and saved untouched keeps every such field bit for bit. A text field keeps
// the text its load put there, against which the save judges what the author added.
#pragma once

#include <cstdint>
#include <string>

#include "platform/stringgrid.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QString;

namespace appcommon {

// The edit (an editable combo box's edit, a grid cell) shows the text field's `text`
// (Windows-1252) and keeps it as the loaded text: the save judges only what the text holds beyond
// it (TFieldCheck::TextField), so a loaded tab or unassigned byte stays.
void ShowText(QLineEdit* edit, const std::string& text);
void ShowEditText(QComboBox* combo, const std::string& text);
void ShowTextCell(platform::StringGrid* grid, int col, int row, const std::string& text);
// The text a load put in the edit (the cell); empty where none did. The text a float's load showed
// counts too (ShowFloat).
QString LoadedText(const QLineEdit* edit);
QString LoadedTextCell(const platform::StringGrid* grid, int col, int row);

// The edit shows `text` (Windows-1252) for `value`. Reading it gives `value`, its very bits, while
// the edit still shows that text; any other text gives its value by ControlTextToFloat.
void ShowFloat(QLineEdit* edit, float value, const std::string& text);
float ReadFloat(const QLineEdit* edit);
// The same for a grid cell.
void ShowFloatCell(platform::StringGrid* grid, int col, int row, float value, const std::string& text);
float ReadFloatCell(const platform::StringGrid* grid, int col, int row);
// Whether the edit (the cell) still shows the text a ShowFloat (ShowFloatCell) put there: reading
// it gives the value shown, also where that text ("INF", "NAN") is no number a typed text reads as.
bool ShowsKeptFloat(const QLineEdit* edit);
bool ShowsKeptFloatCell(const platform::StringGrid* grid, int col, int row);
// A figure a tool worked out, shown as `text`. A finite one is read from its text, as if typed;
// one beyond the float range shows as "INF" or "NAN", which no typed text reads as, and is kept
// as ShowFloat keeps a loaded one, so the save stores what is shown.
void ShowFigure(QLineEdit* edit, float value, const QString& text);
void ShowFigureCell(platform::StringGrid* grid, int col, int row, float value, const QString& text);
// A grid cell showing `text` for the flag byte `value`: reading it gives `value` while the cell
// still shows that text, any other text `typed`.
void ShowFlagCell(platform::StringGrid* grid, int col, int row, uint8_t value, const QString& text);
uint8_t ReadFlagCell(const platform::StringGrid* grid, int col, int row, uint8_t typed);

// The combo selects item `value`; a value outside its items selects nothing and is kept. Reading
// it gives the selected item's index, else the kept value (-1 when none was kept).
void ShowItem(QComboBox* combo, int32_t value);
int32_t ReadItem(const QComboBox* combo);

// The spin box shows `value` (read it by its value()). Clamped to the box's own range, a plain
// load and save would change the field without a word; a value outside that range widens it just
// enough to show the value, so the box shows what a save stores. The widening holds until the
// next call, which starts again from the box's own range (the one it had at the first call).
void ShowSpin(QSpinBox* spin, int32_t value);

// The box is checked for any byte but 0. A byte other than 0 and 1 is kept: reading the box gives
// it while the box is still checked, else 1 for checked and 0 for unchecked.
void ShowFlag(QCheckBox* box, uint8_t value);
uint8_t ReadFlag(const QCheckBox* box);

}  // namespace appcommon
