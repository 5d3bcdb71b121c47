// Convoys: the consist and its limits, power, weight and top speed, placing the vehicles along the
// track (partly, reversed), reversing at a reverse node, and the running costs and wear.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/mesh/mesh.h"
#include "engine/world/vehicletype.h"
#include "network/track/cursor.h"
#include "network/track/schedules.h"
#include "network/world/particles.h"
#include "tests/network/vehicles/convoy_fixture.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_network_vehicles_convoys_test {

namespace {

using convoy_testing::Value;
using sample_world::kShuttleLocomotive;
using sample_world::kShuttleWagon;

class Convoys : public convoy_testing::ConvoyTest {
 protected:
  // The shuttle types' driving values.
  static TVehicleTypeDriving Type(uint16_t type) { return VehicleTypeDriving(VehicleTypes[type]); }
};

TEST_F(Convoys, TwelveVehiclesAtMostTheThirteenthIsRefusedWithAWarning) {
  const uint32_t t = NewTrain();
  InitTrain(TrainByIndex(t), 0, t, kTrainRail, kTrainStanding, 1);
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(BuyVehicleForTrain(TrainByIndex(t), kShuttleWagon));
  EXPECT_FALSE(BuyVehicleForTrain(TrainByIndex(t), kShuttleWagon));
  TVehicle extra{};
  InitVehicle(kShuttleWagon, 1, extra);
  testing_support::Warnings().clear();
  AddVehicleToTrain(TrainByIndex(t), extra);
  EXPECT_EQ(testing_support::Warnings(), std::vector<std::string>{"WARNING: Tried to add the 13. vehicle to the train"});
  EXPECT_EQ(TrainByIndex(t).VehicleCount, 12);
}

TEST_F(Convoys, RemovingAVehicleClosesTheGapAndTheLastOneTakesTheConvoy) {
  const uint32_t t = NewTrain();
  InitTrain(TrainByIndex(t), 0, t, kTrainRail, kTrainStanding, 1);
  for (uint16_t type : {kShuttleLocomotive, kShuttleWagon, kShuttleWagon}) BuyVehicleForTrain(TrainByIndex(t), type);
  const TTrain before = TrainByIndex(t);
  EXPECT_EQ(Value(before.MaxSpeed), 2.0f);  // the locomotive's, the lower
  RemoveVehicleFromTrain(TrainByIndex(t), 999);  // not in it
  EXPECT_EQ(TrainByIndex(t).VehicleCount, 3);

  RemoveVehicleFromTrain(TrainByIndex(t), before.Vehicles[0]);
  EXPECT_EQ(TrainByIndex(t).VehicleCount, 2);
  EXPECT_EQ(Value(TrainByIndex(t).Vehicles[0]), Value(before.Vehicles[1]));
  EXPECT_EQ(Value(TrainByIndex(t).Vehicles[1]), Value(before.Vehicles[2]));
  EXPECT_EQ(Value(TrainByIndex(t).MaxSpeed), 2.5f);  // recomputed without the locomotive
  EXPECT_EQ(Value(TrainByIndex(t).TotalWeight), 40000u);

  // The store's removal of a vehicle reaches its convoy through the world records' hook.
  TVehicle::DestroyByIndex(before.Vehicles[1], true);
  EXPECT_EQ(TrainByIndex(t).VehicleCount, 1);
  EXPECT_TRUE(IsTrainUsed(t));
  TVehicle::DestroyByIndex(before.Vehicles[2], true);
  EXPECT_FALSE(IsTrainUsed(t));
}

TEST_F(Convoys, AChangeOfConsistTakesTheConvoyOffItsSchedule) {
  const std::vector<uint32_t> ways = Rail({{1000, 1000}, {2000, 1000}});
  for (bool adding : {true, false}) {
    SCOPED_TRACE(adding);
    const uint32_t t = TrainOn(ways[0], {kShuttleLocomotive, kShuttleWagon}, 200.0f);
    const uint32_t other = TrainOn(ways[0], {kShuttleLocomotive}, 100.0f);
    const uint32_t s = sample_world::ScheduleOf({}, {t, other});
    if (adding) {
      BuyVehicleForTrain(TrainByIndex(t), kShuttleWagon);
    } else {
      RemoveVehicleFromTrain(TrainByIndex(t), TrainByIndex(t).Vehicles[1]);
    }
    EXPECT_EQ(Value(TrainByIndex(t).Schedule), 0u);
    EXPECT_EQ(TrainByIndex(t).ScheduleState, kRouteNone);
    auto schedule = std::make_unique<TSchedule>();
    schedule->A_Read(s);
    ASSERT_EQ(schedule->ScheduleTrainCounter, 1);
    EXPECT_EQ(Value(schedule->Trains[0]), other);
  }
}

TEST_F(Convoys, PowerWeightAndTopSpeedFollowTheVehicles) {
  TVehicleTypeDriving unscaled = Type(kShuttleLocomotive);
  unscaled.PowerScale = 0.0f;  // not given: the power counts as it is
  unscaled.Power = 300.0f;
  SetVehicleTypeDriving(VehicleTypes[3], unscaled);
  TVehicleTypeDriving scaled = Type(kShuttleLocomotive);
  scaled.PowerScale = 4.0f;
  SetVehicleTypeDriving(VehicleTypes[4], scaled);
  convoy_hooks::GoodWeight = [](uint32_t good) { return good * 10; };

  const uint32_t t = NewTrain();
  TTrain& train = TrainByIndex(t);
  InitTrain(train, 0, t, kTrainRail, kTrainStanding, 1);
  CalcTrainPower(train);
  EXPECT_EQ(Value(train.MaxSpeed), 1000.0f);
  EXPECT_EQ(Value(train.PowerRatio), 0.0f);
  for (uint16_t type : {uint16_t{3}, uint16_t{4}, kShuttleWagon}) BuyVehicleForTrain(train, type);
  TVehicle wagon = Vehicle(train.Vehicles[2]);
  wagon.VehicleGoodsCounter = 2;
  wagon.Goods[0] = 7;
  wagon.Goods[1] = 30;
  wagon.A_ReWrite();
  CalcTrainPower(train);
  EXPECT_EQ(Value(train.PowerRatio), 300.0f + 2000.0f / 4.0f);
  EXPECT_EQ(Value(train.MaxSpeed), 2.0f);
  EXPECT_EQ(Value(train.TotalWeight), 40000u + 40000u + 20000u + 70u + 300u);
}

TEST_F(Convoys, BuyingAVehicleBooksItsPriceAndValue) {
  GameSettings.Level = 2;
  TVehicle v{};
  InitVehicle(kShuttleLocomotive, 1, v);
  EXPECT_EQ(Value(v.Wear), 1.0f);
  EXPECT_EQ(Value(Vehicle(v.Index).VehicleType), kShuttleLocomotive);
  ASSERT_EQ(Bookings().size(), 1u);
  EXPECT_EQ(Bookings()[0].Amount, -80000.0f);
  EXPECT_EQ(Bookings()[0].Factor, -1.0f);
  EXPECT_EQ(Value(Players[1].Finances[0].RailStats[kFinanceVehiclePurchaseStat]), 80000.0f);
  EXPECT_EQ(Value(Players[1].Finances[0].VehicleValue), 80000.0f);
  InitVehicle(kShuttleLocomotive, 0, v);  // the town's: nothing booked
  EXPECT_EQ(Bookings().size(), 1u);
}

TEST_F(Convoys, VehiclesStandOneBehindTheOtherWithTheirCouplingsBetween) {
  const std::vector<uint32_t> ways = Rail({{1000, 1000}, {1500, 1000}, {2000, 1000}});
  // The head 30 past the second way's start: the train reaches back onto the first way.
  const uint32_t t = TrainOn(ways[0], {kShuttleLocomotive, kShuttleWagon}, 530.0f);
  Step(t);  // standing: it starts and is placed
  const TTrain& train = TrainByIndex(t);
  const TVehicle loco = Vehicle(train.Vehicles[0]), wagon = Vehicle(train.Vehicles[1]);
  ASSERT_EQ(loco.Shown, 1);
  ASSERT_EQ(wagon.Shown, 1);
  TVector head{};
  PointBetweenNodes(train.CurrentNode, train.NextNode, head, train.DistanceOnLink);
  const TVehicleTypeDriving l = Type(kShuttleLocomotive), w = Type(kShuttleWagon);
  const TPlacement lp = loco.Placement, wp = wagon.Placement;
  EXPECT_NEAR(head.x - lp.X, l.FrontLength, 1e-3);
  // Where the cursor crosses a node, its sphere cut at x of 1500 holds about a hundredth.
  EXPECT_NEAR(lp.X - wp.X, l.AxleDistance + l.RearLength + w.FrontLength, 0.02);
  EXPECT_NEAR(lp.Gier, -90.0f, 1e-3);  // facing +x
  // The locomotive's front stands on the second way, the wagon's rear on the first, whose first node
  // the tail has passed.
  TWay first{}, second{};
  first.A_Read(ways[0]);
  second.A_Read(ways[1]);
  EXPECT_EQ(Value(loco.FrontNode), Value(second.Nodes[0]));
  EXPECT_EQ(Value(wagon.BackNode), Value(first.Nodes[0]));
  EXPECT_EQ(Value(train.ClosingNode), Value(first.Nodes[0]));

  // Driving, each vehicle counts the distance; reversed, the wagon runs first and faces back.
  Step(t);
  const float speed = train.Speed;
  EXPECT_GT(speed, 0.0f);
  EXPECT_EQ(Value(Vehicle(train.Vehicles[0]).RunDistance), speed);
  TrainByIndex(t).Reversed = 1;
  Step(t);
  const TPlacement rl = Vehicle(train.Vehicles[0]).Placement, rw = Vehicle(train.Vehicles[1]).Placement;
  EXPECT_GT(rw.X, rl.X);
  EXPECT_NEAR(rw.Gier, -270.0f, 1e-3);  // facing -x
  PointBetweenNodes(train.CurrentNode, train.NextNode, head, train.DistanceOnLink);
  // From the head: the wagon's rear coupling, its rear point, then its front point where its pose
  // stands.
  EXPECT_NEAR(head.x - rw.X - w.AxleDistance, w.RearLength, 1e-3);
}

// The placing starts from the head's point only where its first step back leaves the head's link;
// every other way it ends as the plain steps do: the head's point, a step back over the leading
// coupling from it, then one over the axle distance, the pose between the two. The cursor (both
// points included) and the vehicle's pose are compared to the bit, the head standing inside a link
// and at or just behind the step's end, on the line's first link (nothing behind it) and on its
// second, running forward and reversed, and for a train without vehicles.
TEST_F(Convoys, PlacingFromTheHeadEndsAsThePlainStepsFromTheHeadsPoint) {
  TVehicleTypeDriving odd = Type(kShuttleLocomotive);
  odd.FrontLength = 6.5f;
  odd.RearLength = 9.25f;
  SetVehicleTypeDriving(VehicleTypes[5], odd);
  const std::vector<uint32_t> ways = Rail({{1000, 1000}, {1500, 1003}, {2000, 1000}});
  const uint32_t t = TrainOn(ways[0], {5}, 100.0f);
  const uint32_t bare = TrainBetween(TrainByIndex(t).CurrentNode, TrainByIndex(t).NextNode);
  const uint32_t first = TrainByIndex(t).CurrentNode, second = TrainByIndex(t).NextNode;
  const uint32_t third = NodeByIndex(second).NextLinks[0];
  ASSERT_NE(third, 0u);
  const TNodeCursor stale{7, 8, 9, -1.0f, {-2.0f, -3.0f, -4.0f}, {-5.0f, -6.0f, -7.0f}};
  const auto bytes = [](const auto& x) {
    return std::string(reinterpret_cast<const char*>(&x), sizeof x);
  };
  struct Case {
    uint32_t train, from, to;
    uint8_t reversed;
    float beyond;  // the head's distance on its link less the leading coupling
  };
  std::vector<Case> cases;
  for (const uint8_t reversed : {0, 1}) {
    for (const float beyond : {40.0f, 0.5f, 1e-4f, 0.0f, -1e-4f, -0.5f, -3.0f}) {
      cases.push_back({t, second, third, reversed, beyond});
      cases.push_back({t, first, second, reversed, beyond});
    }
    cases.push_back({bare, second, third, reversed, 20.0f});
  }
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "train " << k.train << " from " << k.from << " reversed "
                                    << int{k.reversed} << " beyond " << k.beyond);
    TTrain& train = TrainByIndex(k.train);
    const bool vehicles = train.VehicleCount > 0;
    const float lead = k.reversed != 0 ? odd.RearLength : odd.FrontLength;
    train.CurrentNode = k.from;
    train.NextNode = k.to;
    train.Reversed = k.reversed;
    train.DistanceOnLink = lead + k.beyond;
    train.State = kTrainDriving;

