// Building construction: the frame fitted from the type, the stored record, the booking of its
// cost and the end of construction.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/base/worldstate.h"
#include "engine/world/building.h"
#include "network/construction/buildings.h"
#include "tests/network/construction/construction_fixture.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_network_construction_buildings_test {

namespace {

using namespace construction_testing;

// Rows of the building-type table; SetUp fills each row, and the tests refer to the types only by
// these numbers.
constexpr uint16_t kHouse = 1, kBridge = 2, kTunnel = 3, kWayed = 4, kJunction = 5, kCompany = 6, kPlatform = 7;

// Each test starts at game level 2 with two players and records every money booking in bookings_
// instead of applying it, so a test can check exactly which player, statistic and amount
// PayBuilding chose.
class BuildingConstruction : public ConstructionTest {
 protected:
  void SetUp() override {
    ConstructionTest::SetUp();
    // At level 2 PayBuilding also lowers the owner's PrevCost; the level test below drops to 1 to
    // see that step left out.
    GameSettings.Level = 2;
    PlayerCount = 2;
    // A 10 x 20 ground plan from -1 to 15 around its reference point.
    TBuildingType& house = BuildingTypes[kHouse];
    SetBuildingTypeFileName(house, "HOUSE.BIF");
    SetBuildingTypePrice(house, 1000);
    SetBuildingTypeClass(house, 7);
    SetBuildingTypeWayUse(house, 1);
    const TVector corners[4] = {{0, 0, 0}, {10, 0, 0}, {10, 0, 20}, {0, 0, 20}};
    for (int k = 1; k <= 4; ++k) SetBuildingTypeCorner(house, k, corners[k - 1]);
    // The heights are relative to the building's position: the geometry test expects LowHeight at
    // y - 1 and HighHeight at y + 15.
    SetBuildingTypeHeights(house, -1.0f, 15.0f);
    Type(kBridge, kBuildingKindBridge, 0, 2000);
    Type(kTunnel, kBuildingKindTunnel, 1, 3000);
    Type(kWayed, 0, 2, 400);
    Type(kJunction, kBuildingUsePillar, 2, 500);
    Type(kCompany, 0, 0, 600);
    Type(kPlatform, 2, 1, 700);
    SpecialBuildingTypes[0] = kJunction;
    SpecialBuildingTypes[3] = kPlatform;
    building_hooks::InstallDefaults();
    bookings_.clear();
    // The hook stores the address of the statistic rather than its value, so the test compares it
    // with entries of Players[p].Finances[0] and the finances themselves stay untouched.
    building_hooks::BookMoney = [](uint8_t player, float& stat, float amount, float factor) {
      bookings_.push_back({player, &stat, amount, factor});
    };
  }
  // The hooks are global, so the recording lambda must be replaced with the defaults before the
  // next test runs.
  void TearDown() override {
    building_hooks::InstallDefaults();
    ResetWorldState();
    ConstructionTest::TearDown();
  }

  // Only use kind, way use and price are set; corners and heights keep their defaults, which is
  // why Stored buildings of these types cost exactly their price.
  static void Type(uint16_t row, uint8_t kind, uint8_t wayUse, int32_t price) {
    SetBuildingTypeUse(BuildingTypes[row], kind);
    SetBuildingTypeWayUse(BuildingTypes[row], wayUse);
    SetBuildingTypePrice(BuildingTypes[row], price);
  }

  // A stored building of the type with all corners and heights at 0, so its cost is the price.
  static TBuilding Stored(uint16_t type, uint8_t owner = 1, uint8_t state = 0) {
    TBuilding b{};
    b.Init(type, owner);
    b.State = state;
    b.A_Write();
    return b;
  }

