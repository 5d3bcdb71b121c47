// The simulation step: the calendar, the order of its steps and their switches, the year's
// book-keeping, the announcements of new vehicle types and a world that stays as it was while the
// game does not run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "economy/messages/news.h"
#include "economy/messages/newspaper.h"
#include "economy/step/tick.h"
#include "economy/step/worldstate_hash.h"
#include "engine/base/worldstate.h"
#include "engine/store/connectpool.h"
#include "engine/store/trainpool.h"
#include "engine/world/records.h"
#include "engine/world/train.h"
#include "engine/world/vehicle.h"
#include "tests/economy/economy_fixture.h"
#include "tests/support/test_support.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_economy_step_tick_test {

namespace {

using economy_test::EconomyTest;

// Names of the hooks that ran, in call order; SetUp and each table case clear it, so every
// comparison sees the calls of exactly one tick.
std::vector<std::string> g_calls;

// Each test starts from the default hooks and a running game on 1.1.1950. TearDown puts the
// default hooks back and resets the world state, so the recording lambdas and the changed globals
// of one test never reach the next.
class SimulationStep : public EconomyTest {
 protected:
  void SetUp() override {
    EconomyTest::SetUp();
    // Replaces whatever hooks an earlier test left, before this test installs its own recorders.
    step_hooks::InstallDefaults();
    g_calls.clear();
    GameRunning = 1;
    GameDay = 1;
    GameMonth = 1;
    GameYear = 1950;
  }
  void TearDown() override {
    step_hooks::InstallDefaults();
    ResetWorldState();
    EconomyTest::TearDown();
  }
};

// Each case sets the tick counter and the date, runs one tick and checks the new date and flags.
// The day advances when the incremented counter is a multiple of TicksPerDay: with 10 per day, 8
// becomes 9 and no day passes, while 9 becomes 10 and one does. Zero or negative ticks per day
// never advance the day. After kGameTimeLast the counter wraps to 0, which counts as a multiple
// and so starts a day. 1951 is no leap year, so 28.2 is followed by 1.3.
TEST_F(SimulationStep, TheCalendar) {
  struct Case {
    const char* name;
    int32_t ticksPerDay;
    uint32_t time;
    int32_t day, month, year;
    uint32_t timeAfter;
    int32_t dayAfter, monthAfter, yearAfter;
    uint8_t newMonth, newYear;
  };
  const Case cases[] = {
      {"a day", 1, 10, 5, 3, 1950, 11, 6, 3, 1950, 0, 0},
      {"28.2 to 1.3", 1, 10, 28, 2, 1951, 11, 1, 3, 1951, 1, 0},
      {"31.1 to 1.2", 1, 10, 31, 1, 1951, 11, 1, 2, 1951, 1, 0},
      {"30.4 to 1.5", 1, 10, 30, 4, 1951, 11, 1, 5, 1951, 1, 0},
      {"31.12 to 1.1", 1, 10, 31, 12, 1951, 11, 1, 1, 1952, 1, 1},
      {"not yet a day", 10, 8, 5, 3, 1950, 9, 5, 3, 1950, 0, 0},
      {"the tenth tick", 10, 9, 5, 3, 1950, 10, 6, 3, 1950, 0, 0},
      {"no ticks per day", 0, 9, 5, 3, 1950, 10, 5, 3, 1950, 0, 0},
      {"negative ticks per day", -10, 9, 5, 3, 1950, 10, 5, 3, 1950, 0, 0},
      {"the counter's last tick", 7, kGameTimeLast - 1, 5, 3, 1950, kGameTimeLast, 5, 3, 1950, 0, 0},
      {"the wrap: 0 is a new day", 7, kGameTimeLast, 5, 3, 1950, 0, 6, 3, 1950, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameSettings.TicksPerDay = c.ticksPerDay;
    GameTime = c.time;
    GameDay = c.day;
    GameMonth = c.month;
    GameYear = c.year;
    // Both flags are preset to 1 so that a case expecting 0 proves the tick clears them itself
    // rather than just leaving them alone.
    NewMonth = NewYear = 1;
    GameplayTick();
    EXPECT_EQ(GameTime, c.timeAfter);
    EXPECT_EQ(GameDay, c.dayAfter);
    EXPECT_EQ(GameMonth, c.monthAfter);
    EXPECT_EQ(GameYear, c.yearAfter);
    EXPECT_EQ(NewMonth, c.newMonth);
    EXPECT_EQ(NewYear, c.newYear);
  }
  // The flags live for one tick.
  GameSettings.TicksPerDay = 10;
  // With 10 ticks a day, tick 11 is no day boundary, so neither flag may be set after it.
  GameTime = 10;
  GameplayTick();
  EXPECT_EQ(NewMonth + NewYear, 0);
}

// The world is reset and hashed, then 500 ticks run while the game is not running. The hash must
// not change, yet a single tick with the game running must change it.
TEST_F(SimulationStep, NothingMovesWhileTheGameDoesNotRun) {
  ASSERT_TRUE(ResetSimulationWorld());
  const uint64_t before = WorldStateHash();
  GameSettings.TicksPerDay = 1;
  for (int i = 0; i < 500; ++i) GameplayTick();
  GameSettings.TicksPerDay = 0;
  EXPECT_EQ(WorldStateHash(), before);
  // A running world changes it.
  GameRunning = 1;
  // One running tick is enough to move some part of the hashed world.
  GameplayTick();
  EXPECT_NE(WorldStateHash(), before);
}

// Block 0 of a player's finances is the current year and older years follow it. On the 31.12 tick,
// December's bank step books interest into 1950's block first. The shift then moves that block to
// index 1, pushes the older years down and drops 1946, the last one. The new 1951 block carries
// over the balance and the credit, starts with no interest, and its way value is recomputed from
// the empty way store.
TEST_F(SimulationStep, TheYearEndsAfterDecembersBankStep) {
  GameSettings.Level = 2;
  GameSettings.TicksPerDay = 1;
  PlayerCount = 1;
  TYearFinance* years = Players[1].Finances;
  years[0].Year = 1950;
  years[0].Balance = 400000.0L;  // below the balance out of which credit is repaid
  years[0].Credit = 500.0f;
  years[0].WayValue = 77.0f;
  years[1].Year = 1949;
  years[3].Year = 1947;
  years[4].Year = 1946;
  GameDay = 31;
  GameMonth = 12;
  GameYear = 1950;
  // This tick moves 31.12.1950 to 1.1.1951, so it ends both a month and a year.
  GameplayTick();
  // December's interest stands in 1950's block, now the second.
  EXPECT_EQ(years[1].Year, 1950);
  EXPECT_GT(years[1].InterestIncome, 0.0f);
  EXPECT_FLOAT_EQ(years[1].WayValue, 77.0f);
  EXPECT_EQ(years[2].Year, 1949);
  EXPECT_EQ(years[4].Year, 1947);  // the oldest dropped
  EXPECT_EQ(years[0].Year, 1951);
  EXPECT_EQ(years[0].Balance.get(), years[1].Balance.get());
  EXPECT_EQ(years[0].Credit, 500.0f);
  EXPECT_EQ(years[0].InterestIncome, 0.0f);
  EXPECT_EQ(years[0].WayValue, 0.0f);  // recomputed from an empty store

  // On hold, neither the bank nor the year shift runs.
  EconomyHoldCount = 1;
  GameDay = 31;
  GameMonth = 12;
  GameplayTick();
  EXPECT_EQ(years[0].Year, 1951);
  EXPECT_EQ(years[1].Year, 1950);
}

// Player 1's balance is topped up to 2,000,000, and the amount added is booked as prizes. The
// month's interest then runs on the new balance. In these cases the interest is a thousandth of
// the balance: 2,000,000 earns 2,000 and 500,000 earns 500. A debt of -1,000 therefore books
// 2,001,000 in prizes. The refill happens only when it is switched on, player 1 is the local
// player and the economy is not held. On hold there is no interest either.
TEST_F(SimulationStep, MoneyRefillTopsTheLocalPlayerUpEveryMonthBeforeTheBank) {
  GameSettings.Level = 2;
  GameSettings.TicksPerDay = 1;
  PlayerCount = 2;
  struct Case {
    const char* name;
    uint8_t refill, local, hold;
    long double balance;
    float prizes;           // booked for the local player
    long double balanceAfter;  // then the month's interest income on it
  };
  const Case cases[] = {
      {"below: topped up to 2,000,000", 1, 1, 0, 500000.0L, 1500000.0f, 2002000.0L},
      {"in debt: topped up as well", 1, 1, 0, -1000.0L, 2001000.0f, 2002000.0L},
      {"at 2,000,000 already", 1, 1, 0, 2000000.0L, 0.0f, 2002000.0L},
      {"above", 1, 1, 0, 3000000.0L, 0.0f, 3003000.0L},
      {"switched off", 0, 1, 0, 500000.0L, 0.0f, 500500.0L},
      {"the other player is local", 1, 2, 0, 500000.0L, 0.0f, 500500.0L},
      {"the economy held", 1, 1, 1, 500000.0L, 0.0f, 500000.0L},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both players' current blocks are cleared, so prizes from the previous case do not carry
    // over.
    for (uint8_t p : {1, 2}) Players[p].Finances[0] = TYearFinance{};
    Players[1].Finances[0].Balance = c.balance;
    Players[2].Finances[0].Balance = 4000000.0L;
    MoneyRefill = c.refill;
    LocalPlayer = c.local;
    EconomyHold = c.hold;
    GameDay = 31;  // a new month in this tick
    GameMonth = 1;
    GameplayTick();
    const TYearFinance& y = Players[1].Finances[0];
    EXPECT_FLOAT_EQ(y.Prizes, c.prizes);
    EXPECT_NEAR(static_cast<double>(y.Balance.get()), static_cast<double>(c.balanceAfter), 0.01);
    // Player 2 already holds 4,000,000 and is never the local player here, so no prizes are booked
    // for it.
    EXPECT_EQ(Players[2].Finances[0].Prizes, 0.0f);
  }
  // Within a month nothing is refilled.
  Players[1].Finances[0].Balance = 100.0L;
  MoneyRefill = 1;
  LocalPlayer = 1;
  EconomyHold = 0;
  GameDay = 5;
  GameplayTick();
  EXPECT_EQ(Players[1].Finances[0].Balance.get(), 100.0L);
}

// Every step hook is replaced by a recorder. The first tick ends a month on an even counter, so
// the monthly goods, prizes and win checks run first, followed by the per-tick steps in their
// fixed order. The table cases then tick on an odd counter within the month, where the particles
// never appear. They show which switches, modes and settings remove which steps.
TEST_F(SimulationStep, StepsRunInTheirOrderWhenSwitchedOn) {
  step_hooks::ProcessGoods = [] { g_calls.push_back("goods"); };
  step_hooks::PlaceTownBuildings = [] { g_calls.push_back("placement"); };
  step_hooks::DevelopmentTick = [] { g_calls.push_back("development"); };
  step_hooks::UpdateBuildingsTick = [] { g_calls.push_back("upkeep"); };
  step_hooks::UpdatePassengerRoutes = [] { g_calls.push_back("routes"); };
  step_hooks::GeneratePassengers = [] { g_calls.push_back("passengers"); };
  step_hooks::MoveAnimals = [] { g_calls.push_back("animals"); };
  step_hooks::ScheduleTick = [] { g_calls.push_back("schedules"); };
  step_hooks::MovePlanes = [] { g_calls.push_back("planes"); };
  step_hooks::UpdateParticles = [] { g_calls.push_back("particles"); };
  step_hooks::AwardPrizes = [] { g_calls.push_back("prizes"); };
  step_hooks::CheckWinConditions = [] { g_calls.push_back("win"); };
  step_hooks::MonthlyGoods = [] { g_calls.push_back("monthly goods"); };
  step_hooks::UpdateCityTraffic = [] { g_calls.push_back("traffic"); };
  // A nonzero passenger good type is needed for the routes and passengers steps, as the "no
  // passenger goods" case contrasts.
  PsgrGoodType = 1;
  GameSettings.TicksPerDay = 1;
  GameDay = 31;  // a new month in the first tick
  GameTime = 1;  // the first tick is even
  GameplayTick();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"monthly goods", "prizes", "win", "particles", "goods", "placement",
                                               "development", "upkeep", "routes", "passengers", "animals",
                                               "schedules", "planes", "traffic"}));
  struct Case {
    const char* name;
    int switchOff;  // -1 none
    uint8_t freeBuild, psgrType, economyMode;
    std::vector<std::string> calls;
  };
  // With free build mode on and switch 8 or switch 5 off, only the three vehicle steps remain:
  // city traffic needs both switches.
  const std::vector<std::string> vehicles = {"animals", "schedules", "planes"};
  const Case cases[] = {
      {"free build mode skips the processes", -1, 1, 1, 0, {"animals", "schedules", "planes", "traffic"}},
      {"no passenger goods", 3, 0, 0, 0, {"goods", "placement", "upkeep", "animals", "schedules", "planes", "traffic"}},
      {"the simple economy has no passengers", 7, 0, 1, 1, {"goods", "placement", "development", "upkeep", "traffic"}},
      {"city traffic needs both switches", 8, 1, 1, 0, vehicles},
      {"and the other", 5, 1, 1, 0, vehicles},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every switch is turned on first, so each case differs from the full set in the one switch it
    // turns off.
    for (auto& s : SimSwitches) s = 1;
    if (c.switchOff >= 0) SimSwitches[c.switchOff] = 0;
    FreeBuildMode = c.freeBuild;
    PsgrGoodType = c.psgrType;
    GameSettings.EconomyMode = c.economyMode;
    GameTime = 2;  // odd and within the month
    g_calls.clear();
    GameplayTick();
    EXPECT_EQ(g_calls, c.calls);
  }
}

