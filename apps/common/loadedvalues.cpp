/*
 * Lets a control hand back, at a save, a loaded value it cannot show as typed. A line edit, a
 * combo box's edit or a grid cell remembers the text the load showed, plus a float's bits or a
 * flag byte, as a widget property or an item data role. A read gives the kept value only while the
 * shown text still equals that remembered text; otherwise it gives what the text says. Combo boxes
 * keep an index outside their items, spin boxes widen their range, and check boxes keep a byte
 * above 1.
 */
#include "apps/common/loadedvalues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidgetItem>
#include <QVariant>

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>

#include "apps/common/wintext.h"
#include "engine/base/text.h"

namespace appcommon {

namespace {

// Where a control keeps what the load gave it.
constexpr const char* kShownText = "loadedText";
// The float is kept as its uint32_t bit pattern, so a NaN's payload and the sign of a negative
// zero come back exact.
constexpr const char* kLoadedBits = "loadedFloatBits";
constexpr const char* kKeptItem = "keptItem";
constexpr const char* kOwnMinimum = "ownMinimum";
constexpr const char* kOwnMaximum = "ownMaximum";
constexpr const char* kKeptFlag = "keptFlag";
// Item data roles hold the same two things for a grid cell, apart from the text the cell displays.
constexpr int kShownTextRole = Qt::UserRole;
constexpr int kLoadedBitsRole = Qt::UserRole + 1;

// What the load kept while `text` is still the text the load put there (`shown`).
std::optional<uint32_t> KeptWhileShown(const QString& text, const QVariant& shown, const QVariant& kept) {
  // Both must be set. ShowText keeps only the text, so it yields nothing here. A float loaded as
  // NaN and shown as "NAN" gives its bits back while the text is "NAN"; once "1.5" is typed, it
  // gives nullopt.
  if (shown.isValid() && kept.isValid() && text == shown.toString()) return kept.toUInt();
  return std::nullopt;
}

// The loaded float while `shown` is still the text the load put there, else the text's value.
float LoadedOrTyped(const QString& text, const QVariant& shown, const QVariant& bits) {
  // bit_cast restores the very bits kept; only a changed text is parsed.
  if (const auto kept = KeptWhileShown(text, shown, bits)) return std::bit_cast<float>(*kept);
  return ControlTextToFloat(ToWinText(text));
}

}  // namespace

void ShowText(QLineEdit* edit, const std::string& text) {
  const QString shown = FromWinText(text);
  edit->setText(shown);
  // The property is kept for LoadedText and for KeptWhileShown's comparison at a read.
  edit->setProperty(kShownText, shown);
}

void ShowEditText(QComboBox* combo, const std::string& text) {
  const QString shown = FromWinText(text);
  combo->setEditText(shown);
  // The property sits on the combo box's line edit, so LoadedText(combo->lineEdit()) finds it.
  combo->lineEdit()->setProperty(kShownText, shown);
}

QString LoadedText(const QLineEdit* edit) { return edit->property(kShownText).toString(); }

void ShowTextCell(platform::StringGrid* grid, int col, int row, const std::string& text) {
  const QString shown = FromWinText(text);
  grid->setCell(col, row, shown);
  // setCell takes (col, row) while item takes (row, col). The item must exist after setCell, since
  // it is used unchecked.
  grid->item(row, col)->setData(kShownTextRole, shown);
}

QString LoadedTextCell(const platform::StringGrid* grid, int col, int row) {
  const QTableWidgetItem* item = grid->item(row, col);
  // A cell that was never set has no item and gives an empty string.
  return item ? item->data(kShownTextRole).toString() : QString();
}

void ShowFloat(QLineEdit* edit, float value, const std::string& text) {
  const QString shown = FromWinText(text);
  edit->setText(shown);
  edit->setProperty(kShownText, shown);
  // The shown text is set too, so LoadedText also sees a float's text.
  edit->setProperty(kLoadedBits, std::bit_cast<uint32_t>(value));
}

float ReadFloat(const QLineEdit* edit) {
  return LoadedOrTyped(edit->text(), edit->property(kShownText), edit->property(kLoadedBits));
}

bool ShowsKeptFloat(const QLineEdit* edit) {
  return KeptWhileShown(edit->text(), edit->property(kShownText), edit->property(kLoadedBits)).has_value();
}

bool ShowsKeptFloatCell(const platform::StringGrid* grid, int col, int row) {
  const QTableWidgetItem* item = grid->item(row, col);
  return item && KeptWhileShown(item->text(), item->data(kShownTextRole), item->data(kLoadedBitsRole)).has_value();
}

void ShowFigure(QLineEdit* edit, float value, const QString& text) {
  // A finite value is shown as plain text and read back by parsing. An infinity or NaN goes
  // through ShowFloat, which keeps its bits.
  if (std::isfinite(value))
    edit->setText(text);
  else
    ShowFloat(edit, value, ToWinText(text));
}

// The cell shows `shown` and keeps `loaded` beside it.
void ShowKeptCell(platform::StringGrid* grid, int col, int row, const QString& shown, uint32_t loaded) {
  // The same (col, row) versus (row, col) order applies as in ShowTextCell.
  grid->setCell(col, row, shown);
  QTableWidgetItem* item = grid->item(row, col);
  item->setData(kShownTextRole, shown);
  // The role holds float bits or a flag byte widened to 32 bits.
  item->setData(kLoadedBitsRole, loaded);
}

void ShowFloatCell(platform::StringGrid* grid, int col, int row, float value, const std::string& text) {
  ShowKeptCell(grid, col, row, FromWinText(text), std::bit_cast<uint32_t>(value));
}

float ReadFloatCell(const platform::StringGrid* grid, int col, int row) {
  const QTableWidgetItem* item = grid->item(row, col);
  // A missing item reads as 0.0f.
  if (!item) return 0.0f;
  return LoadedOrTyped(item->text(), item->data(kShownTextRole), item->data(kLoadedBitsRole));
}

void ShowFigureCell(platform::StringGrid* grid, int col, int row, float value, const QString& text) {
  if (std::isfinite(value))
    grid->setCell(col, row, text);
  else
    ShowFloatCell(grid, col, row, value, ToWinText(text));
}

void ShowFlagCell(platform::StringGrid* grid, int col, int row, uint8_t value, const QString& text) {
  ShowKeptCell(grid, col, row, text, value);
}

uint8_t ReadFlagCell(const platform::StringGrid* grid, int col, int row, uint8_t typed) {
  const QTableWidgetItem* item = grid->item(row, col);
  if (!item) return typed;
  const auto kept = KeptWhileShown(item->text(), item->data(kShownTextRole), item->data(kLoadedBitsRole));
  // The kept value came from a uint8_t, so the cast only narrows it back.
  return kept ? static_cast<uint8_t>(*kept) : typed;
}

void ShowItem(QComboBox* combo, int32_t value) {
  // With 3 items, value 5 selects nothing and keeps 5. Value 1 selects item 1 and clears any kept
  // value, so an earlier load's value cannot come back.
  const bool listed = value >= 0 && value < combo->count();
  combo->setCurrentIndex(listed ? value : -1);
  combo->setProperty(kKeptItem, listed ? QVariant() : QVariant(value));
}

int32_t ReadItem(const QComboBox* combo) {
  // A selected item wins over a kept value.
  if (combo->currentIndex() >= 0) return combo->currentIndex();
  const QVariant kept = combo->property(kKeptItem);
  return kept.isValid() ? kept.toInt() : -1;
}

void ShowSpin(QSpinBox* spin, int32_t value) {
  // The range the first call sees is recorded as the box's own, so widenings do not pile up. For
  // example, 0..100 with value 250 becomes 0..250; a later value of 50 returns the box to 0..100.
  if (!spin->property(kOwnMinimum).isValid()) {
    spin->setProperty(kOwnMinimum, spin->minimum());
    spin->setProperty(kOwnMaximum, spin->maximum());
  }
  const int32_t minimum = spin->property(kOwnMinimum).toInt(), maximum = spin->property(kOwnMaximum).toInt();
  spin->setRange(std::min(minimum, value), std::max(maximum, value));
  spin->setValue(value);
}

void ShowFlag(QCheckBox* box, uint8_t value) {
  box->setChecked(value != 0);
  // Only a byte above 1 is kept; 0 or 1 clears the property. With 7 kept, unchecking reads 0, and
  // checking again reads 7.
  box->setProperty(kKeptFlag, value > 1 ? QVariant(static_cast<unsigned>(value)) : QVariant());
}

uint8_t ReadFlag(const QCheckBox* box) {
  if (!box->isChecked()) return 0;
  const QVariant kept = box->property(kKeptFlag);
  return kept.isValid() ? static_cast<uint8_t>(kept.toUInt()) : 1;
}

}  // namespace appcommon
