/*
 * Tests SetMouseMode and InitUserInterface with a cursor table filled with 100 plus its index, so
 * each expected cursor reads directly as a mode. SetUp saves both global tables, rewrites them,
 * reruns InitUserInterface and installs a tutorial hook that records every report. TearDown
 * restores the tables and reruns InitUserInterface, so no test sees another's state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/worldstate.h"
#include "engine/gui/mousemode.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_engine_gui_mousemode_test {

namespace {

// Each pair holds the event code and the first byte behind the hook's data pointer. The tests
// expect code 1 with the mode just set.
std::vector<std::pair<uint8_t, uint8_t>> g_events;  // (code, mode read from the data)
void RecordTutorialEvent(uint8_t code, const void* data) {
  g_events.emplace_back(code, *static_cast<const uint8_t*>(data));
}

class MouseModes : public ::testing::Test {
 protected:
  void SetUp() override {
    // Capturing starts before InitUserInterface runs, so its start-up line is the first line the
    // last test finds.
    testing_support::CaptureDebugger();
    std::memcpy(savedTable_, CursorTable, sizeof(CursorTable));
    std::memcpy(savedSpecial_, SpecialBuildingTypes, sizeof(SpecialBuildingTypes));
    // With 100 + i, mode 3 gives cursor 103 and mode 255 gives 355, which still fits in uint16_t.
    for (int i = 0; i < kCursorTableSize; ++i) CursorTable[i] = static_cast<uint16_t>(100 + i);
    // Entries 5 and 8 name building types 40 and 41. A selected type 40 in mode 25 then gets
    // cursor 105, and type 41 in mode 26 gets cursor 106.
    SpecialBuildingTypes[5] = 40;
    SpecialBuildingTypes[8] = 41;
    InitUserInterface();
    g_events.clear();
    ui_hooks::TutorialEvent = RecordTutorialEvent;
  }
  void TearDown() override {
    ui_hooks::TutorialEvent = nullptr;
    std::memcpy(CursorTable, savedTable_, sizeof(CursorTable));
    std::memcpy(SpecialBuildingTypes, savedSpecial_, sizeof(SpecialBuildingTypes));
    InitUserInterface();
    platform::SetDebuggerSink(nullptr);
  }
  uint16_t savedTable_[kCursorTableSize];
  uint16_t savedSpecial_[10];
};

TEST_F(MouseModes, ModeTakesItsCursorEndsAFixedPickAndIsReportedEveryTime) {
  FixedPickActive = 1;
  SetMouseMode(3);
  EXPECT_EQ(MouseMode, 3);
  EXPECT_EQ(MouseModeChanged, 1);
  EXPECT_EQ(MouseCursor, 103);
  EXPECT_EQ(FixedPickActive, 0);
  MouseModeChanged = 0;
  FixedPickActive = 1;
  SetMouseMode(3);  // the same mode again still counts as a change
  EXPECT_EQ(MouseModeChanged, 1);
  EXPECT_EQ(FixedPickActive, 0);
  EXPECT_EQ(g_events, (std::vector<std::pair<uint8_t, uint8_t>>{{1, 3}, {1, 3}}));
}

TEST_F(MouseModes, SpecialBuildingTypesBorrowTheCursorsOfModesFiveAndSix) {
  struct Case {
    uint8_t mode;
    uint16_t building;
    uint16_t cursor;
  };
  // Type 7 is not special and keeps mode 25's own cursor. The special types borrow only in modes
  // 25 and 26: type 40 in mode 24 and type 41 in mode 27 keep 124 and 127.
  const Case cases[] = {
      {25, 7, 125}, {25, 40, 105}, {26, 41, 106}, {24, 40, 124}, {27, 41, 127},
  };
  for (const Case& c : cases) {
    SelectedBuildingType = c.building;
    SetMouseMode(c.mode);
    EXPECT_EQ(MouseCursor, c.cursor) << int(c.mode) << " " << c.building;
  }
  // Both special entries name the same type: the second test wins.
  SpecialBuildingTypes[8] = 40;
  SelectedBuildingType = 40;
  SetMouseMode(26);
  EXPECT_EQ(MouseCursor, 106);
}

// Every mode value, the game's mode 34 among them, has a cursor entry of its own.
TEST_F(MouseModes, EveryModeValueTakesItsOwnCursor) {
  for (int mode : {3, 31, 32, 34, 200, 255}) {
    MouseModeChanged = 0;
    SetMouseMode(static_cast<uint8_t>(mode));
    EXPECT_EQ(MouseMode, mode);
    EXPECT_EQ(MouseModeChanged, 1);
    EXPECT_EQ(MouseCursor, 100 + mode);
  }
  // Each of the six calls reports once, even when a mode is set again.
  EXPECT_EQ(g_events.size(), 6u);
  EXPECT_EQ(g_events.back(), (std::pair<uint8_t, uint8_t>{1, 255}));
}

TEST_F(MouseModes, UnitStartClearsTheStateAndWithoutATutorialHookTheModeIsStillSet) {
  EXPECT_EQ(testing_support::DebuggerLines(), (std::vector<std::string>{"Initializing userinterface-variables..."}));
  // With no hook, the report is skipped, but the mode and cursor are still set.
  ui_hooks::TutorialEvent = nullptr;
  SelectedBuildingType = 9;
  SetMouseMode(2);
  EXPECT_EQ(MouseMode, 2);
  EXPECT_EQ(MouseCursor, 102);
  // Mode, change flag, cursor and selected building type all return to zero.
  InitUserInterface();
  EXPECT_EQ(MouseMode, 0);
  EXPECT_EQ(MouseModeChanged, 0);
  EXPECT_EQ(MouseCursor, 0);
  EXPECT_EQ(SelectedBuildingType, 0);
}

}  // namespace

}  // namespace test_engine_gui_mousemode_test
