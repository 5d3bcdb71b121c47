// The goods driver: each process runs its speed's worth of steps per tick in its economy, the
// re-tuning of every process, the status line, the month of the simple economy, the delete
// notices, and the start of a new game's processes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "economy/goods/driver.h"
#include "economy/goods/events.h"
#include "economy/goods/processframe.h"
#include "tests/economy/goods/goods_fixture.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_economy_goods_driver_test {

namespace {

using goods_testing::GoodsTest;

// Each counting stub adds one entry here, in call order, so a test can see how many steps each
// hooked process ran and in what order; FNG's entry also records the speed it saw.
std::vector<std::string> g_calls;

void CountFNG(TPPFoundNewGoodsways& p) { g_calls.push_back("FNG " + std::to_string(p.Speed)); }
void CountRPW(TPPRecalcProductionWays&) { g_calls.push_back("RPW"); }
void CountCG(TPPCreateGoods&) { g_calls.push_back("CG"); }

class GoodsDriver : public GoodsTest {
 protected:
  // Only FNG, RPW and CG are swapped for counters; the other processes (FGS, USR, IVMove) still
  // run their real steps, which is why their phases and cursors are checked instead.
  void SetUp() override {
    GoodsTest::SetUp();
    g_calls.clear();
    goods_process_hooks::FoundNewGoodswaysStep = CountFNG;
    goods_process_hooks::RecalcProductionWaysStep = CountRPW;
    goods_process_hooks::CreateGoodsStep = CountCG;
  }
};

TEST_F(GoodsDriver, EachProcessRetunesFromTheStepsOfItsLastPass) {
  // A pass that took 3,000,000 steps over the process's period gives 201: warned about, run at 100.
  SetCreateGoodsPeriod(4000);
  struct Case {
    TGoodsProcess Process;
    uint32_t Period;
    std::string Text;
  };
  // With speed 200 over a pass of one whole period, the new speed is steps / period + 1. For FNG
  // that is 200 x 15000 / 15000 + 1 = 201. USR's period of 20 fits its own rule of steps / 1000 x
  // 50, giving 4000 / 1000 x 50 + 1 = 201.
  const Case cases[] = {
      {TGoodsProcess::FoundNewGoodsways, 15000, "Warning: Goods_FNG: TPPFoundNewGoodsways.speed shuld set to: "},
      {TGoodsProcess::RecalcProductionWays, 6000, "Warning: Goods_RPW: TPPRecalcProductionWays.speed shuld set to: "},
      {TGoodsProcess::FoundGoodsStation, 15000, "Warning: Goods_FGS: TPPFoundGoodsStation.speed shuld set to: "},
      {TGoodsProcess::UpdateStationRating, 20, "Warning: Goods_USR: TPPUpdateStationRating.speed shuld set to: "},
      {TGoodsProcess::CreateGoods, 4000, "Warning: Goods_CG: TPPCreateGoods.speed shuld set to: "},
      {TGoodsProcess::IVMove, 500, "Warning: Goods_IVMove: TPPIVMove.speed shuld set to: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    testing_support::Warnings().clear();
    // 200 steps a tick over the whole period (3,000,000 steps over 15,000 ticks).
    int32_t speed = 200;
    // Starting the pass exactly one period ago makes the steps per period equal the speed; the
    // retune then restarts the pass at kNow.
    uint32_t start = kNow - c.Period;
    RetuneGoodsProcess(c.Process, speed, start);
    EXPECT_EQ(speed, 100);
    EXPECT_EQ(start, kNow);
    // The warning carries the computed 201, not the 100 the speed is actually set to.
    EXPECT_EQ(Warnings(), std::vector<std::string>{c.Text + "201"});
    // A quiet pass of half the period at speed 10 asks for 6.
    speed = 10;
    // Half a period at speed 10 is 5 x period steps, which is 5 per period, plus 1 gives 6.
    start = kNow - c.Period / 2;
    RetuneGoodsProcess(c.Process, speed, start);
    EXPECT_EQ(speed, 6);
  }
}

TEST_F(GoodsDriver, TheStepsOfThePassStartRetuneTheirOwnProcess) {
  // The fields are speed, pass start, station cursor and phase. At phase 0 the step retunes,
  // clears the cursor and goes on to phase 1. Here 200 x 15000 = 3,000,000 steps over IVMove's
  // period of 500 gives 6000 + 1 = 6001, which is warned about and run at 100.
  PPIVMove = {200, kNow - 15000, 77, 0};
  IVMoveStep(PPIVMove);
  EXPECT_EQ(PPIVMove.Speed, 100);
  EXPECT_EQ(PPIVMove.StationCursor, 0u);
  EXPECT_EQ(PPIVMove.Phase, 1);
  EXPECT_EQ(Warnings(), std::vector<std::string>{"Warning: Goods_IVMove: TPPIVMove.speed shuld set to: 6001"});
  PPFoundGoodsStation.Speed = 200;
  PPFoundGoodsStation.PassStart = kNow - 15000;
  FoundGoodsStationStep(PPFoundGoodsStation);
  EXPECT_EQ(PPFoundGoodsStation.Speed, 100);
  EXPECT_EQ(PPFoundGoodsStation.Phase, 1);
  PPUpdateStationRating = {1, kNow - 1000, 5, 0};
  UpdateStationRatingStep(PPUpdateStationRating);
  // 51 is below the limit, so the speed takes the computed value unchanged.
  EXPECT_EQ(PPUpdateStationRating.Speed, 51);  // 1,000 ticks x 1 / 1000 x 50 + 1
  EXPECT_EQ(PPUpdateStationRating.Phase, 1);
}

TEST_F(GoodsDriver, TheStationRatingDividesByAThousandBeforeItMultipliesByFifty) {
  // E x speed / 1000.0 x 50.0 at extended precision: for these products it lies just below the
  // whole number that E x speed / 20 reaches, so the speed is one less.
  struct Case {
    uint32_t Ticks;
    int32_t Speed, Expected;
    const char* Warned;
  };
  const Case cases[] = {
      {1060, 1, 53, nullptr},  // 52.99.. + 1, where a division by 20 gives 54
      {530, 2, 53, nullptr},   // the same product
      {1180, 1, 59, nullptr},  // 58.99.. + 1
      {1000, 1, 51, nullptr},  // exactly 50 either way
      {2100, 1, 100, "105"},   // 104.99.. + 1 is warned about; a division by 20 would warn 106
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Ticks);
    testing_support::Warnings().clear();
    PPUpdateStationRating = {c.Speed, kNow - c.Ticks, 5, 0};
    UpdateStationRatingStep(PPUpdateStationRating);
    EXPECT_EQ(PPUpdateStationRating.Speed, c.Expected);
    // Only the case that comes out above the limit warns, and it reports the value before capping.
    if (c.Warned) {
      EXPECT_EQ(Warnings(), std::vector<std::string>{std::string("Warning: Goods_USR: TPPUpdateStationRating.speed shuld "
                                                                 "set to: ") + c.Warned});
    } else {
      EXPECT_TRUE(Warnings().empty());
    }
  }
}

TEST_F(GoodsDriver, EachProcessOfTheEconomyRunsItsSpeedInStepsAndZeroRunsNothing) {
  PPFoundNewGoodsways.Speed = 2;
  PPRecalcProductionWays.Speed = 1;
  PPCreateGoods.Speed = 3;
  PPIVMove = {0, kNow, 0, 1};  // would move on to phase 0 with a step
  GameSettings.EconomyMode = 0;
  // In mode 0, FNG runs twice at speed 2, RPW once and CG three times, in that order. IVMove at
  // speed 0 runs no step, so its phase stays at 1.
  ProcessGoods();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"FNG 2", "FNG 2", "RPW", "CG", "CG", "CG"}));
  EXPECT_EQ(PPIVMove.Phase, 1);
  PPCreateGoods.Speed = 0;
  // A speed of 0 and a negative speed both run nothing, while RPW at 1 still steps.
  PPFoundNewGoodsways.Speed = -4;
  g_calls.clear();
  ProcessGoods();
  EXPECT_EQ(g_calls, std::vector<std::string>{"RPW"});
}

