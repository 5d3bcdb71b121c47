/*
 * Checks the global world state. The tests cover the values ResetWorldState leaves at start-up,
 * that a reset clears every map cell, and that ZeroMemory clears exactly the range given. They
 * also check that record types keep fixed sizes and field offsets, and how the info-screen
 * statistics track registered memory blocks and counters. The memory-block tests share a fixture
 * that initialises a fresh TInfoScreenData and offers 70 distinct int cells as block addresses.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

#include "engine/base/diagnostics.h"
#include "engine/base/statistics.h"
#include "engine/base/worldstate.h"
#include "tests/support/test_support.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_engine_base_worldstate_test {

namespace {

TEST(WorldState, StartUpDefaults) {
  // Resets first so the defaults hold whatever earlier tests in the unit changed.
  ResetWorldState();
  struct Row {
    const char* name;
    long long actual;
    long long expected;
  };
  // Values are read once here, after the reset, and widened to long long so fields of any integer
  // type fit one table.
  const Row rows[] = {
      {"LocalWorldChanged", LocalWorldChanged, 0},
      {"TextureFrameCount", TextureFrameCount, 0},
      {"GameRunning", GameRunning, 0},
      {"ActPlayer", ActPlayer, 1},
      {"LocalPlayer", LocalPlayer, 1},
      {"CurveSegments", CurveSegments, 5},
      {"CurveCommandsOn", CurveCommandsOn, 1},
      {"TrafficLightPeriod", TrafficLightPeriod, 40},
      {"ViewRange", ViewRange, 74},
      {"RunMode", RunMode, 2},
      {"GraphicsCaps.StencilWanted", GraphicsCaps.StencilWanted, 1},
      {"GraphicsCaps.ArbMultitexture", GraphicsCaps.ArbMultitexture, 0},
      {"GraphicsCaps.ExtCompiledVertexArray", GraphicsCaps.ExtCompiledVertexArray, 0},
      {"GameOptions[8]", GameOptions[8], 1},
      {"GameOptions[9] weather", GameOptions[9], 1},
      {"GameOptions[13] texture detail", GameOptions[13], 2},
      {"GameOptions[17] sound", GameOptions[17], 1},
      {"GameOptions[18] volume", GameOptions[18], 229},
      {"GameOptions[20] volume", GameOptions[20], 229},
      {"GameOptions[282]", GameOptions[282], 0},
      {"GameOptions[283]", GameOptions[283], 1},
      {"FreeBuildMode", FreeBuildMode, 0},
      {"EconomyHold", EconomyHold, 0},
      {"EconomyHoldCount", EconomyHoldCount, 0},
      {"GameMonth", GameMonth, 1},
      {"GameDay", GameDay, 0},
      {"GameYear", GameYear, 0},
      {"GameTime", GameTime, 0},
      {"GameSettings first byte", GameSettings.VehicleSetting, 1},
      {"GameSettings economy mode", GameSettings.EconomyMode, 0},
      {"GameSettings level", GameSettings.Level, 3},
      {"GameSettings fourth byte", GameSettings.Fourth, 2},
      {"CityCount", CityCount, 0},
      {"LandscapeDirty", LandscapeDirty, 1},
  };
  for (const Row& r : rows) EXPECT_EQ(r.actual, r.expected) << r.name;
  // SimSwitches entries 0 through 8 all start at 1.
  for (int i = 0; i <= 8; ++i) EXPECT_EQ(SimSwitches[i], 1) << "SimSwitches " << i;
  // The language name fills String[7] exactly: a length byte 7 at option byte 26.
  EXPECT_EQ(LanguageName(), "English");
  EXPECT_EQ(GameOptions[26], 7);
  EXPECT_EQ(std::memcmp(&GameOptions[27], "English", 7), 0);
}

// ZeroMemory clears exactly the bytes it is given, whole pages and ragged ends alike, leaves the
// bytes either side, and the cleared block stays writable for the next run. Pages are cleared the
// first time and again, inside pages cleared before and reaching past them: the cases run from
// the largest block down in one block, and from the smallest up in another.
TEST(WorldState, ZeroMemoryClearsTheBlockAndNothingElse) {
  constexpr size_t kPage = 4096;
  // Static page-aligned buffers make the page-sized offsets in the cases land exactly on page
  // boundaries. Two buffers keep the two orders from sharing history.
  alignas(kPage) static uint8_t largestFirst[6 * kPage];
  alignas(kPage) static uint8_t smallestFirst[6 * kPage];
  struct Case {
    size_t offset, size;
  };
  const Case cases[] = {{0, sizeof(largestFirst)}, {kPage, 3 * kPage}, {1, 4 * kPage}, {kPage - 1, 2 * kPage + 2},
                        {kPage + 5, kPage - 10}, {7, 3}, {3 * kPage, 0}};
  constexpr size_t kCases = std::size(cases);
  for (uint8_t* block : {largestFirst, smallestFirst}) {
    for (size_t k = 0; k < kCases; ++k) {
      // The first buffer runs the cases from the whole six-page block down to the empty one; the
      // second runs them from the empty one up.
      const Case& c = cases[block == largestFirst ? k : kCases - 1 - k];
      for (int round = 0; round < 2; ++round) {
        // Refilling with 0xAB before each run makes any byte cleared outside the range, or left
        // inside it, count as wrong. The empty range must leave every byte at 0xAB.
        std::memset(block, 0xAB, sizeof(largestFirst));
        ZeroMemory(block + c.offset, c.size);
        size_t wrong = 0;
        for (size_t i = 0; i < sizeof(largestFirst); ++i)
          wrong += block[i] != (i >= c.offset && i < c.offset + c.size ? 0 : 0xAB);
        EXPECT_EQ(wrong, 0u) << c.offset << "+" << c.size << " round " << round;
      }
    }
  }
}

// A reset leaves every map cell 0, however the run before left the maps.
TEST(WorldState, ResetClearsTheMaps) {
  for (int round = 0; round < 3; ++round) {
    // The stride changes each round, so each round leaves a different set of cells dirty before
    // the reset.
    for (int x = 0; x < kMapSize; x += 37 + round) {
      for (int z = x % 3; z < kMapSize; z += 101) {
        HeightMap[x][z] = static_cast<int16_t>(-1 - x);
        GroundMap[x][z] = WaterMap[x][z] = CellFlags[x][z] = ShadingMap[x][z] = 7;
      }
    }
    // The far corner is dirtied by hand so the last cell is nonzero whatever the stride reached.
    HeightMap[kMapSize - 1][kMapSize - 1] = HeightMap[0][0] = 9;
    ShadingMap[kMapSize - 1][kMapSize - 1] = CellFlags[0][0] = 9;
    ResetWorldState();
    size_t wrong = 0;
    for (int x = 0; x < kMapSize; ++x)
      for (int z = 0; z < kMapSize; ++z)
        wrong += HeightMap[x][z] != 0 || GroundMap[x][z] != 0 || WaterMap[x][z] != 0 || CellFlags[x][z] != 0 ||
                 ShadingMap[x][z] != 0;
    EXPECT_EQ(wrong, 0u) << "round " << round;
  }
}

TEST(WorldState, RecordSizes) {
  // Sizes and offsets are checked exactly, so adding, removing or resizing a field in these
  // records fails here.
  EXPECT_EQ(sizeof(TPlayer), 1528u);
  EXPECT_EQ(sizeof(TCity), 516u);
  EXPECT_EQ(sizeof(TYearFinance), 232u);
  EXPECT_EQ(sizeof(TBuildingType), 3376u);
  EXPECT_EQ(sizeof(TVehicleType), 1444u);
  EXPECT_EQ(sizeof(TCompiledScript), 60u);
  EXPECT_EQ(offsetof(TYearFinance, Balance), 0u);
  EXPECT_EQ(offsetof(TYearFinance, GoodsValueA), 10u);
  EXPECT_EQ(offsetof(TYearFinance, GoodsValueB), 14u);
  EXPECT_EQ(offsetof(TYearFinance, Year), 28u);
  EXPECT_EQ(offsetof(TYearFinance, RailStats), 32u);
  EXPECT_EQ(offsetof(TYearFinance, RoadStats), 104u);
  EXPECT_EQ(offsetof(TYearFinance, CreditInterest), 192u);
  EXPECT_EQ(offsetof(TYearFinance, OverdraftInterest), 196u);
  EXPECT_EQ(offsetof(TYearFinance, InterestIncome), 200u);
  EXPECT_EQ(offsetof(TYearFinance, Prizes), 204u);
  EXPECT_EQ(offsetof(TYearFinance, BuildingValue), 208u);
  EXPECT_EQ(offsetof(TYearFinance, WayValue), 212u);
  EXPECT_EQ(offsetof(TYearFinance, VehicleValue), 216u);
  EXPECT_EQ(offsetof(TYearFinance, Credit), 220u);
  EXPECT_EQ(offsetof(TYearFinance, RailLength), 224u);
  EXPECT_EQ(offsetof(TYearFinance, RoadLength), 228u);
}

class MemoryBlocks : public ::testing::Test {
 protected:
  void SetUp() override { InitInfoScreen(info_); }
  TInfoScreenData info_;
  // Seventy cells give more distinct addresses than there are block slots.
  int cells_[70] = {};
};

TEST_F(MemoryBlocks, SixtyFirstBlockWarnsAndTakesTheLastSlot) {
  // Slots count from 1, since BlockPointers[1] holds the first block in the next test. Sixty
  // blocks of 10 bytes fill slots 1 through 60.
  for (int i = 0; i < 60; ++i) AddMemoryBlock(info_, &cells_[i], 10, "Block" + std::to_string(i));
  EXPECT_EQ(info_.MaxBlocksUsed, 60u);
  EXPECT_EQ(info_.MaxBlockBytes, 600u);
  AddMemoryBlock(info_, &cells_[60], 1000, "Latecomer");
  EXPECT_EQ(info_.BlockPointers[60], &cells_[60]);
  EXPECT_EQ(info_.BlockNames[60].str(), "Latecomer");
  EXPECT_EQ(info_.MaxBlocksUsed, 60u);
  // The 61st block replaces the one in slot 60, so block 59's 10 bytes go and 1000 come: 600 - 10
  // + 1000 = 1590. MaxBlocksUsed stays 60 while BlockAdds counts every call.
  EXPECT_EQ(info_.MaxBlockBytes, 590u + 1000u);
  EXPECT_EQ(info_.BlockAdds, 61u);
}

TEST_F(MemoryBlocks, RemovedSlotIsReusedLowestFirstAndUnknownPointersChangeNothing) {
  for (int i = 0; i < 3; ++i) AddMemoryBlock(info_, &cells_[i], 100, "B");
  // cells_[1] was the second block added, so removing it empties slot 2.
  RemoveMemoryBlock(info_, &cells_[1]);
  EXPECT_EQ(info_.BlockPointers[2], nullptr);
  // cells_[50] was never registered, so this removal leaves every slot as it was.
  RemoveMemoryBlock(info_, &cells_[50]);
  EXPECT_EQ(info_.BlockPointers[1], &cells_[0]);
  EXPECT_EQ(info_.BlockPointers[3], &cells_[2]);
  AddMemoryBlock(info_, &cells_[9], 5, std::string(40, 'n'));
  EXPECT_EQ(info_.BlockPointers[2], &cells_[9]);
  // A 40-character name is kept as its first 30 characters.
  EXPECT_EQ(info_.BlockNames[2].str(), std::string(30, 'n'));
  EXPECT_EQ(info_.MaxBlocksUsed, 3u);
  // MaxBlockBytes is a peak. The total fell to 200 on removal and rose only to 205, below the 300
  // reached before; in the previous test 1590 rose above 600 and was recorded.
  EXPECT_EQ(info_.MaxBlockBytes, 300u);
}

TEST_F(MemoryBlocks, ClearingCountersLeavesRegisterAndRendererCounters) {
  AddMemoryBlock(info_, &cells_[0], 64, "Kept");
  info_.CallCounters[0][5] = 9;
  info_.CallCounters[3][209] = 4;
  info_.RendererCounters[7] = 11;
  info_.TextureBindCounts[1001] = 3;
  AddToCounter(info_, info_.CallCounters[2][0], 0xFFFFFFFFu);
  AddToCounter(info_, info_.CallCounters[2][0], 2);
  EXPECT_EQ(info_.CallCounters[2][0], 1u);  // wraps at 2^32
  // Only the call counters are zeroed; renderer counters, texture bind counts and block records
  // survive.
  ClearInfoCounters(info_);
  EXPECT_EQ(info_.CallCounters[0][5], 0u);
  EXPECT_EQ(info_.CallCounters[3][209], 0u);
  EXPECT_EQ(info_.RendererCounters[7], 11u);
  EXPECT_EQ(info_.TextureBindCounts[1001], 3u);
  EXPECT_EQ(info_.BlockPointers[1], &cells_[0]);
  EXPECT_EQ(info_.MaxBlockBytes, 64u);
}

TEST_F(MemoryBlocks, TickBanks) {
  // InitInfoScreen leaves bank 3; beginning a tick switches to bank 2 and ending it restores 3.
  EXPECT_EQ(info_.CounterBank, 3);
  InfoScreenBeginTick(info_);
  EXPECT_EQ(info_.CounterBank, 2);
  InfoScreenEndTick(info_);
  EXPECT_EQ(info_.CounterBank, 3);
}

}  // namespace

}  // namespace test_engine_base_worldstate_test
