// Loading and unloading at station stops: which batches leave a vehicle and where they go, what the
// handling takes and earns, the references batches hold on their ways, transfers between stations,
// the simple economy's sales to the industries around a station, and the revenue formula.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "economy/goods/goodsentries.h"
#include "economy/goods/goodstypes.h"
#include "economy/goods/handling.h"
#include "economy/goods/records.h"
#include "engine/base/worldstate.h"
#include "engine/world/hooks.h"
#include "engine/world/records.h"
#include "tests/engine/store/store_fixture.h"
#include "tests/economy/goods/goods_fixture.h"
#include "tests/support/test_support.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_economy_goods_handling_test {

namespace {

using arrayer_testing::Fatal;
using goods_testing::ChangeStation;
using goods_testing::ReadStation;
using arrayer_testing::FatalOf;

// Coal and grain are goods (coal 2 weight and 1 volume per unit), 3 passengers, 4 of a kind
// nothing serves.
constexpr uint8_t kCoal = 1, kGrain = 2, kPassengers = 3, kOdd = 4;
// Game time set in SetUp. Good() stamps batches with this start time by default, so a batch's age
// is zero unless a test passes an earlier start.
constexpr uint32_t kNow = 100000;
// Index that Schedule() gives its schedule. A hop or stretch with this schedule rides on with the
// vehicle under test; one with schedule 0 means leaving the vehicle at that station.
constexpr uint32_t kSchedule = 77;
// MaxAge of coal and grain. A batch whose age reaches twice this value is still unloaded but earns
// nothing: start kNow - 2000 earns 0, kNow - 1999 earns.
constexpr int32_t kCoalMaxAge = 1000;

// An entry of a goods way's path and a passenger way's stretch: station, schedule, stop number,
// then the hop's cost and share or the ride time.
struct Hop {
  // Station and schedule of the path entry, and the stop number in that schedule where the hop
  // leaves.
  uint32_t Station, Schedule;
  uint8_t Stop;
  // Revenue of the hop on arrival is amount x Cost x Share / 100: 10 coal at cost 40 and share 50
  // earn 10 x 40 x 50 / 100 = 200.
  float Cost = 0;
  uint8_t Share = 100;
};
struct Stretch {
  // Same three keys as Hop, but for a passenger way's stretch.
  uint32_t Station, Schedule;
  uint8_t Stop;
  // Passenger revenue per head for the stretch: 4 passengers over a stretch of 5 earn 20.
  float RideTime = 0;
};

// Fixture holding three stations and a four-type goods table. It also has helpers that write
// batches, goods ways and passenger ways straight into the record store, and a Stop that drives
// UnloadGoods and LoadGoods for vehicle type 1.
class GoodsHandling : public arrayer_testing::ArrayerTest {
 protected:
  // Each test starts from a reset world. The three stations lie on the x axis at 0 (from), 1000
  // (here) and 3000 (next), so from-here is 1000 apart and here-next is 2000 apart.
  void SetUp() override {
    ArrayerTest::SetUp();
    // ResetWorldState runs before the tables are filled, so settings and goods types left by an
    // earlier test cannot leak in.
    ResetWorldState();
    testing_support::Warnings().clear();
    // Types 1 to 4 are set up. Index 0 is left as "no goods type", which CalcGoodsRevenue treats
    // as normal attractivity.
    GoodsTypeCount = 4;
    SetGoodsInfoKind(GoodsTypes[kCoal], kGoodsKindGoods);
    SetGoodsInfoKind(GoodsTypes[kGrain], kGoodsKindGoods);
    SetGoodsInfoKind(GoodsTypes[kPassengers], kGoodsKindPassengers);
    // Kind 7 is neither goods nor passengers. Unloading a batch of it ends in Fatal.
    SetGoodsInfoKind(GoodsTypes[kOdd], 7);
    GoodsTypes[kCoal].WeightPerUnit = 2;
    GoodsTypes[kCoal].VolumePerUnit = 1;
    // Transport time and cost scale the distance by this factor: 1000 units of coal distance give
    // a time of 1000 x 0.5 + 2.
    GoodsTypes[kCoal].TransportFactor = 0.5f;
    GoodsTypes[kCoal].MaxAge = kCoalMaxAge;
    GoodsTypes[kGrain].WeightPerUnit = 1;
    GoodsTypes[kGrain].VolumePerUnit = 3;
    GoodsTypes[kGrain].TransportFactor = 0.25f;
    GoodsTypes[kGrain].MaxAge = kCoalMaxAge;
    // The passenger type is the one with stretch-based revenue and no handling time.
    PsgrGoodType = kPassengers;
    GameSettings.Level = 4;  // revenue factor 1
    // Mode 0 routes batches along goods ways. Mode 1, the simple economy, sells to accepting
    // stations instead.
    GameSettings.EconomyMode = 0;
    GameTime = kNow;
    here = Station({1000.0f, 0.0f, 0.0f});
    from = Station({0.0f, 0.0f, 0.0f});
    next = Station({3000.0f, 0.0f, 0.0f});
    // Wide capacities so that only the tests that call Cargo again run out of room.
    Cargo({kCoal, kGrain, kPassengers}, 1000, 1000, 50);
  }
  void TearDown() override {
    // The transfer test installs the goods hooks into world_hooks. Restoring the defaults keeps
    // them from reaching later tests.
    world_hooks::InstallDefaults();
    ResetWorldState();
    ArrayerTest::TearDown();
  }

  static const std::vector<std::string>& Warnings() { return testing_support::Warnings(); }

  // Writes a new station and returns the index it gets from A_Write. Handling time is 0.6 x amount
  // / rate, so the default rate 10 gives 0.6 per unit.
  static uint32_t Station(const TVector& position, uint8_t rate = 10) {
    auto s = std::make_unique<TStation>();
    s->Init(1, 0, position);
    s->HandlingRate = rate;
    s->A_Write();
    return s->Index;
  }
  // Appends a station goods row. Its flags (accepted, supplied) decide what the simple economy
  // sells here and what it loads for other stops.
  static void AddStationGoods(uint32_t station, uint8_t type, uint8_t flags) {
    ChangeStation(station, [&](TStation& s) {
      TStationGoods e{};
      e.GoodType = type;
      e.Flags = flags;
      SetStationGoods(s, s.StationGoodsCounter++, e);
    });
  }
  // Batches unloaded at the station, in list order, up to StationInGoodsCounter.
  static std::vector<uint32_t> InGoods(uint32_t station) {
    auto s = ReadStation(station);
    std::vector<uint32_t> v;
    for (int k = 0; k < s->StationInGoodsCounter; ++k) v.push_back(s->GoodsIn[k]);
    return v;
  }
  // Batches waiting at the station to be loaded or handed on, up to StationOutGoodsCounter.
  static std::vector<uint32_t> OutGoods(uint32_t station) {
    auto s = ReadStation(station);
    std::vector<uint32_t> v;
    for (int k = 0; k < s->StationOutGoodsCounter; ++k) v.push_back(s->GoodsOut[k]);
    return v;
  }
  // Appends without a bounds check. Tests that need a full list set the counters directly instead.
  static void PutOut(uint32_t station, std::initializer_list<uint32_t> goods) {
    ChangeStation(station, [&](TStation& s) {
      for (uint32_t g : goods) s.GoodsOut[s.StationOutGoodsCounter++] = g;
    });
  }