    // The plain steps.
    NodeCursor = stale;
    TNodeCursor& c = NodeCursor;
    c.PrevNode = train.CurrentNode;
    c.CurNode = train.NextNode;
    c.Dist = train.DistanceOnLink;
    PointBetweenNodes(train.CurrentNode, train.NextNode, c.FrontPoint, train.DistanceOnLink);
    c.AheadNode = train.NextNode;
    TPlacement pose{};
    bool placed = vehicles && NodeCursorBackward(c.FrontPoint, c.FrontPoint, k.train, lead);
    if (placed) {
      TVector rear{};
      placed = NodeCursorBackward(c.FrontPoint, rear, k.train, odd.AxleDistance);
      c.RearPoint = rear;
      if (placed && k.reversed != 0) OrientationFromPoints(pose, c.RearPoint, c.FrontPoint);
      if (placed && k.reversed == 0) OrientationFromPoints(pose, c.FrontPoint, c.RearPoint);
    }
    const TNodeCursor expected = NodeCursor;

    NodeCursor = stale;
    PrepareTrain(train, k.train);
    PlaceTrainVehicles(train, 1);
    EXPECT_EQ(bytes(NodeCursor), bytes(expected));
    if (!vehicles) continue;
    const TVehicle v = Vehicle(train.Vehicles[0]);
    EXPECT_EQ(v.Shown, placed ? 1 : 0);
    if (placed) {
      EXPECT_EQ(bytes(v.Placement), bytes(pose));
    }
  }
}

