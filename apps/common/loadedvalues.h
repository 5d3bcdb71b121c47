// Loaded values that a control cannot show as they are: a float whose text reads back as another
// float (an infinity, a NaN, a negative zero), a number outside a combo's items. The control keeps
// the loaded value and gives it back at a save for as long as the author leaves it as the load set
// it, so a file loaded and saved untouched keeps every such field bit for bit.
#pragma once

#include <cstdint>
#include <string>

#include "platform/stringgrid.h"

class QComboBox;
class QLineEdit;

namespace appcommon {

// The edit shows `text` (Windows-1252) for `value`. Reading it gives `value`, its very bits, while
// the edit still shows that text; any other text gives its value by ControlTextToFloat.
void ShowFloat(QLineEdit* edit, float value, const std::string& text);
float ReadFloat(const QLineEdit* edit);
// The same for a grid cell.
void ShowFloatCell(platform::StringGrid* grid, int col, int row, float value, const std::string& text);
float ReadFloatCell(const platform::StringGrid* grid, int col, int row);

// The combo selects item `value`; a value outside its items selects nothing and is kept. Reading
// it gives the selected item's index, else the kept value (-1 when none was kept).
void ShowItem(QComboBox* combo, int32_t value);
int32_t ReadItem(const QComboBox* combo);

}  // namespace appcommon
