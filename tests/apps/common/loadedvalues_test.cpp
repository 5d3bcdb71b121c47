#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include <bit>
#include <cstdint>
#include <limits>

#include "apps/common/loadedvalues.h"
#include "engine/base/text.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_apps_common_loadedvalues_test {

namespace {

uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// Floats whose text reads back as another float: an infinity of each sign, NaNs with a payload and
// a sign, a negative zero; and one that reads back as itself.
const float kLoaded[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                         std::bit_cast<float>(0x7FC01234u), std::bit_cast<float>(0xFF800001u), -0.0f, 12.5f};

TEST(LoadedValues, AFloatLeftAsLoadedReadsBackItsBitsAndATypedTextItsValue) {
  QLineEdit edit;
  platform::StringGrid grid(3, 3, 1, 1);
  for (const float x : kLoaded) {
    SCOPED_TRACE(FloatToStrExact(2, x));
    appcommon::ShowFloat(&edit, x, FloatToStrExact(2, x));
    appcommon::ShowFloatCell(&grid, 2, 1, x, FloatToStrExact(2, x));
    EXPECT_EQ(edit.text().toStdString(), FloatToStrExact(2, x));
    EXPECT_EQ(Bits(appcommon::ReadFloat(&edit)), Bits(x));
    EXPECT_EQ(Bits(appcommon::ReadFloatCell(&grid, 2, 1)), Bits(x));
    EXPECT_TRUE(appcommon::ShowsKeptFloat(&edit));
    EXPECT_TRUE(appcommon::ShowsKeptFloatCell(&grid, 2, 1));
    // Typed away and back to the shown text: still the loaded value.
    edit.selectAll();
    edit.insert("7");
    EXPECT_EQ(appcommon::ReadFloat(&edit), 7.0f);
    EXPECT_FALSE(appcommon::ShowsKeptFloat(&edit));
    edit.setText(QString::fromStdString(FloatToStrExact(2, x)));
    EXPECT_EQ(Bits(appcommon::ReadFloat(&edit)), Bits(x));
    EXPECT_TRUE(appcommon::ShowsKeptFloat(&edit));
    // Another text is read as typed, in the edit and in the cell.
    edit.setText("1e39");
    grid.setCell(2, 1, "-2.5x");
    EXPECT_EQ(appcommon::ReadFloat(&edit), std::numeric_limits<float>::max());
    EXPECT_EQ(appcommon::ReadFloatCell(&grid, 2, 1), -2.5f);
  }
  // Controls a load never filled read their text; so does a cell next to a filled one.
  QLineEdit fresh;
  fresh.setText("INF");
  EXPECT_EQ(appcommon::ReadFloat(&fresh), 0.0f);
  grid.setCell(1, 1, "0.25");
  EXPECT_EQ(appcommon::ReadFloatCell(&grid, 1, 1), 0.25f);
  EXPECT_FALSE(appcommon::ShowsKeptFloat(&fresh));
  EXPECT_FALSE(appcommon::ShowsKeptFloatCell(&grid, 1, 1));
  EXPECT_FALSE(appcommon::ShowsKeptFloatCell(&grid, 2, 2));  // a cell without an item
}

// A tool's figure is read from the text it shows, as a typed one; one beyond the float range shows
// as "INF" or "NAN", which no typed text reads as, and is kept as a load keeps it.
TEST(LoadedValues, AToolsFigureIsReadFromItsTextOrKeptWhereNoTextReadsAsIt) {
  QLineEdit edit;
  platform::StringGrid grid(3, 3, 1, 1);
  const struct {
    float value;
    const char* text;
    float read;
    bool kept;
  } cases[] = {
      {12.345f, "12.35", 12.35f, false},
      {std::numeric_limits<float>::infinity(), "INF", std::numeric_limits<float>::infinity(), true},
      {-std::numeric_limits<float>::infinity(), "-INF", -std::numeric_limits<float>::infinity(), true},
      {std::bit_cast<float>(0x7FC01234u), "NAN", std::bit_cast<float>(0x7FC01234u), true},
      {-0.25f, "-0.3", -0.3f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    appcommon::ShowFigure(&edit, c.value, c.text);
    appcommon::ShowFigureCell(&grid, 1, 2, c.value, c.text);
    EXPECT_EQ(edit.text(), c.text);
    EXPECT_EQ(grid.cell(1, 2), c.text);
    EXPECT_EQ(Bits(appcommon::ReadFloat(&edit)), Bits(c.read));
    EXPECT_EQ(Bits(appcommon::ReadFloatCell(&grid, 1, 2)), Bits(c.read));
    EXPECT_EQ(appcommon::ShowsKeptFloat(&edit), c.kept);
    EXPECT_EQ(appcommon::ShowsKeptFloatCell(&grid, 1, 2), c.kept);
  }
}

TEST(LoadedValues, AComboKeepsAValueOutsideItsItemsUntilAnItemIsPicked) {
  QComboBox combo;
  combo.addItems({"None", "Steam", "Electro"});
  const struct {
    int32_t loaded, selected;
  } cases[] = {{1, 1}, {0, 0}, {2, 2}, {3, -1}, {50, -1}, {255, -1}, {-1, -1}, {-7, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loaded);
    appcommon::ShowItem(&combo, c.loaded);
    EXPECT_EQ(combo.currentIndex(), c.selected);
    EXPECT_EQ(appcommon::ReadItem(&combo), c.loaded);
  }
  // The author picks an item: it is what a save takes, and a later load keeps its own value.
  appcommon::ShowItem(&combo, 9);
  combo.setCurrentIndex(0);
  EXPECT_EQ(appcommon::ReadItem(&combo), 0);
  appcommon::ShowItem(&combo, 2);
  combo.setCurrentIndex(-1);
  EXPECT_EQ(appcommon::ReadItem(&combo), -1);  // nothing kept from the earlier load
}

TEST(LoadedValues, ASpinBoxWidensItsRangeForALoadedValueUntilTheNextLoad) {
  QSpinBox spin;
  spin.setRange(1, 30);
  const struct {
    int32_t loaded, minimum, maximum;
  } cases[] = {{200, 1, 200}, {12, 1, 30}, {0, 0, 30}, {-2147483647 - 1, -2147483647 - 1, 30}, {30, 1, 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loaded);
    appcommon::ShowSpin(&spin, c.loaded);
    EXPECT_EQ(spin.value(), c.loaded);
    EXPECT_EQ(spin.minimum(), c.minimum);
    EXPECT_EQ(spin.maximum(), c.maximum);
  }
}

TEST(LoadedValues, AFlagByteOtherThanZeroOrOneIsKeptWhileItsBoxStaysChecked) {
  QCheckBox box;
  platform::StringGrid grid(3, 3, 1, 1);
  for (const int loaded : {0, 1, 2, 128, 255}) {
    SCOPED_TRACE(loaded);
    appcommon::ShowFlag(&box, static_cast<uint8_t>(loaded));
    appcommon::ShowFlagCell(&grid, 1, 1, static_cast<uint8_t>(loaded), loaded ? "True" : "False");
    EXPECT_EQ(box.isChecked(), loaded != 0);
    EXPECT_EQ(appcommon::ReadFlag(&box), loaded);
    EXPECT_EQ(appcommon::ReadFlagCell(&grid, 1, 1, 9), loaded);
    // Changed by the author: 1 or 0, and the cell's typed value.
    box.setChecked(loaded == 0);
    EXPECT_EQ(appcommon::ReadFlag(&box), loaded == 0 ? 1 : 0);
    grid.setCell(1, 1, loaded ? "False" : "True");
    EXPECT_EQ(appcommon::ReadFlagCell(&grid, 1, 1, 9), 9);
  }
  // A box a load never set reads as it is checked; a later load of 1 keeps nothing of a 255 before.
  QCheckBox fresh;
  fresh.setChecked(true);
  EXPECT_EQ(appcommon::ReadFlag(&fresh), 1);
  appcommon::ShowFlag(&box, 255);
  appcommon::ShowFlag(&box, 1);
  EXPECT_EQ(appcommon::ReadFlag(&box), 1);
}

}  // namespace

}  // namespace test_apps_common_loadedvalues_test