TEST_F(Convoys, ASmokingVehiclePuffsAtItsSmokePointTurnedWithIt) {
  // A locomotive with smoke of the kind in the case, 10 up and 20 behind its front point.
  struct Case {
    const char* name;
    uint8_t kind, particles, option;
    bool puffs;
  };
  for (const Case c : {Case{"kind 0", 0, 1, 1, true}, Case{"kind 1", 1, 1, 1, false},
                       Case{"particles off", 0, 0, 1, false}, Case{"smoke option off", 0, 1, 0, false}}) {
    SCOPED_TRACE(c.name);
    ResetParticles();
    ParticlesOn = c.particles;
    GameOptions[kSmokeOption] = c.option;
    TVehicleTypeDriving smoky = Type(kShuttleLocomotive);
    smoky.Smoking = 1;
    smoky.SmokeKind = c.kind;
    smoky.SmokePosition = {7.0f, 10.0f, -20.0f};
    SetVehicleTypeDriving(VehicleTypes[5], smoky);
    const std::vector<uint32_t> ways = Rail({{1000, 1000 + 100.0f * c.kind + 10.0f * c.particles + c.option},
                                             {1500, 1000 + 100.0f * c.kind + 10.0f * c.particles + c.option}});
    const uint32_t t = TrainOn(ways[0], {5}, 200.0f);
    TTrain& train = TrainByIndex(t);
    train.State = kTrainDriving;
    train.Speed = train.TargetSpeed = 3.5f;  // a source of full intensity always puffs
    Players[LocalPlayer].Camera.X = 1100.0f;
    Players[LocalPlayer].Camera.Z = 1000.0f;
    ViewRange = 74;
    ASSERT_TRUE(Step(t));
    ASSERT_EQ(HighestParticle, c.puffs ? 1 : 0);
    if (!c.puffs) continue;
    // The point without its sideways part, 5 lower, turned and moved with the vehicle.
    TVector expected{0.0f, 10.0f - 5.0f, -20.0f};
    RotateVectorDeg(expected, Vehicle(train.Vehicles[0]).Placement);
    const TVector at = Particles[0].Position;
    EXPECT_EQ(Value(at.x), expected.x);
    EXPECT_EQ(Value(at.y), expected.y);
    EXPECT_EQ(Value(at.z), expected.z);
  }
}