TEST_F(GoodsDriver, ARetuningDuringTheStepsCountsFromTheNextTick) {
  goods_process_hooks::FoundNewGoodswaysStep = [](TPPFoundNewGoodsways& p) {
    g_calls.push_back("FNG");
    // The stub raises the speed during the first tick, yet that tick still runs only 2 steps. The
    // count is fixed before the steps, so the new speed of 5 shows only on the next call.
    p.Speed = 5;
  };
  PPFoundNewGoodsways.Speed = 2;
  ProcessGoods();
  EXPECT_EQ(g_calls.size(), 2u);
  g_calls.clear();
  ProcessGoods();
  EXPECT_EQ(g_calls.size(), 5u);
}

TEST_F(GoodsDriver, SwitchingTheEconomyKeepsTheOtherProcessesWhereTheyStopped) {
  PPFoundNewGoodsways.Speed = 1;
  PPFoundNewGoodsways.PassStart = kNow;
  PPFoundNewGoodsways.IndustryCursor = 7;
  PPFoundNewGoodsways.Phase = 3;
  PPFoundGoodsStation.Speed = 1;
  PPFoundGoodsStation.StationCursor = 5;
  PPFoundGoodsStation.Phase = 3;  // no buildings around: the next step moves on to phase 4
  PPUpdateStationRating = {1, kNow, 9, 1};
  GameSettings.EconomyMode = 0;
  // Mode 0 steps FNG only among the hooked processes. FGS and USR keep their phase and cursor,
  // which shows they were not stepped.
  ProcessGoods();
  EXPECT_EQ(g_calls, std::vector<std::string>{"FNG 1"});
  EXPECT_EQ(PPFoundGoodsStation.Phase, 3);
  EXPECT_EQ(PPFoundGoodsStation.StationCursor, 5u);
  EXPECT_EQ(PPUpdateStationRating.StationCursor, 9u);
  GameSettings.EconomyMode = 2;
  g_calls.clear();
  // Mode 2 steps FGS from phase 3 to 4 and none of the hooked steps, while FNG keeps the phase and
  // cursor it had in mode 0.
  ProcessGoods();
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(PPFoundGoodsStation.Phase, 4);
  EXPECT_EQ(PPFoundNewGoodsways.Phase, 3);
  EXPECT_EQ(PPFoundNewGoodsways.IndustryCursor, 7u);
}