  // Writes a batch and returns its index. In mode 0 the way argument is a goods or passenger way
  // index and entry is the 1-based position on it. In the simple economy the same field holds the
  // origin station.
  static uint32_t Good(uint8_t type, int32_t amount, uint32_t way, uint8_t entry = 1, uint32_t start = kNow) {
    // Positional fields in TGood's declared order. Entry, type, amount, way and start time come
    // from the arguments; the rest are zero.
    TGood g{{}, 0, entry, type, {}, amount, way, start, 0};
    g.A_Write();
    return g.Index;
  }
  static TGood ReadGood(uint32_t index) { return StoredRecord<TGood>(index); }
  static bool Exists(const RecordDesc& d, uint32_t index) { return ArrayerHolds(d, index); }

  // Coal goods way with the given hops, reference count and contract. Tests set refs to the number
  // of batches that will point at it, because splits and losses change this count.
  static uint32_t Goodsway(std::initializer_list<Hop> hops, uint32_t refs, uint32_t contract = 0) {
    TGoodsway w{};
    w.GoodsWayGoodType = kCoal;
    w.GoodsWayRefCount = refs;
    w.GoodsWayContract = contract;
    for (const Hop& h : hops) {
      // The hop's flag is set exactly when it has a schedule, that is, when it rides on a vehicle
      // rather than changing here.
      w.Path[w.GoodsWayPathCounter++] =
          TGoodswayPathEntry{h.Station, h.Schedule, h.Cost, h.Stop, h.Schedule != 0, h.Share, 0};
    }
    w.A_Write();
    return w.Index;
  }
  // Passenger way ending at end. When its count reaches 0 through unloading, a way with used 0 is
  // freed; the tests that keep the way pass used 1.
  static uint32_t PsgrWay(std::initializer_list<Stretch> stretches, uint32_t end, uint32_t refs, uint8_t used = 0) {
    TPsgrWay p{};
    p.Init(1.0f);
    p.PsgrEndStation = end;
    p.PsgrRefCount = refs;
    p.Used = used;
    for (const Stretch& s : stretches) {
      // Stretches keep the order given, so entry 1 is the first stretch.
      p.Stretches[p.PsgrStretchCounter++] = TPsgrStretch{s.Station, s.RideTime, s.Schedule, s.Stop, {}};
    }
    p.A_Write();
    return p.Index;
  }

  // Vehicle type 1 carries the types with the capacities; SingleCargo 0 carries one type at a time.
  static void Cargo(std::initializer_list<uint8_t> types, int32_t weight, int32_t volume, int32_t passengers,
                    uint8_t singleCargo = 1) {
    // The list is filled in the order given; entries not named keep TVehicleCargo's defaults.
    TVehicleCargo c;
    int k = 0;
    for (uint8_t t : types) c.GoodsTypes[k++] = t;
    c.WeightCapacity = weight;
    c.VolumeCapacity = volume;
    c.PassengerCapacity = passengers;
    // With 0, the first batch aboard, whole or split, settles the one type the vehicle takes.
    c.SingleCargo = singleCargo;
    SetVehicleCargo(VehicleTypes[1], c);
  }

  // The schedule kSchedule with the stations as its stops 1, 2, ...
  static TSchedule Schedule(std::initializer_list<uint32_t> stations) {
    TSchedule s{};
    s.Index = kSchedule;
    // Stops[0] is stop 1. Stop numbers 0 or beyond the counter load nothing.
    for (uint32_t st : stations) s.Stops[s.ScheduleStationCounter++].Station = st;
    return s;
  }

  // One vehicle's stop: its goods and what the calls report.
  struct Stop {
    TVehicleGoods Goods;
    // UnloadGoods and LoadGoods write the totals still aboard after the call, not a change.
    // Keeping 10 coal aboard reports weight 20 and volume 10.
    uint32_t Weight = 0, Volume = 0, Passengers = 0;
    // The calls add to this value, so a preset 100 becomes 101 after a 0.6 handling. Tests use
    // that to tell an added value from a replaced one.
    uint32_t HandlingTime = 0;
    float GoodsRevenue = 0, PassengerRevenue = 0;

    explicit Stop(std::initializer_list<uint32_t> goods) {
      for (uint32_t g : goods) Goods.Goods[Goods.Count++] = g;
    }
    void Unload(bool unloadAll, uint8_t onlyType, uint8_t stopNumber, uint32_t station) {
      // Goods.Count is passed by reference and shrinks as batches leave; the list is compacted in
      // place.
      UnloadGoods(unloadAll, onlyType, stopNumber, Goods.Goods, Goods.Count, station, 1, 1, Weight, Volume, Passengers,
                  HandlingTime, GoodsRevenue, PassengerRevenue);
    }
    // wantedType 0 takes any type the cargo allows. vbtType 1 is the only type that loads; 2 ends
    // in Fatal.
    void Load(const TSchedule& s, uint8_t stopNumber, uint8_t wantedType = 0, uint8_t vbtType = 1) {
      LoadGoods(Goods.Goods, Goods.Count, wantedType, 1, vbtType, 0, s, stopNumber, Weight, Volume, Passengers,
                HandlingTime);
    }
    std::vector<uint32_t> Aboard() const { return {Goods.Goods, Goods.Goods + Goods.Count}; }
  };