TEST_F(SimulationStep, TrainsMoveAndATrainGoneDuringItsMoveIsLeftAlone) {
  // Static, so that the hook lambdas, which capture nothing, can still read which train to
  // destroy.
  static uint32_t doomed = 0;
  step_hooks::PrepareTrain = [](TTrain&, uint32_t index) { g_calls.push_back("prepare " + std::to_string(index)); };
  // A move that returns true leads to placing the vehicles and false to writing them back. Train 3
  // destroys itself during its move, and after that its record must get no further hook calls.
  step_hooks::MoveOn = [](TTrain& t) {
    if (t.Index == doomed) {
      TDestroyResult r{};
      TTrain::Destroy(t.Index, 2, r);
      return true;
    }
    return t.Index == 1;
  };
  step_hooks::PlaceTrainVehicles = [](TTrain& t, uint8_t) { g_calls.push_back("place " + std::to_string(t.Index)); };
  step_hooks::WriteBackTrainVehicles = [](TTrain& t) { g_calls.push_back("write " + std::to_string(t.Index)); };
  step_hooks::ShiftTrainRevenue = [](TTrain& t) { g_calls.push_back("shift " + std::to_string(t.Index)); };
  // Empty trains: a slot taken again keeps what its last convoy left there.
  for (int i = 0; i < 3; ++i) {
    // Three new trains fill slots 1 to 3, the indices that the expected calls name.
    const uint32_t n = NewTrain();
    TrainByIndex(n) = TTrain{};
    TrainByIndex(n).Index = n;
    TrainByIndex(n).VBT_Type = kTrainRail;
  }
  doomed = 3;
  GameSettings.TicksPerDay = 1;
  GameDay = 31;
  GameMonth = 12;  // a new year
  GameplayTick();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"prepare 1", "place 1", "shift 1", "prepare 2", "write 2", "shift 2",
                                               "prepare 3"}));
  // The train destroyed during its own move has freed its slot.
  EXPECT_FALSE(IsTrainUsed(3));
}

