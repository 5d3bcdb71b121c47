// Vehicle records: the value of new and used vehicles and the removal of a vehicle from the
// camera, the finances, its trains and its goods.
#include "engine/world/vehicle.h"

#include <gtest/gtest.h>

#include "tests/engine/world/world_fixture.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_engine_world_vehicle_test {

namespace {

using namespace world_testing;
using Calls = std::vector<std::string>;

// Every vehicle these tests make is of type 4, so its value comes from the price that SetUp gives
// that type.
class VehicleRecords : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    // A price of 20000 makes a new vehicle worth 20000 and a used one 20000 × 0.75 = 15000.
    SetVehicleTypePrice(VehicleTypes[4], 20000);
  }
  static TVehicle MakeVehicle(uint8_t owner, float runDistance, float wear) {
    TVehicle v{};
    v.VehicleType = 4;
    v.Owner = owner;
    v.RunDistance = runDistance;
    v.Wear = wear;
    // A_Write puts the record in the store and sets its Index, which the returned copy carries for
    // later lookups and removals.
    v.A_Write();
    return v;
  }
};

TEST_F(VehicleRecords, ANewVehicleIsWorthItsPriceAndAUsedOneThreeQuarters) {
  struct Case {
    float runDistance, wear;
    bool isNew;
    float value;
  };
  // A vehicle counts as new only with a run distance of 0 and a wear above 0.99. So 0.995 is new,
  // while 0.99, any distance such as 1.0, or a low wear such as 0.2 each make it used.
  const Case cases[] = {
      {0.0f, 1.0f, true, 20000.0f},   {0.0f, 0.995f, true, 20000.0f},
      {0.0f, 0.99f, false, 15000.0f},  // the wear must lie above 0.99
      {1.0f, 1.0f, false, 15000.0f},  {0.5f, 0.2f, false, 15000.0f},
  };
  for (const Case& k : cases) {
    TVehicle v{};
    v.VehicleType = 4;
    v.RunDistance = k.runDistance;
    v.Wear = k.wear;
    // The flag starts as the opposite of the expected answer, so the check proves that GetValue
    // writes it in every case.
    bool isNew = !k.isNew;
    EXPECT_EQ(v.GetValue(isNew), k.value) << k.runDistance << " " << k.wear;
    EXPECT_EQ(isNew, k.isNew);
  }
  TVehicle none{};
  // A type index past the table yields a value of 0 rather than a lookup.
  none.VehicleType = 300;  // beyond the table of types: worth nothing
  bool isNew;
  EXPECT_EQ(none.GetValue(isNew), 0.0f);
  // Reading the value leaves the type's price as it was.
  EXPECT_EQ(VehicleTypePrice(VehicleTypes[4]), 20000);
}

