// City traffic: the target count from the towns' people and when it is worked out again, a car put
// on the route builder's origin street and every reason to refuse one, the choice of the car's
// type, and removing cars from the list, by the road-vehicle logic and with their street.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/random.h"
#include "engine/store/recordstore.h"
#include "engine/world/vehicletype.h"
#include "network/picking.h"
#include "network/vehicles/traffic.h"
#include "network/world/citytraffic.h"
#include "tests/network/vehicles/convoy_fixture.h"
#include "tests/support/test_support.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_network_world_citytraffic_test {

namespace {

using convoy_testing::Value;

// Vehicle type numbers for these tests: kSpecialCar sits in entry 0 of the civilian table and kCar
// in entry 1. kLongCar is swapped in where a car must not fit its street.
constexpr uint16_t kCar = 20, kLongCar = 21, kSpecialCar = 22;

// The street the spawn reads as its origin. Origin is installed as the OriginWay hook, so each
// test chooses the origin by setting this value.
uint32_t g_origin = 0;
uint32_t Origin() { return g_origin; }

class CityTraffic : public convoy_testing::ConvoyTest {
 protected:
  void SetUp() override {
    ConvoyTest::SetUp();
    InstallTrafficHooks();
    ResetCityTraffic();
    citytraffic_hooks::OriginWay = Origin;
    g_origin = 0;
    // Front, axle distance and rear add up to 10, well within a street link of 96. A spawned
    // convoy's MaxSpeed is later expected to equal this 2.0.
    const TVehicleTypeDriving car{.FrontLength = 1.0f, .AxleDistance = 8.0f, .RearLength = 1.0f, .Power = 400.0f,
                                  .PowerScale = 1.0f, .MaxSpeed = 2.0f, .Weight = 1000};
    SetVehicleTypeDriving(VehicleTypes[kCar], car);
    SetVehicleTypeDriving(VehicleTypes[kSpecialCar], car);
    TVehicleTypeDriving longCar = car;
    longCar.AxleDistance = 95.0f;  // 97 in all: longer than a link of 96
    SetVehicleTypeDriving(VehicleTypes[kLongCar], longCar);
    CivilianCarTypes.Types[0] = kSpecialCar;
    CivilianCarTypes.Types[1] = kCar;
    CivilianCarTypes.Count = 2;
  }
  // Every hook set goes back to its defaults and the train hook is cleared, so other tests never
  // call into this fixture's functions.
  void TearDown() override {
    ResetCityTraffic();
    citytraffic_hooks::InstallDefaults();
    picking_hooks::InstallDefaults();
    traffic_hooks::InstallDefaults();
    train_hooks::RemoveTrainFromStreetBlocks = nullptr;
    ConvoyTest::TearDown();
  }