TEST_F(Convoys, VehiclesThatDoNotFitOnTheTrackStayUnplaced) {
  const std::vector<uint32_t> ways = Rail({{1000, 1000}, {2000, 1000}});
  // The head 70 from the start of the line: the locomotive (60 long) fits, the wagon does not.
  const uint32_t t = TrainOn(ways[0], {kShuttleLocomotive, kShuttleWagon}, 70.0f);
  TVehicle stale = Vehicle(TrainByIndex(t).Vehicles[1]);
  stale.Shown = 1;
  stale.A_Overwrite();
  const uint32_t tail = TrainByIndex(t).ClosingNode;
  Step(t);
  EXPECT_EQ(Vehicle(TrainByIndex(t).Vehicles[0]).Shown, 1);
  EXPECT_EQ(Vehicle(TrainByIndex(t).Vehicles[1]).Shown, 0);
  EXPECT_EQ(Value(TrainByIndex(t).ClosingNode), tail);  // the tail stays while the rear is not placed
}

TEST_F(Convoys, AReverseNodeTurnsTheConvoyRoundItsOtherEnd) {
  const std::vector<uint32_t> ways = Rail({{1000, 1000}, {2000, 1000}});
  const uint32_t t = TrainOn(ways[0], {kShuttleLocomotive, kShuttleWagon}, 400.0f);
  Step(t);
  TTrain& train = TrainByIndex(t);
  PrepareTrain(train, t);
  // The node at the end of the way, 1000 from the line's start; the train's rear end lies its length
  // (110) behind the head.
  const uint32_t node = train.NextNode;
  const float dist = train.DistanceOnLink;
  ReverseTrain(train, node);
  EXPECT_EQ(train.Reversed, 1);
  EXPECT_EQ(Value(train.TargetSpeed), 1.0f);
  EXPECT_NEAR(train.DistanceOnLink - dist, 1000.0f - (dist - 110.0f), 1e-2);
  ReverseTrain(train, node);
  EXPECT_EQ(train.Reversed, 0);
  EXPECT_EQ(Value(train.TargetSpeed), NormalTargetSpeed(train));
}

