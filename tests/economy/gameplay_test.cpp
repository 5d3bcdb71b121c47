/*
 * Checks two things. While no game runs, GameplayTick leaves GameTime, GameDay and GameMonth at
 * the values ResetWorldState gives them. Under the building profile, BuildingGameplayStart writes
 * the SYS header and its start line into a fresh debug file.
 */
#include <gtest/gtest.h>

#include "economy/gameplay.h"
#include "engine/base/diagnostics.h"
#include "engine/base/worldstate.h"
#include "tests/support/test_support.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_economy_gameplay_test {

namespace {

TEST(GameplayTick, DoesNothingWhileTheGameIsNotRunning) {
  ResetWorldState();
  for (int i = 0; i < 500; ++i) GameplayTick();
  EXPECT_EQ(GameTime, 0u);
  EXPECT_EQ(GameDay, 0);
  EXPECT_EQ(GameMonth, 1);
}

TEST(BuildingGameplayStart, AFreshBuildingLogHoldsTheHeaderAndTheStartLine) {
  const std::string folder = testing_support::MakeTempFolder("gameplay");
  sys_test::SetLogFolder(folder);
  SYS_SetProfile(kBuildingSysProfile);
  SYS_InitDebugFile(false);
  BuildingGameplayStart();
  // Before the file is read, the engine profile comes back and the file is marked closed, so the
  // building profile's open debug file does not carry into later tests.
  SYS_SetProfile(kEngineSysProfile);
  DebugFileOpen = false;
  EXPECT_EQ(testing_support::ReadFileBytes(folder + "SYS_debug.txt"),
            "Ostrel Debugfile (initialized by SYS)\r\nGameplay Initialization\r\n");
}

}  // namespace

}  // namespace test_economy_gameplay_test