  struct Booking {
    uint8_t player;
    float* stat;
    float amount, factor;
  };
  // Static so the captureless lambdas given to the hooks can reach it.
  static inline std::vector<Booking> bookings_;
};

// Corners run 1..4 and wrap: NextCorner(4) is 1 and PrevCorner(1) is 4, and corner 0 is treated
// like 4 in both directions (next 1, previous 4).
TEST_F(BuildingConstruction, CornersWrap) {
  const uint8_t next[5] = {1, 2, 3, 4, 1}, prev[5] = {4, 4, 1, 2, 3};
  for (uint8_t i = 0; i <= 4; ++i) {
    EXPECT_EQ(NextCorner(i), i == 0 ? 1 : next[i]) << int(i);
    EXPECT_EQ(PrevCorner(i), prev[i]) << int(i);
  }
}

// The angle is the heading of localToward - localAnchor minus that of worldToward - worldAnchor,
// headings measured from +x toward +z. For example, a local +x against a world +z gives 0 - pi/2 =
// -pi/2, and the type's corner (10, 20) then lands at (80, 110), 20 back in x and 10 on in z from
// the position (100, 100). The call also clears BuildingWayCounter and Station.
TEST_F(BuildingConstruction, GeometryTurnsTheTypeOntoTheWorldDirection) {
  constexpr float kPi = std::numbers::pi_v<float>;
  struct Case {
    const char* name;
    TVector localAnchor, localToward, worldAnchor, worldToward;
    float angle;
    TVector position, corner3;
  };
  const Case cases[] = {
      {"same heading: shifted only", {0, 0, 0}, {10, 0, 0}, {100, 5, 200}, {150, 5, 200}, 0.0f, {100, 5, 200}, {110, 5, 220}},
      {"opposite heading", {0, 0, 0}, {10, 0, 0}, {100, 5, 200}, {50, 5, 200}, -kPi, {100, 5, 200}, {90, 5, 180}},
      {"world along +z", {0, 0, 0}, {10, 0, 0}, {100, 0, 100}, {100, 0, 300}, -kPi / 2, {100, 0, 100}, {80, 0, 110}},
      {"anchor off the origin", {5, 0, 0}, {5, 0, 10}, {100, 0, 100}, {200, 0, 100}, kPi / 2, {100, 0, 105}, {120, 0, 95}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBuilding b{};
    b.BuildingType = kHouse;
    b.BuildingWayCounter = 3;
    b.Station = 9;
    TVector position{};
    float angle = 99.0f;
    CalcBuildingGeometry(b, c.worldAnchor, c.worldToward, c.localAnchor, c.localToward, position, angle);
    EXPECT_NEAR(angle, c.angle, 1e-6);
    EXPECT_NEAR(position.x, c.position.x, 1e-3);
    EXPECT_NEAR(position.y, c.position.y, 1e-3);
    EXPECT_NEAR(position.z, c.position.z, 1e-3);
    EXPECT_NEAR(b.Corners[2].x, c.corner3.x, 1e-3);
    EXPECT_NEAR(b.Corners[2].y, c.corner3.y, 1e-3);
    EXPECT_NEAR(b.Corners[2].z, c.corner3.z, 1e-3);
    EXPECT_FLOAT_EQ(b.LowHeight, c.position.y - 1.0f);
    EXPECT_FLOAT_EQ(b.HighHeight, c.position.y + 15.0f);
    EXPECT_EQ(b.BuildingWayCounter, 0);
    EXPECT_EQ(b.Station, 0u);
  }
}

// InitBuilding clears Mesh, Depot, ScriptVars and Inhabitants of the record it is given, stores it
// with state 1, takes the owner from ActPlayer, the town from ActCity and the class from the type,
// and sets completion 100 ticks after GameTime (5000 gives 5100).
TEST_F(BuildingConstruction, InitBuildingFillsAndStoresTheRecord) {
  GameTime = 5000;
  ActPlayer = 2;
  ActCity = 4;
  struct Case {
    float angle, gier;
  };
  // The angle arrives in radians and is stored as Gier in degrees: pi/2 becomes 90 and -pi becomes
  // -180.
  for (const Case c : {Case{std::numbers::pi_v<float> / 2, 90.0f}, Case{0.0f, 0.0f}, Case{-std::numbers::pi_v<float>, -180.0f}}) {
    TBuilding b{};
    b.Mesh = 77;
    b.Depot = 3;
    b.ScriptVars[0] = 5;
    b.Inhabitants = 9;
    InitBuilding(kHouse, b, {1, 2, 3}, c.angle, 1);
    ASSERT_NE(b.Index, 0u);
    TBuilding stored{};
    stored.A_Read(b.Index);
    EXPECT_FLOAT_EQ(stored.Gier, c.gier);
    EXPECT_EQ(stored.Roll, 0.0f);
    EXPECT_EQ(stored.BuildingType, kHouse);
    EXPECT_EQ(stored.Position.z, 3.0f);
    EXPECT_EQ(stored.Mesh, 0u);
    EXPECT_EQ(stored.Depot, 0u);
    EXPECT_EQ(stored.ScriptVars[0], 0);
    EXPECT_EQ(stored.Inhabitants, 0);
    EXPECT_EQ(stored.State, 1);
    EXPECT_EQ(stored.Owner, 2);
    EXPECT_EQ(stored.City, 4);
    EXPECT_EQ(BuildingClass(stored), 7);
    EXPECT_EQ(BuildingCompletionTick(stored), 5100u);
  }
  EXPECT_EQ(uint32_t{Players[2].CompanyBuilding}, 0u);  // the player record is packed
}

// A building of CompanyBuildingType becomes its owner's company building (player 1 here) and runs
// the level hook. With ActPlayer 0 neither happens, so ScriptVars[0] stays 0.
TEST_F(BuildingConstruction, ACompanyBuildingBecomesItsOwnersAndTakesItsLevel) {
  CompanyBuildingType = kCompany;
  building_hooks::UpdateCompanyBuildingLevel = [](TBuilding& b) { b.ScriptVars[0] = 3; };
  TBuilding b{};
  InitBuilding(kCompany, b, {0, 0, 0}, 0.0f, 0);
  EXPECT_EQ(uint32_t{Players[1].CompanyBuilding}, b.Index);
  TBuilding stored{};
  stored.A_Read(b.Index);
  EXPECT_EQ(stored.ScriptVars[0], 3);

  // Without an owner nothing changes hands.
  ActPlayer = 0;
  TBuilding town{};
  InitBuilding(kCompany, town, {0, 0, 0}, 0.0f, 0);
  EXPECT_EQ(uint32_t{Players[1].CompanyBuilding}, b.Index);
  stored.A_Read(town.Index);
  EXPECT_EQ(stored.ScriptVars[0], 0);
}

// Unlike InitBuilding, this keeps Gier and Mesh from the record given, places the building at the
// first corner, clears Way, and leaves the class at 0; completion is still GameTime + 100 (10
// gives 110).
TEST_F(BuildingConstruction, InitWayedBuildingTakesItsCorners) {
  GameTime = 10;
  ActCity = 2;
  TBuilding b{};
  b.Gier = 33.0f;
  b.Mesh = 12;
  b.Way = 4;
  InitWayedBuilding(b, {1, 0, 1}, {2, 0, 1}, {2, 0, 2}, {1, 0, 2}, -3.0f, 8.0f, kHouse, 0);
  TBuilding stored{};
  stored.A_Read(b.Index);
  EXPECT_EQ(stored.Position.x, 1.0f);
  EXPECT_EQ(stored.Corners[2].x, 2.0f);
  EXPECT_EQ(stored.Corners[2].z, 2.0f);
  EXPECT_EQ(stored.LowHeight, -3.0f);
  EXPECT_EQ(stored.HighHeight, 8.0f);
  EXPECT_EQ(stored.Gier, 33.0f);
  EXPECT_EQ(stored.Mesh, 12u);
  EXPECT_EQ(stored.Way, 0u);
  EXPECT_EQ(BuildingClass(stored), 0);
  EXPECT_EQ(stored.Owner, 1);
  EXPECT_EQ(stored.City, 2);
  EXPECT_EQ(BuildingCompletionTick(stored), 110u);
}

// PayBuilding books minus the cost with factor -1 into the owner's current year, in the rail or
// road statistics of the group GetPillarType finds. The entry is kFinanceConstructionStat when
// PillarIsWay is set and the next entry otherwise, and PrevCost falls by the cost.
TEST_F(BuildingConstruction, PaymentGoesToTheGroupAndEntryOfTheBuilding) {
  // A wayed building and a junction building take their group from their ways and connects.
  TWay rail{};
  rail.Init(1, 1);
  rail.A_Write();
  struct Case {
    const char* name;
    uint16_t type;
    uint8_t group;
    int entry;  // 0-based in the group's statistics
    bool pillarIsWay;
  };
  const Case cases[] = {
      {"bridge of road use", kBridge, kGroupRoad, kFinanceConstructionStat, true},
      {"house of rail use", kHouse, kGroupRail, kFinanceConstructionStat + 1, false},
      {"tunnel of rail use", kTunnel, kGroupRail, kFinanceConstructionStat, true},
      {"wayed building on a rail way", kWayed, kGroupRail, kFinanceConstructionStat + 1, false},
      {"junction building of a road connect", kJunction, kGroupRoad, kFinanceConstructionStat, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bookings_.clear();
    // A known starting PrevCost makes the drop by exactly the cost visible.
    Players[2].PrevCost = 5000.0L;
    TBuilding b = Stored(c.type, 2);
    // A wayed building's group comes from its first way, here the rail way, not from the type's
    // own way use.
    if (c.type == kWayed) {
      b.BuildingWayCounter = 1;
      b.Ways[0] = rail.Index;
    }
    // The building's group comes from the connect whose JunctionBuilding is its own index, the
    // kind 0 one, which gives road. The kind 1 connect belongs to another building and must not
    // decide the group.
    if (c.type == kJunction) {
      ConnectByIndex(AddConnectAt(1, 1000, 1000)).JunctionBuilding = 999;  // another building's
      ConnectByIndex(AddConnectAt(0, 1100, 1000)).JunctionBuilding = b.Index;
    }
    const float cost = b.BuildingCost();
    ASSERT_GT(cost, 0.0f);
    EXPECT_EQ(GetPillarType(b), c.group);
    EXPECT_EQ(PillarIsWay, c.pillarIsWay);
    PayBuilding(b);
    TYearFinance& y = Players[2].Finances[0];
    float* stats = c.group == kGroupRail ? y.RailStats : y.RoadStats;
    ASSERT_EQ(bookings_.size(), 1u);
    EXPECT_EQ(bookings_[0].player, 2);
    EXPECT_EQ(bookings_[0].stat, &stats[c.entry]);
    EXPECT_EQ(bookings_[0].amount, -cost);
    EXPECT_EQ(bookings_[0].factor, -1.0f);
    EXPECT_EQ(Players[2].PrevCost.get(), 5000.0L - cost);
  }
}

// An ownerless building books nothing at all. Below level two the booking still happens, since the
// booking hook handles the level, but PrevCost is left as it was.
TEST_F(BuildingConstruction, NothingIsPaidWithoutOwnerAndNothingPreBookedBelowLevelTwo) {
  Players[1].PrevCost = 50.0L;
  PayBuilding(Stored(kHouse, 0));
  EXPECT_TRUE(bookings_.empty());
  GameSettings.Level = 1;
  PayBuilding(Stored(kHouse, 1));
  EXPECT_EQ(bookings_.size(), 1u);  // the booking itself knows the level
  EXPECT_EQ(Players[1].PrevCost.get(), 50.0L);
}

// The type name is 40 characters long, and the size checks show that each fatal message carries
// the full name without cutting it. The wayed building's way was initialised with 2 where the rail
// way has 1, a wayed building without ways falls back to the type's way use 2, and a junction type
// with no connect naming it has no group.
TEST_F(BuildingConstruction, AGroupThatCannotBeKnownStopsWithTheTypeName) {
  const std::string name(40, 'N');
  SetBuildingTypeFileName(BuildingTypes[kWayed], name);
  SetBuildingTypeFileName(BuildingTypes[kJunction], name);
  TWay third{};
  third.Init(2, 1);
  third.A_Write();
  TBuilding wayed = Stored(kWayed);
  wayed.BuildingWayCounter = 1;
  wayed.Ways[0] = third.Index;
  const std::string inWayed = "Unknown WayUseType in wayed building " + name;
  const std::string of = "Unknown WayUseType of " + name;
  EXPECT_EQ(inWayed.size(), 77u);
  EXPECT_EQ(of.size(), 62u);
  EXPECT_EQ(FatalOf([&] { GetPillarType(wayed); }), Fatal(inWayed));
  EXPECT_EQ(FatalOf([&] { GetPillarType(Stored(kWayed)); }), Fatal(of));
  EXPECT_EQ(FatalOf([&] { GetPillarType(Stored(kJunction)); }), Fatal("Unknown Pillartype!!"));
}

// Only states 0 and 1 are finished: they become 2, their completion tick is cleared, and an owned
// building adds its type price (1000) to the owner's BuildingValue. States 2 and 3 are left
// unchanged.
TEST_F(BuildingConstruction, FinishingEndsConstructionOnceAndBooksTheValue) {
  struct Case {
    uint8_t state, owner, finalState;
    float value;
  };
  const Case cases[] = {{0, 1, 2, 1000.0f}, {1, 1, 2, 1000.0f}, {2, 1, 2, 0.0f}, {3, 1, 3, 0.0f}, {0, 0, 2, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << int(c.state) << " owner " << int(c.owner));
    // The player record is reset in each case so that values booked in earlier cases do not add
    // up.
    Players[1] = TPlayer{};
    TBuilding b = Stored(kHouse, c.owner, c.state);
    SetBuildingCompletionTick(b, 4321);
    FinishBuilding(b);
    FinishBuilding(b);  // a second time changes nothing
    EXPECT_EQ(b.State, c.finalState);
    EXPECT_EQ(BuildingCompletionTick(b), c.state <= 1 ? 0u : 4321u);
    EXPECT_EQ(float{Players[1].Finances[0].BuildingValue}, c.value);
  }
}

// Only the first finish of the owned platform building gives news. The ownerless platform and the
// house give none, and the news carries the nearest town (4 for x above 500) and the owner.
TEST_F(BuildingConstruction, AFinishedRailStationOfAPlayerIsNews) {
  struct News {
    uint8_t kind;
    uint32_t town, raiser;
  };
  // Static so the captureless hook lambda can reach it.
  static std::vector<News> news;
  news.clear();
  building_hooks::NearestCity = [](const TVector& p, float& d) {
    d = 1.0f;
    return static_cast<uint8_t>(p.x > 500 ? 4 : 3);
  };
  building_hooks::TriggerNewsEvent = [](uint8_t kind, uint32_t, uint32_t, uint32_t, uint32_t p4, uint32_t, uint32_t p6) {
    news.push_back({kind, p4, p6});
  };
  TBuilding station = Stored(kPlatform, 2);
  station.Position = {600, 0, 0};
  FinishBuilding(station);
  // The station is already in state 2 here, so it makes no second news item.
  FinishBuilding(station);
  TBuilding town = Stored(kPlatform, 0);
  FinishBuilding(town);
  TBuilding house = Stored(kHouse, 2);
  FinishBuilding(house);
  ASSERT_EQ(news.size(), 1u);
  EXPECT_EQ(news[0].kind, kNewsNewRailStation);
  EXPECT_EQ(news[0].town, 4u);
  EXPECT_EQ(news[0].raiser, 2u);
}

}  // namespace

}  // namespace test_network_construction_buildings_test