// Each way gets two connections, at 0 and at its length along x, so its length equals the number
// passed. The expected values follow from the rates noted below: a finished road is worth 100 x 10
// = 1000, and a rail way being demolished is worth 50 x 15 = 750. A planned way and nobody's way
// add nothing. The unknown use adds no length and writes exactly one warning.
TEST_F(SimulationStep, PropertiesAreRecomputedFromTheFinishedObjects) {
  PlayerCount = 2;
  const auto way = [](uint8_t owner, uint8_t use, uint8_t state, float length) {
    TWay w{};
    w.Init(use, 0);
    w.Owner = owner;
    w.State = state;
    w.ConnectionCounter = 2;
    for (int k = 0; k < 2; ++k) {
      TConnect c{};
      ClearConnect(c, 0);
      c.Position = {length * k, 0, 0};
      w.Connections[k] = AddConnect(c);
    }
    w.A_Write();
  };
  way(1, 0, 2, 100);  // road: 10 a unit
  way(1, 1, 3, 50);   // rail to be demolished: 15 a unit
  way(1, 0, 0, 400);  // planned: not counted
  way(2, 7, 2, 30);   // an unknown use: its value, no length
  way(0, 0, 2, 20);   // nobody's
  // The stale length shows that the recomputation overwrites the field instead of adding to it.
  Players[1].Finances[0].RoadLength = 999;
  testing_support::Warnings().clear();
  RecalcPlayersProperties();
  const TYearFinance& one = Players[1].Finances[0];
  EXPECT_FLOAT_EQ(one.WayValue, 1000 + 750);
  EXPECT_FLOAT_EQ(one.RoadLength, 100);
  EXPECT_FLOAT_EQ(one.RailLength, 50);
  const TYearFinance& two = Players[2].Finances[0];
  EXPECT_FLOAT_EQ(two.RoadLength + two.RailLength, 0);
  const auto& w = testing_support::Warnings();
  EXPECT_EQ(std::count(w.begin(), w.end(), "ERROR: Gameplay: RecalcPlayersProperties: Unsuportet Way.Use!"), 1);
}