  // A finished town street (owner 0) from (x, 0) to (x + 100, 0): its lanes run node 1 -> 4 and
  // 3 -> 2, 96 apart at its first lane.
  static uint32_t Street(float x = 0.0f) {
    // Nodes 1 and 4 lie at z = -2 and nodes 2 and 3 at z = 2, with 96 between them along x.
    const uint32_t n1 = Node(x, -2.0f), n2 = Node(x, 2.0f), n3 = Node(x + 96.0f, 2.0f), n4 = Node(x + 96.0f, -2.0f);
    const uint32_t w = Way(kWaytypeStreet, 0, {n1, n2, n3, n4}, true, 96);
    TWay way = ReadWay(w);
    // Spawning refuses a player's street, so the owner is set to 0 and written back into the
    // store.
    way.Owner = 0;
    way.A_Overwrite();
    return w;
  }
  static int UsedTrains() {
    // Counts every convoy in use by walking FindNextTrain from 0 until it returns 0. Tests compare
    // this count before and after a spawn to see that a refused spawn made no convoy.
    int n = 0;
    for (uint32_t t = FindNextTrain(0); t != 0; t = FindNextTrain(t)) ++n;
    return n;
  }
  static std::vector<uint32_t> Listed() {
    return std::vector<uint32_t>(CarList.Cars, CarList.Cars + CarList.Count);
  }
  // Cars standing in the pool, listed in order (not on any street).
  static std::vector<uint32_t> ListOfCars(int count) {
    for (int k = 0; k < count; ++k) {
      // Each convoy gets its own pair of nodes 5 apart, 10 further along x for each car. It is
      // appended straight to the list, without the spawn's checks.
      const uint32_t t = TrainBetween(Node(1000.0f + 10 * k, 0), Node(1005.0f + 10 * k, 0), kTrainRoad, 0);
      CarList.Cars[CarList.Count++] = t;
    }
    return Listed();
  }
};

TEST_F(CityTraffic, TheTargetIsOneCarForEveryFourThousandPeople) {
  // The target is the sum of every population class over towns 1 to CityCount, divided by 4000 and
  // rounded down. For example, 5000 + 345 + 4000 + 3000 = 12,345 gives 3, and 3,999 gives 0. A sum
  // below 0 gives 0, and the result is capped at 1000.
  const struct {
    const char* name;
    std::vector<std::vector<int32_t>> towns;  // each town's populations by class
    int32_t cityCount;                        // -1: the number of towns given
    uint16_t target;
  } cases[] = {
      {"no towns", {}, -1, 0},
      {"3,999 people in all", {{1000, 999}, {2000}}, -1, 0},
      {"12,345 people in all", {{5000, 0, 0, 0, 0, 345}, {4000, 3000}}, -1, 3},
      {"people of every class count", {{4000, 4000, 4000, 4000, 4000, 4000}}, -1, 6},
      {"only towns 1..CityCount count", {{4000}, {40000}}, 1, 1},
      {"a count beyond the town table counts the table", {{8000}}, 5000, 2},
      {"a negative count counts no town", {{8000}}, -5, 0},
      {"negative populations give no negative target", {{-90000, 4000}}, -1, 0},
      {"a target beyond the list's room is its room", {{2000000000, 2000000000, 2000000000}}, -1, 1000},
  };
  for (const auto& c : cases) {
    ResetWorldState();
    for (size_t t = 0; t < c.towns.size(); ++t)
      for (size_t k = 0; k < c.towns[t].size(); ++k) Cities[t + 1].Population[k] = c.towns[t][k];
    // -1 stands for the number of towns filled in. Any other value is written as it stands, even
    // beyond the town table or below 0.
    CityCount = c.cityCount == -1 ? static_cast<int32_t>(c.towns.size()) : c.cityCount;
    GameTime = 777;
    RecalcCivilianCarTarget();
    EXPECT_EQ(Value(CarList.Target), c.target) << c.name;
    // Each recalculation records the tick in which it was made.
    EXPECT_EQ(Value(CarList.LastTargetTick), 777u) << c.name;
  }
}

TEST_F(CityTraffic, TheTargetIsWorkedOutAgainOnlyAfterMoreThan3000Ticks) {
  CityCount = 1;
  Cities[1].Population[0] = 12345;
  // The ticks since LastTargetTick are counted across GameTime's restart. From kGameTimeLast -
  // 1000 to 2000 is 1000 + 1 + 2000 = 3001 ticks, one more than to 1999, so only the first of
  // those two cases recalculates.
  const struct {
    uint32_t last, now;
    bool again;
  } cases[] = {
      {1000, 4000, false},                 // exactly 3000 ticks
      {1000, 4001, true},                  // 3001
      {0, 200000000, true},                // more than half a cycle
      {1000, 999, true},                   // ahead of GameTime: before its restart, almost a cycle ago
      {kGameTimeLast - 1000, 2000, true},  // 3001 ticks across the restart of GameTime at 0
      {kGameTimeLast - 1000, 1999, false},
  };
  for (const auto& c : cases) {
    // Clearing the list and its target each round shows whether this update recalculated; 12,345
    // people would give a target of 3.
    CarList = TCarList{};
    CarList.Target = 0;
    CarList.LastTargetTick = c.last;
    GameTime = c.now;
    UpdateCityTraffic();
    EXPECT_EQ(Value(CarList.Target), c.again ? 3 : 0) << c.last << " -> " << c.now;
    EXPECT_EQ(Value(CarList.LastTargetTick), c.again ? c.now : c.last) << c.last << " -> " << c.now;
  }
}

TEST_F(CityTraffic, TownsOfFewerThan4000PeopleNeverGetACar) {
  g_origin = Street();
  CityCount = 2;
  Cities[1].Population[0] = 2000;
  Cities[2].Population[3] = 1999;
  // With 3,999 people in all, the target stays at 0 through every recalculation over 20,000 ticks,
  // even though an origin street stands ready.
  for (GameTime = 1; GameTime <= 20000; ++GameTime) UpdateCityTraffic();
  EXPECT_EQ(Value(CarList.Target), 0);
  EXPECT_EQ(Value(CarList.Count), 0);
  EXPECT_EQ(UsedTrains(), 0);
}

TEST_F(CityTraffic, ACarIsPutOnTheOriginStreetOneAtATimeWhileTheListIsBelowItsTarget) {
  const uint32_t street = Street();
  const uint32_t other = Street(500.0f);
  const TWay w = ReadWay(street);
  CityCount = 1;
  Cities[1].Population[0] = 8000;  // two cars
  g_origin = street;
  // At tick 3001 more than 3000 ticks have passed, so this first update works out the target, 8000
  // / 4000 = 2, and puts a single car on.
  GameTime = 3001;
  UpdateCityTraffic();
  ASSERT_EQ(Value(CarList.Target), 2);
  ASSERT_EQ(Listed().size(), 1u);
  const uint32_t car = CarList.Cars[0];
  const TTrain t = TrainByIndex(car);
  EXPECT_EQ(Value(t.VBT_Type), kTrainRoad);
  EXPECT_EQ(Value(t.Owner), 0);
  EXPECT_EQ(Value(t.State), kTrainDriving);
  EXPECT_EQ(Value(t.ScheduleState), kRouteNone);
  // The car starts on the lane from the street's first node toward its fourth, 2.0 along that
  // link.
  EXPECT_EQ(Value(t.CurrentNode), w.Nodes[0]);
  EXPECT_EQ(Value(t.NextNode), w.Nodes[3]);
  EXPECT_EQ(Value(t.DistanceOnLink), 2.0f);
  ASSERT_EQ(Value(t.VehicleCount), 1);
  // With two table entries the ordinary draw can only land on entry 1, kCar; entry 0 is kept for
  // the special flag.
  EXPECT_EQ(Value(Vehicle(t.Vehicles[0]).VehicleType), kCar);
  EXPECT_EQ(Value(t.MaxSpeed), 2.0f);  // its power worked out
  // It entered its lane's queue: the street has a block now and takes no second car.
  EXPECT_NE(Value(ReadWay(street).Block), 0u);
  // A second update on the same origin is refused because the street is now in a block. A new
  // origin street lets the list reach its target.
  UpdateCityTraffic();
  EXPECT_EQ(Listed().size(), 1u);
  g_origin = other;
  UpdateCityTraffic();
  EXPECT_EQ(Listed().size(), 2u);
  // At its target the list grows no more.
  g_origin = Street(1000.0f);
  // The list is at its target of 2, so even a fresh street gets no third car.
  UpdateCityTraffic();
  EXPECT_EQ(Listed().size(), 2u);
  EXPECT_EQ(UsedTrains(), 2);
}

TEST_F(CityTraffic, SpawningRefusesEveryStreetOrTypeThatDoesNotSuit) {
  const struct {
    const char* name;
    void (*change)(uint32_t& origin);
  } cases[] = {
      {"no origin way", [](uint32_t& origin) { origin = 0; }},
      {"the origin way is gone", [](uint32_t& origin) {
         TDestroyResult r{};
         TWay::DestroyByIndex(origin, kDestroyForced, r);
       }},
      {"an origin beyond the store", [](uint32_t& origin) { origin = 0xFFFFFFF0u; }},
      {"not a street", [](uint32_t& origin) {
         TWay w = ReadWay(origin);
         w.Waytype = kWaytypePlainRail;
         w.A_Overwrite();
       }},
      {"its first node leads nowhere", [](uint32_t& origin) {
         const uint32_t first = ReadWay(origin).Nodes[0];
         NodeByIndex(first).NextLinkCount = 0;
       }},
      {"its first node is outside the pool", [](uint32_t& origin) {
         TWay w = ReadWay(origin);
         w.Nodes[0] = 0;
         w.A_Overwrite();
       }},
      {"its first node leads outside the pool", [](uint32_t& origin) {
         NodeByIndex(ReadWay(origin).Nodes[0]).NextLinks[0] = 0xFFFFFFu;
       }},
      {"a player's street", [](uint32_t& origin) {
         TWay w = ReadWay(origin);
         w.Owner = 1;
         w.A_Overwrite();
       }},
      {"an unfinished street", [](uint32_t& origin) {
         TWay w = ReadWay(origin);
         w.State = 1;
         w.A_Overwrite();
       }},
      {"a car longer than the street's first link", [](uint32_t&) { CivilianCarTypes.Types[1] = kLongCar; }},
      {"a street in a block", [](uint32_t& origin) {
         TWay w = ReadWay(origin);
         w.Block = 1;
         w.A_Overwrite();
       }},
      {"no car types", [](uint32_t&) { CivilianCarTypes.Count = 0; }},
      // Entry 1 still names a car, but lies past the count's only entry.
      {"only the special type", [](uint32_t&) { CivilianCarTypes.Count = 1; }},
      {"a type entry that names no vehicle type", [](uint32_t&) { CivilianCarTypes.Types[1] = 0; }},
      {"a type entry beyond the vehicle types", [](uint32_t&) { CivilianCarTypes.Types[1] = 256; }},
      {"the special type names no vehicle type", [](uint32_t&) {
         GameFlags = kGameFlagSpecialCars;
         CivilianCarTypes.Types[0] = 0;
       }},
      {"the list is full", [](uint32_t&) { CarList.Count = kMostCivilianCars; }},
      {"the list's count lies beyond its room", [](uint32_t&) { CarList.Count = 60000; }},
  };
  for (const auto& c : cases) {
    ResetCityTraffic();
    CivilianCarTypes.Types[0] = kSpecialCar;
    CivilianCarTypes.Types[1] = kCar;
    CivilianCarTypes.Count = 2;
    GameFlags = 0;
    // Each case gets its own street, placed 2000 apart by its index in the table, so a change to
    // one case's street or nodes cannot reach another's.
    uint32_t origin = Street(static_cast<float>(2000 * (&c - cases)));
    c.change(origin);
    g_origin = origin;
    const int trains = UsedTrains();
    const uint16_t listed = CarList.Count;
    // A refused spawn returns false and leaves both the number of convoys in use and the list's
    // count as they were.
    EXPECT_FALSE(SpawnCivilianCar()) << c.name;
    EXPECT_EQ(UsedTrains(), trains) << c.name;
    EXPECT_EQ(Value(CarList.Count), listed) << c.name;
  }
}

TEST_F(CityTraffic, TheCarTypeIsAnOrdinaryEntryAtRandomOrTheSpecialOneUnderTheGameFlag) {
  const TVehicleTypeDriving car = VehicleTypeDriving(VehicleTypes[kCar]);
  SetVehicleTypeDriving(VehicleTypes[kCar + 10], car);
  SetVehicleTypeDriving(VehicleTypes[kCar + 11], car);
  CivilianCarTypes.Types[2] = kCar + 10;
  CivilianCarTypes.Types[3] = kCar + 11;
  const struct {
    uint16_t flags;
    uint8_t count;
    uint32_t seed;
  } cases[] = {{0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 99}, {kGameFlagSpecialCars, 4, 5}, {kGameFlagSpecialCars, 0, 5}};
  float x = 0.0f;
  for (const auto& c : cases) {
    GameFlags = c.flags;
    CivilianCarTypes.Count = c.count;
    g_origin = Street(x);
    x += 500.0f;
    RandSeed = c.seed;
    // The draw is repeated from the same seed. With the special-cars flag, entry 0 is chosen even
    // when the count is 0; otherwise the entry is Random(count - 1) + 1.
    const uint16_t expected = c.flags != 0 ? kSpecialCar : CivilianCarTypes.Types[Random(c.count - 1) + 1];
    RandSeed = c.seed;
    ASSERT_TRUE(SpawnCivilianCar()) << c.seed;
    const TTrain t = TrainByIndex(CarList.Cars[CarList.Count - 1]);
    EXPECT_EQ(Value(Vehicle(t.Vehicles[0]).VehicleType), expected) << c.seed;
  }
  // A count beyond the table draws within the table: its empty entries put no car on the street.
  GameFlags = 0;
  // A count of 255 lies beyond the table's room, so the draw uses kCivilianCarTypeRoom - 1
  // instead. Only entry 1 names a car after the reset, so a spawn succeeds just for seeds whose
  // draw lands on 1.
  CivilianCarTypes.Count = 255;
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    ResetCityTraffic();
    CivilianCarTypes.Types[1] = kCar;
    CivilianCarTypes.Count = 255;
    g_origin = Street(x);
    x += 500.0f;
    RandSeed = seed;
    const bool spawned = SpawnCivilianCar();
    RandSeed = seed;
    EXPECT_EQ(spawned, Random(kCivilianCarTypeRoom - 1) + 1 == 1) << seed;
  }
}