TEST_F(GoodsDriver, TheStatusLineShowsEachProcessSpeedAndCursor) {
  PPFoundGoodsStation.Speed = 1;
  PPFoundGoodsStation.StationCursor = 12;
  PPFoundGoodsStation.Phase = 10;  // no buildings: phase 0 next
  PPUpdateStationRating = {0, kNow, 4, 1};
  PPCreateGoods.Speed = 0;
  PPCreateGoods.IndustryCursor = 9;
  PPIVMove = {0, kNow, 3, 1};
  // Mode 1 lists FGS, USR, CG and IV, each as name:speed:cursor.
  GameSettings.EconomyMode = 1;
  ProcessGoods();
  // Written before the steps.
  EXPECT_EQ(ProcessStatus[0].str(), "FGS:1:12 USR:0:4 CG:0:9 IV:0:3");
  PPFoundNewGoodsways.Speed = 0;
  PPFoundNewGoodsways.IndustryCursor = 123456;
  // RP's entry shows its GoodType (17) where the other processes show a cursor.
  PPRecalcProductionWays = {};
  PPRecalcProductionWays.PassStart = kNow;
  PPRecalcProductionWays.GoodType = 17;
  PPCreateGoods.IndustryCursor = 4000000000u;
  PPIVMove.StationCursor = 4000000001u;
  GameSettings.EconomyMode = 0;
  ProcessGoods();
  // The full mode-0 text is 52 characters. The line holds its first 50, so the last two digits of
  // the IV cursor are dropped.
  EXPECT_EQ(ProcessStatus[0].str(), std::string("FNG:0:123456 RP:0:17 CG:0:4000000000 IV:0:4000000001").substr(0, 50));
}

TEST_F(GoodsDriver, TheGoodsEventsStepOncePerTickInEitherEconomy) {
  TicksPerYear = 3650;
  for (uint8_t mode : {0, 1}) {
    // Each mode starts from a reset event, so the check sees only that mode's first step.
    ResetGoodsEvent();
    GameSettings.EconomyMode = mode;
    ProcessGoods();
    EXPECT_NE(GoodsEvent.NextEventTick, 0u) << int(mode);  // drawn by the first step
  }
}

TEST_F(GoodsDriver, AMonthOfTheSimpleEconomyMovesTheAmountsOn) {
  const uint32_t index = Industry(1);
  {
    auto i = ReadIndustry(index);
    i->IndustryPCOutputCounter = 2;
    SetIndustryProduction(*i, 0, TIndustryProduction{5.0f, 40.0f, 30.0f, 1.0f, 80.0f, 70.0f});
    SetIndustryProduction(*i, 1, TIndustryProduction{2.0f, 8.0f, 9.0f, 0.0f, 25.0f, 0.0f});
    i->A_ReWrite();
  }
  GameSettings.EconomyMode = 0;
  MonthlyGoods();
  // Mode 0 leaves the monthly amounts alone: ThisMonth is still 40.
  EXPECT_EQ(IndustryProduction(*ReadIndustry(index), 0).ThisMonth, 40.0f);
  GameSettings.EconomyMode = 1;
  // Mode 1 moves each entry's ThisMonth into LastMonth and clears it. It also sets Served2 (80 and
  // 25 here) and keeps Production.
  MonthlyGoods();
  const auto i = ReadIndustry(index);
  const TIndustryProduction first = IndustryProduction(*i, 0), second = IndustryProduction(*i, 1);
  EXPECT_EQ(first.ThisMonth, 0.0f);
  EXPECT_EQ(first.LastMonth, 40.0f);
  EXPECT_EQ(first.Served2, 80.0f);
  EXPECT_EQ(first.Production, 5.0f);
  EXPECT_EQ(second.LastMonth, 8.0f);
  EXPECT_EQ(second.Served2, 25.0f);
}

