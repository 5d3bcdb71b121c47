#include "apps/common/loadedvalues.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableWidgetItem>
#include <QVariant>

#include <bit>

#include "apps/common/wintext.h"
#include "engine/base/text.h"

namespace appcommon {

namespace {

// Where a control keeps what the load gave it.
constexpr const char* kShownText = "loadedText";
constexpr const char* kLoadedBits = "loadedFloatBits";
constexpr const char* kKeptItem = "keptItem";
constexpr int kShownTextRole = Qt::UserRole;
constexpr int kLoadedBitsRole = Qt::UserRole + 1;

// The loaded float while `shown` is still the text the load put there, else the text's value.
float LoadedOrTyped(const QString& text, const QVariant& shown, const QVariant& bits) {
  if (shown.isValid() && bits.isValid() && text == shown.toString()) return std::bit_cast<float>(bits.toUInt());
  return ControlTextToFloat(ToWinText(text));
}

}  // namespace

void ShowFloat(QLineEdit* edit, float value, const std::string& text) {
  const QString shown = FromWinText(text);
  edit->setText(shown);
  edit->setProperty(kShownText, shown);
  edit->setProperty(kLoadedBits, std::bit_cast<uint32_t>(value));
}

float ReadFloat(const QLineEdit* edit) {
  return LoadedOrTyped(edit->text(), edit->property(kShownText), edit->property(kLoadedBits));
}

void ShowFloatCell(platform::StringGrid* grid, int col, int row, float value, const std::string& text) {
  const QString shown = FromWinText(text);
  grid->setCell(col, row, shown);
  QTableWidgetItem* item = grid->item(row, col);
  item->setData(kShownTextRole, shown);
  item->setData(kLoadedBitsRole, std::bit_cast<uint32_t>(value));
}

float ReadFloatCell(const platform::StringGrid* grid, int col, int row) {
  const QTableWidgetItem* item = grid->item(row, col);
  if (!item) return 0.0f;
  return LoadedOrTyped(item->text(), item->data(kShownTextRole), item->data(kLoadedBitsRole));
}

void ShowItem(QComboBox* combo, int32_t value) {
  const bool listed = value >= 0 && value < combo->count();
  combo->setCurrentIndex(listed ? value : -1);
  combo->setProperty(kKeptItem, listed ? QVariant() : QVariant(value));
}

int32_t ReadItem(const QComboBox* combo) {
  if (combo->currentIndex() >= 0) return combo->currentIndex();
  const QVariant kept = combo->property(kKeptItem);
  return kept.isValid() ? kept.toInt() : -1;
}

}  // namespace appcommon