  // Filled by SetUp. The unloading table test rebuilds them after each ArrayerReset.
  uint32_t here = 0, from = 0, next = 0;
};

// ---- Revenue

TEST_F(GoodsHandling, RevenueFollowsTheLevelAndTheAttractivity) {
  // One level's revenue for 100 at attractivity 0 (normal), 1 (booming) and 2 (slack).
  struct Row {
    uint8_t Level;
    float Normal, Booming, Slack;
  };
  // Level 2 gives 200, x1.75 booming, x0.75 slack. Level 3 gives 130, x1.5 and x0.5. Level 4 gives
  // 100, x1.25 and x0.25. Levels 0 and 1 earn nothing.
  const Row rows[] = {
      {0, 0.0f, 0.0f, 0.0f},      {1, 0.0f, 0.0f, 0.0f},      {2, 200.0f, 350.0f, 150.0f},
      {3, 130.0f, 195.0f, 65.0f}, {4, 100.0f, 125.0f, 25.0f}, {9, 100.0f, 125.0f, 25.0f},  // above 4: as 4
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(int(r.Level));
    GameSettings.Level = r.Level;
    for (uint8_t a : {0, 1, 2}) {
      GoodsTypes[kCoal].GoodsAttractivity = a;
      EXPECT_FLOAT_EQ(CalcGoodsRevenue(kCoal, 100.0f), a == 0 ? r.Normal : a == 1 ? r.Booming : r.Slack);
    }
  }
  // Every known level and attractivity above runs without a warning.
  EXPECT_TRUE(Warnings().empty());
  GameSettings.Level = 2;
  // Attractivity 3 is unknown: it warns and falls back to the normal 200 for level 2.
  GoodsTypes[kCoal].GoodsAttractivity = 3;
  EXPECT_EQ(CalcGoodsRevenue(kCoal, 100.0f), 200.0f);
  EXPECT_EQ(Warnings(), std::vector<std::string>{"Error: Goods: CalcGoodsRevenue: Unsorportet GoodsAttractivity!"});
  EXPECT_EQ(CalcGoodsRevenue(0, 100.0f), 200.0f);  // no goods type: normal
}

// What the revenue and loading divide by or index with is refused when the tables are set.
TEST_F(GoodsHandling, TheTablesRefuseUnknownLevelsAndGoodsWithoutWeightOrVolume) {
  GameSettings.Level = 3;
  // SetDifficultyLevel refuses level 5 and keeps 3, although CalcGoodsRevenue itself treats any
  // level above 4 as 4.
  EXPECT_FALSE(SetDifficultyLevel(5));
  EXPECT_EQ(GameSettings.Level, 3);
  EXPECT_TRUE(SetDifficultyLevel(4));
  EXPECT_EQ(GameSettings.Level, 4);
  struct Case {
    uint8_t Kind;
    int32_t Weight, Volume;
    bool Taken;
  };
  // Goods need weight and volume above 0: zero or negative in either is refused. Passengers are
  // taken even with both at 0.
  for (const Case c : {Case{kGoodsKindGoods, 0, 1, false}, Case{kGoodsKindGoods, 1, 0, false},
                       Case{kGoodsKindGoods, -2, 1, false}, Case{kGoodsKindGoods, 2, 3, true},
                       Case{kGoodsKindPassengers, 0, 0, true}}) {
    SCOPED_TRACE(c.Weight * 10 + c.Volume);
    TGoodsType t = GoodsTypes[kGrain];
    SetGoodsInfoKind(t, c.Kind);
    t.WeightPerUnit = c.Weight;
    t.VolumePerUnit = c.Volume;
    // A TransportFactor of 7 shows afterwards whether SetGoodsType wrote the row or left it
    // untouched.
    t.TransportFactor = 7.0f;
    EXPECT_EQ(SetGoodsType(kOdd, t), c.Taken);
    EXPECT_EQ(GoodsTypes[kOdd].TransportFactor == 7.0f, c.Taken);
    // Clears the row so each case starts from an empty kOdd.
    GoodsTypes[kOdd] = {};
  }
  // Type 53 lies outside the goods table and is refused with its own warning.
  EXPECT_FALSE(SetGoodsType(53, GoodsTypes[kCoal]));
  EXPECT_EQ(Warnings(), (std::vector<std::string>{"Difficulty level 5 is not known: the level stays 3",
                                                  "Goods type 4: weight and volume per unit must be above 0",
                                                  "Goods type 4: weight and volume per unit must be above 0",
                                                  "Goods type 4: weight and volume per unit must be above 0",
                                                  "Goods type 53: no such row"}));
}

TEST_F(GoodsHandling, TransportTimeGrowsFasterBeyond1500) {
  const TVector a{0.0f, 0.0f, 0.0f};
  // Distance sqrt(600^2 + 800^2) = 1000, at or below 1500, so the time is linear: 1000 x 0.5 + 2 =
  // 502.
  EXPECT_FLOAT_EQ(GoodsTransportTime(a, {600.0f, 0.0f, 800.0f}, kCoal), 1000.0f * 0.5f + 2.0f);
  // Beyond 1500 the excess grows to the power 1.2: a distance of 2500 counts as 1500 + 1000^1.2.
  const float far = 1500.0f + static_cast<float>(std::pow(1000.0L, 1.2L));
  EXPECT_FLOAT_EQ(GoodsTransportTime(a, {2500.0f, 0.0f, 0.0f}, kCoal), far * 0.5f + 2.0f);
  // The cost has no growth and no +2: 2500 x 0.5.
  EXPECT_FLOAT_EQ(GoodsTransportCost(a, {2500.0f, 0.0f, 0.0f}, kCoal), 1250.0f);
  // The distance is cut to a whole number, not rounded: 1000.9 gives 1000.
  EXPECT_EQ(GoodsDistance(a, {0.0f, 0.0f, 1000.9f}), 1000);
}

// ---- Unloading along goods ways

TEST_F(GoodsHandling, EachUnloadingCaseSendsTheBatchItsWay) {
  // Where the batch ends up: in here's in list, in its out list, deleted, still aboard riding on,
  // or still aboard because it is bound elsewhere.
  enum Expect { kHere, kHandedOn, kThrown, kRidesOn, kStays };
  struct Row {
    const char* Name;
    bool HasWay;
    // Pointer, because ArrayerReset gives the stations new indices in each row before the way is
    // built.
    uint32_t* NextStation;  // the station of the way's next entry
    uint32_t NextSchedule;  // the schedule of the next hop; kSchedule rides on with the vehicle
    bool UnloadAll;
    uint8_t OnlyType;
    Expect Result;
  };
  uint32_t other = Station({5000.0f, 0.0f, 0.0f});
  const Row rows[] = {
      {"the way changes vehicles here", true, &here, 0, false, 0, kHere},
      {"the way rides on", true, &here, kSchedule, false, 0, kRidesOn},
      {"no schedule: hands on what would ride on", true, &here, kSchedule, true, 0, kHandedOn},
      {"OnlyType keeps its own type", true, &here, kSchedule, false, kCoal, kRidesOn},
      {"OnlyType hands on the others", true, &here, kSchedule, false, kGrain, kHandedOn},
      {"without way thrown away", false, &here, 0, false, 0, kThrown},
      {"bound elsewhere stays", true, &other, 0, false, 0, kStays},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    // Each row starts from an empty store, so records and warnings of the previous row cannot
    // count.
    ArrayerReset();
    testing_support::Warnings().clear();
    here = Station({1000.0f, 0.0f, 0.0f});
    from = Station({0.0f, 0.0f, 0.0f});
    other = Station({5000.0f, 0.0f, 0.0f});
    const uint32_t way =
        Goodsway({{from, kSchedule, 1, 40.0f, 50}, {*r.NextStation, r.NextSchedule, 2}, {next, 0, 0}}, 1);
    const uint32_t g = Good(kCoal, 10, r.HasWay ? way : 0);
    Stop stop({g});
    // Preset so the check below can see that leaving batches add 1 and staying ones add 0.
    stop.HandlingTime = 100;
    stop.Unload(r.UnloadAll, r.OnlyType, 2, here);

    const bool leaves = r.Result == kHere || r.Result == kHandedOn || r.Result == kThrown;
    EXPECT_EQ(stop.Aboard(), leaves ? std::vector<uint32_t>{} : std::vector<uint32_t>{g});
    EXPECT_EQ(InGoods(here), r.Result == kHere ? std::vector<uint32_t>{g} : std::vector<uint32_t>{});
    EXPECT_EQ(OutGoods(here), r.Result == kHandedOn ? std::vector<uint32_t>{g} : std::vector<uint32_t>{});
    EXPECT_EQ(stop.Weight, leaves ? 0u : 20u);
    EXPECT_EQ(stop.Volume, leaves ? 0u : 10u);
    // 0.6 x 10 / 10 for goods that leave; riding on and staying take no time.
    EXPECT_EQ(stop.HandlingTime, leaves ? 101u : 100u);
    // Only arriving at a change of vehicle pays, for the from hop: 10 x 40 x 50 / 100 = 200.
    EXPECT_FLOAT_EQ(stop.GoodsRevenue, r.Result == kHere ? 10 * 40.0f * 50 / 100 : 0.0f);
    EXPECT_EQ(Exists(kTGoodDesc, g), r.Result != kThrown);
    if (r.Result != kThrown) {
      const TGood after = ReadGood(g);
      // A batch that rides on or is handed on moves to entry 2. One unloaded here keeps entry 1.
      EXPECT_EQ(after.GoodsWayEntry, r.Result == kRidesOn || r.Result == kHandedOn ? 2 : 1);
      if (r.Result == kHere) {
        // The batch becomes ready once the stop's whole handling time has passed: the 100 preset
        // plus its own 1.
        EXPECT_EQ(after.GoodReady, kNow + 100 + 1);
      }
    }
    // Only the batch whose next station is elsewhere warns; all other outcomes are silent.
    EXPECT_EQ(Warnings().size(), r.Result == kStays ? 1u : 0u);
    if (r.Result == kStays) {
      EXPECT_EQ(Warnings()[0], "Warning: Goods: UnloadingGood: This Goods don't want to this Station. Station: " +
                                   std::to_string(here));
    }
  }
}

TEST_F(GoodsHandling, GoodsOlderThanTwiceTheirMaximumAgeAreUnloadedButEarnNothing) {
  // Two batches share this way, hence 2 references.
  const uint32_t way = Goodsway({{from, kSchedule, 1, 10.0f, 100}, {here, 0, 0}}, 2);
  const uint32_t spoilt = Good(kCoal, 10, way, 1, kNow - 2 * kCoalMaxAge);
  // One tick younger than twice MaxAge, so it still earns.
  const uint32_t fresh = Good(kCoal, 10, way, 1, kNow - 2 * kCoalMaxAge + 1);
  Stop stop({spoilt});
  stop.Unload(false, 0, 2, here);
  EXPECT_EQ(stop.GoodsRevenue, 0.0f);
  // The spoilt batch is still unloaded at its station even though it pays nothing.
  EXPECT_EQ(InGoods(here), std::vector<uint32_t>{spoilt});
  Stop young({fresh});
  young.Unload(false, 0, 2, here);
  // 10 coal at cost 10 and share 100.
  EXPECT_FLOAT_EQ(young.GoodsRevenue, 100.0f);
}

TEST_F(GoodsHandling, PassengersChangeAtTheirStretchesAndLeaveAtTheirEnd) {
  // From `from` over `here` (a walk on) to `next`.
  const uint32_t psgr = PsgrWay({{from, kSchedule, 1, 5.0f}, {here, 0, 0, 3.0f}}, next, 3);
  // At entry 1 of 2: its next stretch is the walk from here, so it is handed on into here's out
  // list.
  const uint32_t changing = Good(kPassengers, 4, psgr, 1);
  // Starts long before kNow; it changes like the others but earns nothing.
  const uint32_t old = Good(kPassengers, 4, psgr, 1, kNow - 30000);
  // At entry 2, the way's last stretch, so it only leaves at the way's end, next.
  const uint32_t arriving = Good(kPassengers, 6, psgr, 2);
  Stop stop({changing, old});
  stop.HandlingTime = 50;
  stop.Unload(false, 0, 2, here);
  EXPECT_TRUE(stop.Aboard().empty());
  EXPECT_EQ(OutGoods(here), (std::vector<uint32_t>{changing, old}));
  EXPECT_EQ(ReadGood(changing).GoodsWayEntry, 2);
  // Passengers handed on are ready at once, with no handling time added.
  EXPECT_EQ(ReadGood(changing).GoodReady, kNow);
  EXPECT_FLOAT_EQ(stop.PassengerRevenue, 4 * 5.0f);  // the old ones earn nothing
  EXPECT_EQ(stop.HandlingTime, 50u);                 // passengers take no handling time
  EXPECT_EQ(stop.GoodsRevenue, 0.0f);

  // At the end of the way at a station that is not its end they stay, warned; at the end they leave
  // it, giving their reference back.
  Stop wrong({arriving});
  wrong.Unload(false, 0, 2, here);
  EXPECT_EQ(wrong.Aboard(), std::vector<uint32_t>{arriving});
  EXPECT_EQ(wrong.Passengers, 6u);
  EXPECT_EQ(Warnings(),
            std::vector<std::string>{"Warning: Goods: UnloadingGood: This Pass. don't want to this Station. Station: " +
                                     std::to_string(here)});
  Stop end({arriving});
  // Stop 3 at next, the way's end station.
  end.Unload(false, 0, 3, next);
  EXPECT_TRUE(end.Aboard().empty());
  // Paid for the last stretch: 6 heads x ride time 3.
  EXPECT_FLOAT_EQ(end.PassengerRevenue, 6 * 3.0f);
  EXPECT_FALSE(Exists(kTGoodDesc, arriving));
  // The arriving batch gave back one of the three references; the other two batches still hold
  // theirs.
  EXPECT_EQ(StoredRecord<TPsgrWay>(psgr).PsgrRefCount, 2u);
}

TEST_F(GoodsHandling, TheLastReferenceFreesAnUnusedPassengerWay) {
  const uint32_t psgr = PsgrWay({{from, kSchedule, 1, 5.0f}}, here, 1);
  Stop stop({Good(kPassengers, 2, psgr, 1)});
  // The only batch arrives at the end of its way. Count 1 to 0 with used 0 deletes the way record.
  stop.Unload(false, 0, 2, here);
  EXPECT_FALSE(Exists(kTPsgrWayDesc, psgr));
}

TEST_F(GoodsHandling, AtLevelsZeroAndOneNothingEarns) {
  const uint32_t way = Goodsway({{from, kSchedule, 1, 10.0f, 100}, {here, 0, 0}}, 1);
  // Used 1 keeps this way even though its references run out.
  const uint32_t psgr = PsgrWay({{from, kSchedule, 1, 5.0f}}, here, 2, 1);
  // Booming would raise revenue, yet levels 0 and 1 still pay 0.
  GoodsTypes[kCoal].GoodsAttractivity = 1;
  for (uint8_t level : {0, 1}) {
    SCOPED_TRACE(int(level));
    GameSettings.Level = level;
    Stop stop({Good(kCoal, 10, way), Good(kPassengers, 3, psgr)});
    stop.Unload(false, 0, 2, here);
    // Unloading still happens; only the money is zero.
    EXPECT_TRUE(stop.Aboard().empty());
    EXPECT_EQ(stop.GoodsRevenue, 0.0f);
    EXPECT_EQ(stop.PassengerRevenue, 0.0f);
  }
}

TEST_F(GoodsHandling, ABatchWithoutPlaceOnItsWayIsThrownAwayAndCountedLost) {
  // Its entry is the way's last: no next station to go to.
  const uint32_t way = Goodsway({{from, kSchedule, 1}, {here, kSchedule, 2}}, 1);
  // Entry 2 is the way's last and rides on to no further station. The batch is deleted, its
  // reference is given back and the way is flagged lost.
  const uint32_t g = Good(kCoal, 10, way, 2);
  Stop stop({g});
  stop.Unload(false, 0, 2, here);
  EXPECT_TRUE(stop.Aboard().empty());
  EXPECT_FALSE(Exists(kTGoodDesc, g));
  const TGoodsway w = StoredRecord<TGoodsway>(way);
  EXPECT_EQ(w.GoodsWayRefCount, 0u);
  EXPECT_NE(w.GoodsWayFlags & kGoodswayLost, 0);
}

TEST_F(GoodsHandling, AStationWithoutHandlingRateHandlesAsRateOne) {
  // Rate 0 would divide by zero. It is taken as rate 1: 0.6 x 10 / 1 = 6.
  const uint32_t slow = Station({1000.0f, 0.0f, 0.0f}, 0);
  const uint32_t way = Goodsway({{from, kSchedule, 1, 1.0f}, {slow, 0, 0}}, 1);
  Stop stop({Good(kCoal, 10, way)});
  stop.Unload(false, 0, 2, slow);
  EXPECT_EQ(stop.HandlingTime, 6u);
}

TEST_F(GoodsHandling, AnUnsupportedKindStopsTheProgram) {
  const uint32_t way = Goodsway({{from, kSchedule, 1}, {here, 0, 0}}, 1);
  Stop stop({Good(kOdd, 1, way)});
  EXPECT_EQ(FatalOf([&] { stop.Unload(false, 0, 2, here); }),
            Fatal("ERROR: good: UnLoadGoods: Unsorportet GoodsInfoKind detected."));
}

// ---- Full station lists

TEST_F(GoodsHandling, AFullStationListLosesItsLastBatchToTheNewOne) {
  const uint32_t lostWay = Goodsway({{from, kSchedule, 1}, {here, 0, 0}}, 2);
  const uint32_t filler = Good(kGrain, 1, 0);
  const uint32_t lastIn = Good(kCoal, 1, lostWay);
  const uint32_t lastOut = Good(kCoal, 1, lostWay);
  ChangeStation(here, [&](TStation& s) {
    // Fills both lists to their room of 5000. The filler has no way, and the batches that end up
    // in the last slots carry lostWay.
    for (int k = 0; k < 4999; ++k) s.GoodsIn[k] = s.GoodsOut[k] = filler;
    s.GoodsIn[4999] = lastIn;
    s.GoodsOut[4999] = lastOut;
    s.StationInGoodsCounter = s.StationOutGoodsCounter = 5000;
  });
  // The batch reaches here at entry 1. Entry 2 rides on from stop 2, so it is unloaded when the
  // vehicle is at another stop and handed on when unloading all.
  const uint32_t way = Goodsway({{from, kSchedule, 1}, {here, kSchedule, 2}, {next, 0, 0}}, 2);
  const uint32_t unloaded = Good(kCoal, 10, way);
  // Without a way it is thrown away and never takes a slot.
  const uint32_t unloadedPsgr = Good(kPassengers, 1, 0);  // no way: thrown away
  const uint32_t handedOn = Good(kCoal, 10, way);
  Stop arriving({unloaded});
  arriving.Unload(false, 0, 9, here);  // the next hop leaves from another stop: unloaded here
  Stop transfer({handedOn, unloadedPsgr});
  transfer.Unload(true, 0, 2, here);  // would ride on: handed on

  auto s = ReadStation(here);
  // Neither counter grows past 5000. The newcomer takes the last slot and the batch there is
  // deleted.
  EXPECT_EQ(s->StationInGoodsCounter, 5000);
  EXPECT_EQ(s->StationOutGoodsCounter, 5000);
  EXPECT_EQ(s->GoodsIn[4999], unloaded);
  EXPECT_EQ(s->GoodsOut[4999], handedOn);
  EXPECT_FALSE(Exists(kTGoodDesc, lastIn));
  EXPECT_FALSE(Exists(kTGoodDesc, lastOut));
  const TGoodsway lost = StoredRecord<TGoodsway>(lostWay);
  // Both displaced batches gave back their references, 2 to 0, and their way is flagged lost.
  EXPECT_EQ(lost.GoodsWayRefCount, 0u);
  EXPECT_NE(lost.GoodsWayFlags & kGoodswayLost, 0);
  EXPECT_EQ(Warnings(), (std::vector<std::string>{"WARNING : Goods : UnloadGoods : StationInGoodsCounter was full!",
                                                  "WARNING : Goods : UnloadGoods : StationOutGoodsCounter was full!"}));
}

TEST_F(GoodsHandling, PassengersDisplaceTheLastWaitingBatchWithoutMarkingItsWay) {
  const uint32_t waitingWay = Goodsway({{here, kSchedule, 1}, {next, 0, 0}}, 1);
  const uint32_t waiting = Good(kCoal, 1, waitingWay);
  ChangeStation(here, [&](TStation& s) {
    // Every slot holds the same batch, so only the last slot is overwritten when the passengers
    // arrive.
    for (int k = 0; k < 5000; ++k) s.GoodsOut[k] = waiting;
    s.StationOutGoodsCounter = 5000;
  });
  const uint32_t psgr = PsgrWay({{from, kSchedule, 1, 1.0f}, {here, 0, 0}}, next, 1);
  const uint32_t g = Good(kPassengers, 2, psgr);
  Stop stop({g});
  stop.Unload(false, 0, 2, here);
  // The passengers take the last slot of the full out list.
  EXPECT_EQ(ReadStation(here)->GoodsOut[4999], g);
  EXPECT_FALSE(Exists(kTGoodDesc, waiting));
  // Passengers displacing a batch delete it but, unlike goods, leave its way without the lost
  // flag.
  EXPECT_EQ(StoredRecord<TGoodsway>(waitingWay).GoodsWayFlags & kGoodswayLost, 0);
}

// ---- Transfers

TEST_F(GoodsHandling, ABatchSentOnArrivesAfterTheDistance) {
  const uint32_t way = Goodsway({{from, 0, 0}, {here, 0, 0}}, 1);
  TGood g = ReadGood(Good(kCoal, 10, way));
  // Ready time is now plus the whole-number distance from the given position to the station: 1000
  // from (0, 0, 0.5) to here. The batch is written back and appended to the in list.
  SenGoodPerIV(g, {0.0f, 0.0f, 0.5f}, here);
  EXPECT_EQ(g.GoodReady, kNow + 1000);
  EXPECT_EQ(ReadGood(g.Index).GoodReady, kNow + 1000);
  EXPECT_EQ(InGoods(here), std::vector<uint32_t>{g.Index});

  // The engine's view: the fields it changed go with the batch.
  InstallGoodsRecordHooks();
  InstallGoodsHandlingHooks();
  const uint32_t index = Good(kCoal, 10, way);
  TGoodFields f{};
  world_hooks::ReadGood(index, f);
  // A field changed only in the copy must still reach the stored record, as the check on sent
  // shows.
  f.GoodsWayEntry = 2;
  world_hooks::SenGoodPerIV(f, {3000.0f, 0.0f, 0.0f}, here);
  // From (3000, 0, 0), the distance to here is 2000.
  EXPECT_EQ(f.ReadyTick, kNow + 2000);
  const TGood sent = ReadGood(index);
  EXPECT_EQ(sent.GoodsWayEntry, 2);
  EXPECT_EQ(sent.GoodReady, kNow + 2000);
  EXPECT_EQ(sent.GoodAmount, 10);
  EXPECT_EQ(InGoods(here), (std::vector<uint32_t>{g.Index, index}));

  const uint32_t lastWay = Goodsway({{from, 0, 0}, {here, 0, 0}}, 1);
  const uint32_t last = Good(kCoal, 1, lastWay);
  ChangeStation(here, [&](TStation& s) {
    // Fills only the counter and the last slot of the in list to force the full-list case.
    s.GoodsIn[4999] = last;
    s.StationInGoodsCounter = 5000;
  });
  TGood third = ReadGood(Good(kCoal, 10, way));
  SenGoodPerIV(third, {1000.0f, 0.0f, 0.0f}, here);
  EXPECT_EQ(ReadStation(here)->GoodsIn[4999], third.Index);
  EXPECT_FALSE(Exists(kTGoodDesc, last));
  // The batch displaced by a transfer is deleted and its way is flagged lost, just as in
  // unloading.
  EXPECT_NE(StoredRecord<TGoodsway>(lastWay).GoodsWayFlags & kGoodswayLost, 0);
  EXPECT_EQ(Warnings().back(), "WARNING : Goods : SenGoodPerIV : StationInGoodsCounter was full!!");
}

// ---- The simple economy's unloading

TEST_F(GoodsHandling, TheSimpleEconomySellsWhatIsAcceptedAndHandsOnTheRest) {
  // Mode 1: a batch's way field is its origin station, and selling depends on the station goods
  // flags.
  GameSettings.EconomyMode = 1;
  AddStationGoods(here, kCoal, kStationGoodsAccepted);
  AddStationGoods(here, kGrain, kStationGoodsSupplied);
  // coal1 and coal2 start at from, 1000 away. coal3 has origin 0.
  const uint32_t coal1 = Good(kCoal, 10, from), coal2 = Good(kCoal, 5, from), coal3 = Good(kCoal, 7, 0);
  const uint32_t grain1 = Good(kGrain, 4, from), grain2 = Good(kGrain, 6, from);
  const uint32_t psgr = Good(kPassengers, 3, next);

  // On a schedule: sold goods leave, the others stay.
  Stop stop({coal1, grain1, coal2, psgr, coal3});
  stop.Unload(false, 0, 2, here);
  EXPECT_EQ(stop.Aboard(), (std::vector<uint32_t>{grain1, psgr}));
  // Grain 4 x weight 1; the volume is 4 x 3.
  EXPECT_EQ(stop.Weight, 4u);
  EXPECT_EQ(stop.Volume, 12u);
  EXPECT_EQ(stop.Passengers, 3u);
  EXPECT_FALSE(Exists(kTGoodDesc, coal1));
  EXPECT_TRUE(OutGoods(here).empty());
  // 15 coal from 1000 away, 7 without origin from 1000 along x (no distance here either).
  EXPECT_FLOAT_EQ(stop.GoodsRevenue, 1000 * 0.5f * 15 + 1000 * 0.5f * 7);
  // 15 + 7 = 22 sold units: 1.32 rounds to 1.
  EXPECT_EQ(stop.HandlingTime, 1u);  // 0.6 x 22 / 10

  // OnlyType keeps its type aboard and hands on the others, in one batch per type and origin.
  Stop only({grain1, psgr, grain2});
  // Only passengers stay aboard, while grain1 and grain2 go to the out list.
  only.Unload(false, kPassengers, 2, here);
  EXPECT_EQ(only.Aboard(), std::vector<uint32_t>{psgr});
  ASSERT_EQ(OutGoods(here).size(), 1u);
  const TGood handedOn = ReadGood(OutGoods(here)[0]);
  EXPECT_EQ(handedOn.GoodType, kGrain);
  // grain1 and grain2 share type and origin and are handed on merged into one batch of 4 + 6.
  EXPECT_EQ(handedOn.GoodAmount, 10);
  EXPECT_EQ(handedOn.Goodsway, from);
  // The merged batch starts at the time of unloading.
  EXPECT_EQ(handedOn.GoodStartTime, kNow);
  EXPECT_EQ(only.GoodsRevenue, 0.0f);

  // Without schedule everything leaves.
  Stop all({psgr});
  // Stop 0 is no schedule stop: unload all hands on even the passengers, which is a second row.
  all.Unload(true, 0, 0, here);
  EXPECT_TRUE(all.Aboard().empty());
  EXPECT_EQ(OutGoods(here).size(), 2u);
}

TEST_F(GoodsHandling, TheSimpleEconomyAddsUpAtMostAHundredRows) {
  TUnloadRows rows;
  // Rows are keyed by type and origin; 100 distinct origins fill the table without a warning.
  for (uint32_t origin = 1; origin <= 100; ++origin) EXPECT_TRUE(rows.Add(kCoal, origin, 1, true));
  // Adding to an existing row merges amounts, even in a full table: origin 50 is row 49 and gets 1
  // + 4.
  EXPECT_TRUE(rows.Add(kCoal, 50, 4, true));  // a known row takes more
  EXPECT_EQ(rows[49].Amount, 5);
  EXPECT_TRUE(Warnings().empty());
  // A 101st distinct key is refused with a warning and leaves the table unchanged.
  EXPECT_FALSE(rows.Add(kGrain, 1, 7, false));
  EXPECT_EQ(rows.Count(), 100);
  EXPECT_EQ(rows[99].GoodType, kCoal);
  EXPECT_EQ(rows[99].Amount, 1);
  EXPECT_EQ(Warnings(),
            std::vector<std::string>{
                "WARNING: Goods: UnloadGoods: To much diffrent Goods to unload on a Station (simple Economy)"});
}

TEST_F(GoodsHandling, SoldGoodsFeedTheIndustriesAroundByTheirProductivity) {
  GameSettings.EconomyMode = 1;
  AddStationGoods(here, kCoal, kStationGoodsAccepted);
  // Recipe 1 takes coal; recipe 2 takes coal and grain. Type 1 has recipe 1, type 2 both.
  TRecipe coal{};
  // Needs of 1 per unit, so only which inputs a recipe names matters here.
  coal.Inputs[0] = kCoal;
  coal.Needs[0] = 1.0f;
  coal.InputCount = 1;
  SetRecipe(1, coal);
  TRecipe mixed = coal;
  mixed.Inputs[1] = kGrain;
  mixed.Needs[1] = 1.0f;
  mixed.InputCount = 2;
  SetRecipe(2, mixed);
  const uint8_t one[] = {1}, both[] = {1, 2};
  SetIndustryTypeRecipes(IndustryTypes[1], 1, one);
  SetIndustryTypeRecipes(IndustryTypes[2], 2, both);
  // Writes an industry of the type with the given productivity and stored inputs, returning its
  // index.
  auto industry = [](uint8_t type, float productivity, std::initializer_list<TIndustryInput> inputs) {
    auto i = std::make_unique<TIndustry>();
    i->IndustryType = type;
    i->Productivity = productivity;
    for (const TIndustryInput& e : inputs) SetIndustryInput(*i, i->IndustryInputCounter++, e);
    i->A_Write();
    return i->Index;
  };
  const uint32_t small = industry(1, 1.0f, {});
  // Already holds 499990 coal, so the coal it gets lands at the cap.
  const uint32_t big = industry(2, 3.0f, {{499990.0f, kCoal, {}}});
  // Productivity 0: it gets no share.
  const uint32_t idle = industry(1, 0.0f, {});
  ChangeStation(here, [&](TStation& s) {
    // big is in range twice. Each industry still gets one share per row.
    for (uint32_t i : {small, big, idle, big}) s.IndustriesInRange[s.StationIndustryInRangeCounter++] = i;
  });
  // Two sold rows: 30 coal from from and 10 coal with origin 0.
  Stop stop({Good(kCoal, 30, from), Good(kCoal, 10, 0)});
  stop.Unload(false, 0, 2, here);

  // Returns an empty input, type 0, for an industry that has none.
  auto input = [](uint32_t index) {
    auto i = std::make_unique<TIndustry>();
    i->A_Read(index);
    return i->IndustryInputCounter == 0 ? TIndustryInput{} : IndustryInput(*i, 0);
  };
  // Each of the two rows goes 1 : 3 to the industries that work; a second recipe or a second place
  // in the list does not count the big one twice.
  EXPECT_EQ(input(small).GoodType, kCoal);
  // Share by productivity 1 : 3 of each row: 30 / 4 + 10 / 4 = 7.5 + 2.5 = 10.
  EXPECT_FLOAT_EQ(input(small).Amount, 10.0f);
  // Its 30 added to 499990 are held at kIndustryInputCap.
  EXPECT_EQ(input(big).Amount, kIndustryInputCap);
  EXPECT_EQ(input(idle).GoodType, 0);
}

// ---- Loading

TEST_F(GoodsHandling, ABatchTooBigForTheVehicleIsSplit) {
  // Weight capacity 200 at 2 per coal is the limit. Volume 1000 would take 1000.
  Cargo({kCoal}, 200, 1000, 0);  // room for 100 coal
  const uint32_t way = Goodsway({{here, kSchedule, 1}, {next, kSchedule, 2}}, 1);
  const uint32_t g = Good(kCoal, 250, way);
  PutOut(here, {g});
  Stop stop({});
  stop.Load(Schedule({here, next}), 1);

  EXPECT_EQ(OutGoods(here), std::vector<uint32_t>{g});
  // The waiting batch keeps the 150 that do not fit and stays in the out list.
  EXPECT_EQ(ReadGood(g).GoodAmount, 150);
  ASSERT_EQ(stop.Goods.Count, 1);
  const TGood aboard = ReadGood(stop.Goods.Goods[0]);
  // The part aboard is a new record that points at the same way, so the way's count goes from 1 to
  // 2.
  EXPECT_NE(aboard.Index, g);
  EXPECT_EQ(aboard.GoodAmount, 100);
  EXPECT_EQ(aboard.Goodsway, way);
  EXPECT_EQ(StoredRecord<TGoodsway>(way).GoodsWayRefCount, 2u);
  EXPECT_EQ(stop.Weight, 200u);
  EXPECT_EQ(stop.Volume, 100u);
  EXPECT_EQ(stop.HandlingTime, 6u);  // 0.6 x 100 / 10
}

TEST_F(GoodsHandling, ASplitPassengerBatchHoldsItsOwnReference) {
  Cargo({kPassengers}, 0, 0, 5);
  // Used 1, count 1: one batch waits on it.
  const uint32_t psgr = PsgrWay({{here, kSchedule, 1, 1.0f}}, next, 1, 1);
  const uint32_t g = Good(kPassengers, 8, psgr);
  PutOut(here, {g});
  Stop stop({});
  stop.Load(Schedule({here, next}), 1);
  EXPECT_EQ(stop.Passengers, 5u);
  // The split leaves 3 of 8 waiting, while the new part of 5 holds a second reference.
  EXPECT_EQ(ReadGood(g).GoodAmount, 3);
  EXPECT_EQ(StoredRecord<TPsgrWay>(psgr).PsgrRefCount, 2u);
  // Passengers add no handling time.
  EXPECT_EQ(stop.HandlingTime, 0u);
}

TEST_F(GoodsHandling, AOneTypeVehicleWithCoalAboardTakesNoPassengers) {
  Cargo({kCoal, kPassengers}, 1000, 1000, 50, 0);
  const uint32_t way = Goodsway({{from, kSchedule, 1}, {here, kSchedule, 2}, {next, 0, 0}}, 1);
  // Already aboard at entry 2; it settles coal as the vehicle's one type.
  const uint32_t coal = Good(kCoal, 5, way, 2);
  const uint32_t psgr = PsgrWay({{here, kSchedule, 2, 1.0f}}, next, 1, 1);
  const uint32_t waiting = Good(kPassengers, 4, psgr);
  PutOut(here, {waiting});
  Stop stop({coal});
  stop.Load(Schedule({from, here, next}), 2);
  // The waiting passengers could ride from stop 2, yet they stay because the vehicle holds coal.
  EXPECT_EQ(stop.Aboard(), std::vector<uint32_t>{coal});
  EXPECT_EQ(OutGoods(here), std::vector<uint32_t>{waiting});
  // Still 5 coal x 2, and no seats are reported.
  EXPECT_EQ(stop.Weight, 10u);
  EXPECT_EQ(stop.Passengers, 0u);
}

TEST_F(GoodsHandling, TheFirstBatchAboardSettlesTheTypeOfAOneTypeVehicle) {
  Cargo({kCoal, kPassengers}, 1000, 1000, 3, 0);
  // The two coal batches of each pass hold 2 of the 4 references; the passengers hold 1 of 2.
  const uint32_t way = Goodsway({{here, kSchedule, 1}, {next, 0, 0}}, 4);
  const uint32_t psgr = PsgrWay({{here, kSchedule, 1, 1.0f}}, next, 2, 1);
  // Marked batches go from the end of the list. Of the 4 passengers only 3 fit: a part of a batch
  // settles the type as well as a whole one.
  for (const bool passengersLast : {true, false}) {
    SCOPED_TRACE(passengersLast);
    const uint32_t coal = Good(kCoal, 5, way), people = Good(kPassengers, 4, psgr), coal2 = Good(kCoal, 5, way);
    // Empties the out list for the pass. Batches from the previous pass remain as records and are
    // not counted.
    ChangeStation(here, [](TStation& s) { s.StationOutGoodsCounter = 0; });
    const std::vector<uint32_t> waiting =
        passengersLast ? std::vector<uint32_t>{coal, coal2, people} : std::vector<uint32_t>{people, coal, coal2};
    for (uint32_t g : waiting) PutOut(here, {g});
    Stop stop({});
    // The out list is read from its end. With passengers last, they come first; with them first,
    // both coal batches come before them.
    stop.Load(Schedule({here, next}), 1);
    if (passengersLast) {
      ASSERT_EQ(stop.Goods.Count, 1);
      // Three seats take 3 of the 4 people. This split part settles passengers, so no coal
      // follows.
      EXPECT_EQ(ReadGood(stop.Goods.Goods[0]).GoodAmount, 3);
      EXPECT_EQ(stop.Passengers, 3u);
      // The rest of the people stay in place, so the out list keeps its batches and order.
      EXPECT_EQ(OutGoods(here), waiting);
    } else {
      // Taken from the end: coal2 first, then coal. The people, reached after coal settled the
      // type, stay.
      EXPECT_EQ(stop.Aboard(), (std::vector<uint32_t>{coal2, coal}));
      EXPECT_EQ(stop.Passengers, 0u);
      EXPECT_EQ(OutGoods(here), std::vector<uint32_t>{people});
    }
  }
}

TEST_F(GoodsHandling, LoadingAlongWaysTakesContractsFirstAndTheRestFromTheEnd) {
  Cargo({kCoal}, 20, 1000, 0);  // room for 10 coal
  // Three references: first, second and the part split from first.
  const uint32_t plain = Goodsway({{here, kSchedule, 1}, {next, 0, 0}}, 3);
  // Contract 5: such a batch is loaded before any plain one.
  const uint32_t bound = Goodsway({{here, kSchedule, 1}, {next, 0, 0}}, 1, 5);
  // Leaves on another schedule, so this vehicle does not take it.
  const uint32_t elsewhere = Goodsway({{here, kSchedule + 1, 1}, {next, 0, 0}}, 1);
  const uint32_t first = Good(kCoal, 4, plain), second = Good(kCoal, 4, plain);
  const uint32_t contract = Good(kCoal, 4, bound);
  const uint32_t other = Good(kCoal, 4, elsewhere);
  const uint32_t lost = Good(kCoal, 4, 0);
  // Grain is not in the cargo list, so the batch is not touched even though it has no way.
  const uint32_t grain = Good(kGrain, 4, 0);  // not wanted: stays, even without way
  PutOut(here, {first, other, lost, second, contract, grain});
  Stop stop({});
  stop.Load(Schedule({here, next}), 1);
  ASSERT_EQ(stop.Goods.Count, 3);
  // The contract's 4 go first, then plain batches from the list's end: second 4, then 2 split from
  // first.
  EXPECT_EQ(stop.Goods.Goods[0], contract);
  EXPECT_EQ(stop.Goods.Goods[1], second);
  const TGood part = ReadGood(stop.Goods.Goods[2]);  // 2 of the first batch fit
  EXPECT_EQ(part.GoodAmount, 2);
  EXPECT_EQ(ReadGood(first).GoodAmount, 2);
  // A coal batch without a way is deleted when reached, not loaded.
  EXPECT_FALSE(Exists(kTGoodDesc, lost));
  EXPECT_EQ(OutGoods(here), (std::vector<uint32_t>{first, other, grain}));
  // The split part takes a reference: 3 to 4.
  EXPECT_EQ(StoredRecord<TGoodsway>(plain).GoodsWayRefCount, 4u);
  EXPECT_EQ(stop.Weight, 20u);
  // 10 units loaded: 0.6 rounds to 1.
  EXPECT_EQ(stop.HandlingTime, 1u);  // 0.6 x 10 / 10
}

TEST_F(GoodsHandling, AVehicleWithAHundredBatchesTakesNoMore) {
  // Capacity is ample; only the count of batches limits.
  Cargo({kCoal}, 100000, 100000, 0);
  const uint32_t way = Goodsway({{here, kSchedule, 1}, {next, 0, 0}}, 101);
  Stop stop({});
  // Fills the vehicle's batch list to its room, 1 coal each, at entry 2.
  for (int k = 0; k < kVehicleGoodsRoom; ++k) stop.Goods.Goods[stop.Goods.Count++] = Good(kCoal, 1, way, 2);
  const uint32_t waiting = Good(kCoal, 1, way);
  PutOut(here, {waiting});
  // Loading clamps the count to kVehicleGoodsRoom first, so no slot beyond the list is read.
  stop.Goods.Count = 250;  // a count beyond the list's room counts as the room
  stop.Load(Schedule({here, next}), 1);
  EXPECT_EQ(stop.Goods.Count, kVehicleGoodsRoom);
  EXPECT_EQ(OutGoods(here), std::vector<uint32_t>{waiting});
  // Room batches of 1 coal x 2.
  EXPECT_EQ(stop.Weight, 200u);
  TVehicle v{};
  v.VehicleGoodsCounter = 250;
  // TVehicleGoods::Of clamps a vehicle's stored counter the same way.
  EXPECT_EQ(TVehicleGoods::Of(v).Count, kVehicleGoodsRoom);
}

TEST_F(GoodsHandling, TheSimpleEconomyLoadsWhatAnotherStopAcceptsAndMarksServedTypes) {
  GameSettings.EconomyMode = 1;
  // Weight 30: 15 coal at 2, or 30 grain at 1.
  Cargo({kCoal, kGrain}, 30, 1000, 0);  // room for 15 coal or 30 grain
  AddStationGoods(next, kCoal, kStationGoodsAccepted);
  AddStationGoods(next, kGrain, kStationGoodsAccepted);
  AddStationGoods(here, kCoal, kStationGoodsSupplied);
  AddStationGoods(here, kGrain, kStationGoodsSupplied);
  AddStationGoods(here, kPassengers, kStationGoodsSupplied);
  // In mode 1 the way field is the origin, here.
  const uint32_t coal = Good(kCoal, 10, here), coal2 = Good(kCoal, 10, here), grain = Good(kGrain, 4, here);
  const uint32_t people = Good(kPassengers, 4, here);
  PutOut(here, {coal, people, coal2, grain});
  Stop stop({});
  // Coal and grain are accepted at the other stop, next. Passengers are not accepted there, so
  // they are not wanted.
  stop.Load(Schedule({here, next}), 1);
  // The first coal fits, 5 of the second; the grain no more. The passengers are not wanted.
  ASSERT_EQ(stop.Goods.Count, 2);
  // In this mode the list is read from its start: coal 10, then 5 of coal2, leaving no weight for
  // the grain.
  EXPECT_EQ(stop.Goods.Goods[0], coal);
  // coal2 keeps the 5 that did not fit and stays waiting.
  EXPECT_EQ(ReadGood(coal2).GoodAmount, 5);
  EXPECT_EQ(OutGoods(here), (std::vector<uint32_t>{people, coal2, grain}));
  auto s = ReadStation(here);
  for (uint8_t t : {kCoal, kGrain, kPassengers})
    EXPECT_EQ(StationGoods(*s, FindStationGoods(*s, t)).Flags & kStationGoodsLoaded, 0);

  // A type of which nothing stays behind is marked served; one that no other stop accepts is not
  // taken at all.
  Cargo({kCoal, kGrain, kPassengers}, 1000, 1000, 10);
  Stop second({});
  second.Load(Schedule({here, next}), 1);
  // The rest of coal2 and the grain.
  EXPECT_EQ(second.Aboard().size(), 2u);
  EXPECT_EQ(OutGoods(here), std::vector<uint32_t>{people});
  s = ReadStation(here);
  // Nothing of coal or grain is left, so both are marked loaded.
  EXPECT_NE(StationGoods(*s, FindStationGoods(*s, kCoal)).Flags & kStationGoodsLoaded, 0);
  EXPECT_NE(StationGoods(*s, FindStationGoods(*s, kGrain)).Flags & kStationGoodsLoaded, 0);
  // Passengers, never taken, stay unmarked.
  EXPECT_EQ(StationGoods(*s, FindStationGoods(*s, kPassengers)).Flags & kStationGoodsLoaded, 0);
}

TEST_F(GoodsHandling, LoadingRefusesWhatItCannotServe) {
  Stop stop({});
  const TSchedule schedule = Schedule({here, next});
  // vbtType 2 ends in Fatal before any batch is looked at.
  EXPECT_EQ(FatalOf([&] { stop.Load(schedule, 1, 0, 2); }), Fatal("Error: Goods: LoadGoods: Unsorported VBT-Type!"));
  // A stop the schedule does not have loads nothing.
  const uint32_t way = Goodsway({{here, kSchedule, 1}, {next, 0, 0}}, 1);
  PutOut(here, {Good(kCoal, 1, way)});
  // The schedule has stops 1 and 2; 3 and 0 are outside it.
  stop.Load(Schedule({here, next}), 3);
  stop.Load(Schedule({here, next}), 0);
  EXPECT_EQ(stop.Goods.Count, 0);
  // The waiting batch stays in the out list after both calls.
  EXPECT_EQ(OutGoods(here).size(), 1u);
}

}  // namespace

}  // namespace test_economy_goods_handling_test