TEST_F(CityTraffic, RemovingACarKeepsTheListWhole) {
  const struct {
    // Removal moves the list's last entry into the removed car's place: removing position 1 from 0
    // 1 2 3 gives 0 3 2.
    const char* name;
    int cars;
    int removed;  // 0-based in the list; -1 a convoy the list does not hold
    std::vector<int> after;  // the list afterwards, as positions in the list before
    bool warned;
  } cases[] = {
      {"from the middle: the last takes its place", 4, 1, {0, 3, 2}, false},
      {"the first", 3, 0, {2, 1}, false},
      {"the last: the list only shortens", 4, 3, {0, 1, 2}, false},
      {"the only car", 1, 0, {}, false},
      {"a car the list does not hold", 3, -1, {0, 1, 2}, true},
  };
  for (const auto& c : cases) {
    ResetCityTraffic();
    const std::vector<uint32_t> before = ListOfCars(c.cars);
    // A convoy made outside the list: it is destroyed all the same, and a warning is given.
    const uint32_t gone = c.removed >= 0 ? before[c.removed] : TrainBetween(Node(0, 0), Node(5, 0), kTrainRoad, 0);
    testing_support::Warnings().clear();
    RemoveCivilianCar(gone);
    std::vector<uint32_t> expected;
    for (int k : c.after) expected.push_back(before[k]);
    EXPECT_EQ(Listed(), expected) << c.name;
    EXPECT_FALSE(IsTrainUsed(gone)) << c.name;  // destroyed in any case
    EXPECT_EQ(testing_support::Warnings(),
              c.warned ? std::vector<std::string>{"WARNING: civiliancar not in carlist is deleted!"}
                       : std::vector<std::string>{})
        << c.name;
  }
}