TEST_F(VehicleRecords, ARemovedVehicleLeavesTheCameraTheFinancesItsTrainAndItsGoods) {
  TVehicle v = MakeVehicle(2, 10.0f, 0.5f);
  TVehicle other = MakeVehicle(2, 0.0f, 1.0f);
  // Player 1 is the local player, so both camera targets and the follow flag are cleared, even the
  // second target 77, which is not this vehicle.
  Players[1].CameraFollowVehicle = v.Index;
  Players[1].CameraFollowVehicle2 = 77;
  Players[1].CameraFollowing = 1;
  Players[2].CameraFollowVehicle = v.Index;  // not the local player
  const uint32_t both = AddTrain(kTrainRail, 2, {});
  TrainByIndex(both).Vehicles[0] = other.Index;
  TrainByIndex(both).Vehicles[1] = v.Index;
  TrainByIndex(both).VehicleCount = 2;
  const uint32_t alone = AddTrain(kTrainRail, 2, {});
  TrainByIndex(alone).Vehicles[0] = v.Index;
  TrainByIndex(alone).VehicleCount = 1;
  v.Goods[v.VehicleGoodsCounter++] = 61;
  v.Goods[v.VehicleGoodsCounter++] = 62;
  v.A_ReWrite();

  // The true flag makes the removal also take the vehicle out of every train that lists it. The
  // calls show each train's removal first, then the removal of the train left empty (2), then one
  // DestroyGood per good in stored order.
  TVehicle::DestroyByIndex(v.Index, true);
  EXPECT_FALSE(ArrayerHolds(kTVehicleDesc, v.Index));
  EXPECT_EQ(Players[1].CameraFollowVehicle, 0u);
  EXPECT_EQ(Players[1].CameraFollowVehicle2, 0u);
  EXPECT_EQ(Players[1].CameraFollowing, 0);
  EXPECT_EQ(Players[2].CameraFollowVehicle, v.Index);
  // The owner is player 2. Run distance 10 makes the vehicle used, so 15000 leaves that player's
  // vehicle value.
  EXPECT_EQ(Players[2].Finances[0].VehicleValue, -15000.0f);
  // The shared train keeps the other vehicle in slot 0 and drops its count from 2 to 1.
  EXPECT_EQ(TrainByIndex(both).VehicleCount, 1);
  EXPECT_EQ(TrainByIndex(both).Vehicles[0], other.Index);
  EXPECT_FALSE(IsTrainUsed(alone));  // a train left without vehicles goes
  EXPECT_EQ(CallsOf({"RemoveVehicleFromTrain", "OnDestroyTrain", "DestroyGood"}),
            (Calls{"RemoveVehicleFromTrain 1 " + std::to_string(v.Index),
                   "RemoveVehicleFromTrain 2 " + std::to_string(v.Index), "OnDestroyTrain 2", "DestroyGood 61",
                   "DestroyGood 62"}));
}

TEST_F(VehicleRecords, AVehicleRemovedByItsTrainLeavesTheTrainsAlone) {
  TVehicle v = MakeVehicle(0, 0.0f, 1.0f);
  Players[1].CameraFollowVehicle = v.Index + 1;
  Players[1].CameraFollowing = 1;
  const uint32_t t = AddTrain(kTrainRoad, 1, {});
  TrainByIndex(t).Vehicles[0] = v.Index;
  TrainByIndex(t).VehicleCount = 1;
  // With false the train lists are not touched: the train still counts 1 vehicle and no
  // RemoveVehicleFromTrain call is made. The camera, which follows a different index, keeps
  // following.
  v.Destroy(false);
  EXPECT_EQ(v.VehicleGoodsCounter, 0);
  EXPECT_FALSE(ArrayerHolds(kTVehicleDesc, v.Index));
  EXPECT_EQ(TrainByIndex(t).VehicleCount, 1);
  EXPECT_EQ(Players[1].CameraFollowing, 1);
  EXPECT_EQ(CallsOf({"RemoveVehicleFromTrain"}), Calls{});
}

// The train pool's removal uses the engine's own path and vehicle removals.
TEST_F(VehicleRecords, ARemovedTrainTakesItsPathAndVehiclesFromTheStore) {
  // The default hooks give the train removal the engine's own path and vehicle removals, so the
  // store records really go.
  world_hooks::InstallDefaults();
  const TVehicle a = MakeVehicle(1, 0.0f, 1.0f), b = MakeVehicle(1, 3.0f, 1.0f);
  const uint32_t path = AddPath(1, {1, 2});
  const uint32_t t = AddTrain(kTrainRail, 1, {});
  TrainByIndex(t).Vehicles[0] = a.Index;
  TrainByIndex(t).Vehicles[1] = b.Index;
  TrainByIndex(t).VehicleCount = 2;
  TrainByIndex(t).Path = path;
  TDestroyResult r{};
  TTrain::Destroy(t, 2, r);
  EXPECT_FALSE(IsTrainUsed(t));
  EXPECT_FALSE(ArrayerHolds(kTVehicleDesc, a.Index));
  EXPECT_FALSE(ArrayerHolds(kTVehicleDesc, b.Index));
  EXPECT_FALSE(ArrayerHolds(kTPathDesc, path));
  // Vehicle a is new (20000) and b is used with distance 3 (15000), so player 1's vehicle value
  // falls by 35000.
  EXPECT_EQ(Players[1].Finances[0].VehicleValue, -35000.0f);
}

}  // namespace

}  // namespace test_engine_world_vehicle_test