TEST_F(Convoys, MonthlyAndDistanceCostsFollowTheirFormulas) {
  const std::vector<uint32_t> ways = Rail({{1000, 1000}, {2000, 1000}});
  const uint32_t t = TrainOn(ways[0], {kShuttleLocomotive, kShuttleWagon}, 200.0f);
  TTrain& train = TrainByIndex(t);
  const TVehicleTypeDriving l = Type(kShuttleLocomotive), w = Type(kShuttleWagon);
  struct Case {
    uint8_t level, wearSwitch;
    float creep;
  };
  for (const Case c : {Case{2, 1, 0.0f}, Case{1, 0, 3.0f}}) {
    SCOPED_TRACE(int(c.level));
    GameSettings.Level = c.level;
    GameSettings.VehicleSetting = c.wearSwitch;
    train.RevenueThisYear = 0.0f;
    train.Speed = 1.5f;
    PrepareTrain(train, t);
    ConvoyScratch.Vehicles[0].Wear = 0.5f;
    Bookings().clear();

    BookMonthlyCosts(train);
    const float monthly = l.YearlyCost / 12.0f + w.YearlyCost / 12.0f;
    ASSERT_EQ(Bookings().size(), 1u);
    EXPECT_FLOAT_EQ(Bookings()[0].Amount, -monthly);
    EXPECT_EQ(Value(ConvoyScratch.Vehicles[0].Wear), c.wearSwitch == 0 ? 1.0f : 0.5f);
    const float wear = ConvoyScratch.Vehicles[0].Wear;

    BookDistanceCosts(train, c.creep);
    // The locomotive pays for the creep too, the unpowered wagon only for its speed.
    const float distance = (1.5f + c.creep) * l.RunningCost / 100.0f + 1.5f * w.RunningCost / 100.0f;
    ASSERT_EQ(Bookings().size(), 2u);
    EXPECT_FLOAT_EQ(Bookings()[1].Amount, -distance);
    EXPECT_FLOAT_EQ(Value(ConvoyScratch.Vehicles[0].Wear), (0.99999f - (1.5f + c.creep) / 200000.0f) * wear);
    EXPECT_FLOAT_EQ(Value(ConvoyScratch.Vehicles[1].Wear), 0.99999f - 1.5f / 200000.0f);
    EXPECT_FLOAT_EQ(Value(train.RevenueThisYear), c.level >= 2 ? -(monthly + distance) : 0.0f);
  }
  train.RevenueThisYear = 12.0f;
  train.RevenueLastYear = 3.0f;
  ShiftTrainRevenue(train);
  EXPECT_EQ(Value(train.RevenueLastYear), 12.0f);
  EXPECT_EQ(Value(train.RevenueThisYear), 0.0f);
  // The town's cars cost nothing.
  train.Owner = 0;
  Bookings().clear();
  BookMonthlyCosts(train);
  BookDistanceCosts(train, 0.0f);
  EXPECT_TRUE(Bookings().empty());
}