TEST_F(GoodsDriver, DeleteNoticesReachTheProcessesThatWorkOnTheObject) {
  goods_process_hooks::FNGStationDeleted = [](uint32_t s) { g_calls.push_back("FNG station " + std::to_string(s)); };
  goods_process_hooks::FNGIndustryDeleted = [](uint32_t i) { g_calls.push_back("FNG industry " + std::to_string(i)); };
  goods_process_hooks::CGIndustryDeleted = [](uint32_t i) { g_calls.push_back("CG industry " + std::to_string(i)); };
  goods_process_hooks::RPWIndustryDeleted = [](uint32_t i) { g_calls.push_back("RPW industry " + std::to_string(i)); };
  goods_process_hooks::RPWMarketDeleted = [](uint32_t m) { g_calls.push_back("RPW market " + std::to_string(m)); };
  goods_process_hooks::RPWGoodswayDeleted = [](uint32_t w) { g_calls.push_back("RPW way " + std::to_string(w)); };
  goods_process_hooks::FNGScheduleDeleted = [](uint32_t s) { g_calls.push_back("FNG schedule " + std::to_string(s)); };
  PPIVMove = {1, kNow, 8, 2};
  PPFoundGoodsStation.StationCursor = 8;
  PPFoundGoodsStation.Phase = 3;
  GoodsEvent.Phase = 1;
  GoodsEvent.CandidateCount = 2;
  GoodsEvent.Candidates[0] = 4;
  GoodsEvent.Candidates[1] = 6;
  // Station 9 matches neither the IVMove nor the FGS cursor (both 8), so their phases stay. FNG
  // still gets the notice for any station.
  GoodsOnDestroyStation(9);  // another station: nothing changes
  EXPECT_EQ(PPIVMove.Phase, 2);
  EXPECT_EQ(PPFoundGoodsStation.Phase, 3);
  // Station 8 is the cursor of both IVMove and FGS, so both go back to phase 1 and restart their
  // station walk.
  GoodsOnDestroyStation(8);
  EXPECT_EQ(PPIVMove.Phase, 1);
  EXPECT_EQ(PPFoundGoodsStation.Phase, 1);
  // Industry 4 leaves the event's candidate list, which closes up so 6 moves to slot 0. The notice
  // then reaches FNG, CG and RPW in that order.
  GoodsOnDestroyIndustry(4);
  EXPECT_EQ(GoodsEvent.CandidateCount, 1);
  EXPECT_EQ(GoodsEvent.Candidates[0], 6u);
  GoodsOnDestroyMarket(5);
  GoodsOnDestroyGoodsway(11);
  GoodsOnDestroySchedule(12);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"FNG station 9", "FNG station 8", "FNG industry 4", "CG industry 4",
                                               "RPW industry 4", "RPW market 5", "RPW way 11", "FNG schedule 12"}));
}

TEST_F(GoodsDriver, ANewGameStartsEveryProcessAndAPeriodMustBeAboveZero) {
  // A new game sets every speed to 1, gives CG the new-game period and starts the passes at kNow.
  StartGoodsProcesses();
  for (int32_t speed : {PPFoundNewGoodsways.Speed, PPRecalcProductionWays.Speed, PPFoundGoodsStation.Speed,
                        PPUpdateStationRating.Speed, PPCreateGoods.Speed, PPIVMove.Speed})
    EXPECT_EQ(speed, 1);
  EXPECT_EQ(PPCreateGoods.Period, kNewGameCreateGoodsPeriod);
  EXPECT_EQ(PPIVMove.PassStart, kNow);
  // The retune divides a pass's steps by the period, as the cases above work out, so 0 and -5 are
  // refused with a warning each and the period stays as it was.
  for (int32_t period : {0, -5}) {
    EXPECT_FALSE(SetCreateGoodsPeriod(period));
    EXPECT_EQ(PPCreateGoods.Period, kNewGameCreateGoodsPeriod);
  }
  EXPECT_EQ(Warnings(), (std::vector<std::string>{"Goods_CG: the period of TPPCreateGoods must be above 0, not 0",
                                                  "Goods_CG: the period of TPPCreateGoods must be above 0, not -5"}));
  // 1 is the smallest period accepted and is stored as given.
  EXPECT_TRUE(SetCreateGoodsPeriod(1));
  EXPECT_EQ(PPCreateGoods.Period, 1);
}

}  // namespace

}  // namespace test_economy_goods_driver_test