TEST_F(CityTraffic, ACarListedTwiceLeavesItsLastEntry) {
  std::vector<uint32_t> cars = ListOfCars(3);
  // Removal takes the last entry that holds the car. From 0 1 2 0 1 it drops position 3 and moves
  // the final 1 there, giving 0 1 2 1.
  CarList.Cars[CarList.Count++] = cars[0];  // 0 1 2 0
  CarList.Cars[CarList.Count++] = cars[1];  // 0 1 2 0 1
  RemoveCivilianCar(cars[0]);
  EXPECT_EQ(Listed(), (std::vector<uint32_t>{cars[0], cars[1], cars[2], cars[1]}));
}

TEST_F(CityTraffic, RemovingAConvoyThatIsGoneAlreadyOnlyDropsItsEntry) {
  std::vector<uint32_t> cars = ListOfCars(2);
  TDestroyResult r{};
  TTrain::Destroy(cars[0], kDestroyForced, r);
  testing_support::Warnings().clear();
  // A convoy destroyed beforehand still has its entry dropped, with no warning. The two unlisted
  // numbers, 0 and 0xFFFFFFFF, each warn once and leave the list alone.
  RemoveCivilianCar(cars[0]);
  EXPECT_EQ(Listed(), std::vector<uint32_t>{cars[1]});
  RemoveCivilianCar(0);
  RemoveCivilianCar(0xFFFFFFFFu);
  EXPECT_EQ(Listed(), std::vector<uint32_t>{cars[1]});
  EXPECT_EQ(testing_support::Warnings().size(), 2u);
}