// Each vehicle's wear after a tick's distance costs is the formula's to the bit, for speeds and
// creep costs with zeros of either sign, infinities and NaNs, in every rounding mode: a powered
// vehicle's distance takes the creep cost, the others' do not.
TEST_F(Convoys, DistanceWearIsTheFormulasToTheBit) {
  const std::vector<uint32_t> ways = Rail({{1000, 1000}, {2000, 1000}});
  const uint32_t t = TrainOn(ways[0], {kShuttleLocomotive, kShuttleWagon, kShuttleWagon}, 200.0f);
  TTrain& train = TrainByIndex(t);
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const auto bits = [](float f) { uint32_t b; std::memcpy(&b, &f, sizeof b); return b; };
  for (const int mode : {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO}) {
    for (const float speed : {1.5f, 0.0f, -0.0f, 1e-45f, -2.0f, inf, nan}) {
      for (const float creep : {0.0f, -0.0f, 3.0f}) {
        SCOPED_TRACE(testing::Message() << mode << " " << speed << " " << creep);
        std::fesetround(mode);
        train.Speed = speed;
        PrepareTrain(train, t);
        const float wears[] = {0.5f, 0.75f, 1.0f};
        for (int i = 0; i < 3; ++i) ConvoyScratch.Vehicles[i].Wear = wears[i];
        BookDistanceCosts(train, creep);
        for (int i = 0; i < 3; ++i) {
          const bool powered = Type(ConvoyScratch.Vehicles[i].VehicleType).Power > 0.0f;
          const long double driven = powered ? static_cast<long double>(speed) + creep : static_cast<long double>(speed);
          const float expected = static_cast<float>((0.99999L - driven / 200000.0L) * wears[i]);
          const float got = ConvoyScratch.Vehicles[i].Wear;
          if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(got)) << i;
          } else {
            EXPECT_EQ(bits(got), bits(expected)) << i;
          }
        }
        std::fesetround(FE_TONEAREST);
      }
    }
  }
}

}  // namespace

}  // namespace test_network_vehicles_convoys_test