// The working folder becomes a temporary one holding a NEWS.INI with five train and five van
// announcement events. Only types that started this year and carry the announce flag get a ticker
// line. Kind 1 is announced with a train event and kind 0 with a van event; the kind 2 type
// produces no line. A type starting in 1952 or without the flag is skipped.
TEST_F(SimulationStep, NewVehicleTypesOfTheYearAreAnnounced) {
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(testing_support::MakeTempFolder("announce"));
  std::filesystem::create_directory("NewsPaper");
  // The news picks one of five items of each kind.
  std::string file = "[GENERAL]\r\nEVENTCOUNT=10\r\n";
  for (int i = 1; i <= 10; ++i) {
    const bool train = i <= 5;
    file += "[EV" + std::to_string(i) + "]\r\nEVENT=NEWVEHICLE-" + (train ? "TRAIN" : "VAN") +
            std::to_string(train ? i : i - 5) + "\r\nTEXTENGLISH=" + (train ? "Train" : "Van") +
            " %DATA3%\r\nWHERE=TICKER\r\n";
  }
  testing_support::WriteFileBytes("NewsPaper/NEWS.INI", file);
  SetNewsFile(kDefaultNewsFile);
  struct Type {
    const char* name;
    uint8_t kind;
    uint16_t year;
    uint8_t announced;
  };
  const Type types[] = {{"Rocket", 1, 1951, 1}, {"Lorry", 0, 1951, 1}, {"Quiet", 1, 1951, 0},
                        {"Later", 0, 1952, 1},  {"Blimp", 2, 1951, 1}};
  VehicleTypeCount = 5;
  for (int t = 1; t <= 5; ++t) {
    TVehicleType& v = VehicleTypes[t];
    const std::string name = types[t - 1].name;
    // The name is stored as a length byte followed by its characters.
    v.Bytes[0] = static_cast<uint8_t>(name.size());
    std::memcpy(v.Bytes + 1, name.data(), name.size());
    v.Bytes[kVehicleTypeKindOffset] = types[t - 1].kind;
    SetVehicleTypeStartYear(v, types[t - 1].year);
    v.Bytes[kVehicleTypeAnnounceOffset] = types[t - 1].announced;
  }
  GameYear = 1951;
  NewYear = 0;
  AnnounceVehicleTypes();  // only at a new year
  EXPECT_EQ(TickerLines.Count, 0);
  NewYear = 1;
  AnnounceVehicleTypes();
  std::vector<std::string> lines;
  for (int i = 0; i < TickerLines.Count; ++i) lines.push_back(TickerLines.Lines[i].str());
  // The names go through the translation, which marks the untranslated ones.
  EXPECT_EQ(lines, (std::vector<std::string>{"TRAIN !ROCKET!", "VAN !LORRY!"}));
  // Restores the working folder so that later tests do not run inside the temporary one.
  std::filesystem::current_path(previous);
}

// 21 hooks start at their default. Installing MoveShip removes it from the list, and WarnAtDefault
// writes one warning for each hook that is still at its default, beginning with ProcessGoods.
TEST_F(SimulationStep, HooksStillAtTheirDefaultAreListed) {
  const std::vector<std::string> all = step_hooks::AtDefault();
  EXPECT_EQ(all.size(), 21u);
  step_hooks::MoveShip = [](uint32_t) {};
  const std::vector<std::string> rest = step_hooks::AtDefault();
  EXPECT_EQ(rest.size(), 20u);
  EXPECT_EQ(std::find(rest.begin(), rest.end(), "MoveShip"), rest.end());
  testing_support::Warnings().clear();
  step_hooks::WarnAtDefault();
  ASSERT_EQ(testing_support::Warnings().size(), 20u);
  EXPECT_EQ(testing_support::Warnings()[0], "WARNING: Simulation step: ProcessGoods is not installed");
}

}  // namespace

}  // namespace test_economy_step_tick_test