TEST_F(CityTraffic, ACarGoesWithItsStreetAndAtTheEndOfItsRoad) {
  CityCount = 1;
  Cities[1].Population[0] = 8000;
  const uint32_t street = Street();
  g_origin = street;
  GameTime = 3001;
  UpdateCityTraffic();
  ASSERT_EQ(Listed().size(), 1u);
  const uint32_t car = CarList.Cars[0];
  TDestroyResult r{};
  // Destroying the street takes the car standing on it along: the car leaves the list and its
  // convoy is no longer in use.
  TWay::DestroyByIndex(street, kDestroyForced, r);
  EXPECT_TRUE(Listed().empty());
  EXPECT_FALSE(IsTrainUsed(car));

  // A car that drives to the end of its street turns at the dead end there: it goes.
  g_origin = Street(500.0f);
  ASSERT_TRUE(SpawnCivilianCar());
  const uint32_t driver = CarList.Cars[0];
  // A limit of 2000 ticks keeps the loop finite; the car is gone once it turns at the street's
  // dead end.
  for (int i = 0; i < 2000 && IsTrainUsed(driver); ++i) Tick(driver);
  EXPECT_FALSE(IsTrainUsed(driver));
  EXPECT_TRUE(Listed().empty());
}

}  // namespace

}  // namespace test_network_world_citytraffic_test
