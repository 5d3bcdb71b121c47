// Vehicle sounds on a real device (OpenAL's wave back end): which channels a train's vehicles keep,
// move and lose, and the rates the sound kinds play at.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <unistd.h>

#include "engine/base/worldstate.h"
#include "engine/sound/samples.h"
#include "engine/store/trainpool.h"
#include "engine/world/vehicle.h"
#include "network/vehicles/sounds.h"
#include "platform/platform.h"
#include "tests/engine/store/store_fixture.h"
#include "tests/support/wave_backend.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_network_vehicles_sounds_device_test {

namespace {

using testing_support::MakeTempFolder;
using testing_support::WriteFileBytes;

// Samples 1 to 6 at 22,050 samples a second, sample 7 at 44,100; two seconds each.
constexpr int32_t kFastSample = 7;

// Fixture that opens the wave back end in a temporary folder with seven registered samples, then
// builds a rail train of two vehicles of type 1. The vehicles live only in the fixture's array,
// and each test feeds them to UpdateVehicleSound by hand.
class VehicleSounds : public arrayer_testing::ArrayerTest {
 protected:
  void SetUp() override {
    ArrayerTest::SetUp();
    InitQzSound();
    InitSoundDB();
    // oldDir_ is kept so TearDown can change back to it. The samples are written under the
    // temporary root's sfx folder, and that root becomes the working folder before they are
    // registered by bare name.
    oldDir_ = platform::CurrentDir();
    const std::string root = MakeTempFolder("vehsfx");
    std::filesystem::create_directories(root + "sfx");
    ASSERT_EQ(chdir(root.c_str()), 0);
    // An ASSERT here ends SetUp at once, so a back end that will not open leaves no samples
    // registered.
    ASSERT_TRUE(OpenSoundSystem()) << "the wave back end did not open";
    for (int i = 1; i <= kFastSample; ++i) {
      const uint32_t rate = i == kFastSample ? 44100 : 22050;
      const std::string name = "s" + std::to_string(i) + ".wav";
      WriteFileBytes(root + "sfx/" + name, MakeWaveFile(1, rate, 16, wave_backend::Sine16(200, rate, 2.0, 0.1)));
      RegisterSample(i, name, 0, 0, false);
    }
    SetSoundListener({0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    // RunMode 2 and GameOptions[17] = 1 are the starting state that
    // ADepotAndSwitchedOffSoundReleaseTheirChannels changes. There, RunMode 1 takes the game out
    // of running and GameOptions[17] = 0 switches sound off.
    RunMode = 2;
    GameOptions[17] = 1;
    Players[LocalPlayer].Camera = {0, 0, 0, 0, 0, 0};
    // The train-wide channel, owned by the pair (train_, 98), plays this sample, as
    // TheTrainsSoundFollowsItsVehicleNearestToTheCamera checks.
    NearestVehicleSample = 3;

    // Vehicle indices are 501 and 502, so V(0) and V(1) never equal train_ in the owner pairs the
    // tests count.
    train_ = NewTrain();
    TTrain& t = TrainByIndex(train_);
    t.VBT_Type = kTrainRail;
    t.VehicleCount = 2;
    for (int k = 0; k < 2; ++k) {
      vehicles_[k] = TVehicle{};
      vehicles_[k].Index = 501 + static_cast<uint32_t>(k);
      vehicles_[k].VehicleType = 1;
      t.Vehicles[k] = vehicles_[k].Index;
    }
    t.Speed = 5.0f;
  }
  // The sound state is reset before the working folder is restored and the world state cleared.
  void TearDown() override {
    InitQzSound();
    ASSERT_EQ(chdir(oldDir_.c_str()), 0);
    ResetWorldState();
    ArrayerTest::TearDown();
  }
  // The whole type is replaced first, so gears and pitch from an earlier table case never carry
  // over. Sound slots 1 to 6 then get samples 1 to 6.
  static void SetKind(int32_t kind) {
    TVehicleType& type = VehicleTypes[1];
    type = TVehicleType{};
    SetVehicleTypeSoundKind(type, kind);
    for (int k = 1; k <= 6; ++k) SetVehicleTypeSound(type, k, static_cast<uint32_t>(k));
  }
  // Only the X of the placement is set; the other coordinates stay as the fixture left them.
  TVehicle& At(int k, float x) {
    vehicles_[k].Placement.X = x;
    return vehicles_[k];
  }
  // Speed always comes from the train, so a test changes TrainByIndex(train_).Speed rather than
  // passing it. The channels are serviced after every update because the tests read SoundChannels
  // directly afterwards.
  void Update(int k, float a = 1.0f, uint8_t event = 0) {
    UpdateVehicleSound(train_, vehicles_[k], event, a, TrainByIndex(train_).Speed);
    ServiceSoundChannels();
  }
  // Channels are numbered from 1 to kSoundChannelCount inclusive. Table tests call this between
  // cases so that one case's channels never count in the next.
  static void ReleaseAll() {
    for (int i = 1; i <= kSoundChannelCount; ++i) ReleaseChannel(i);
  }
  // Counts the channels that are prepared or started and owned by the pair (a, b). A vehicle's
  // engine is (V(k), 0), and the train-wide sound is (train_, 98).
  static int Channels(uint32_t a, uint32_t b) {
    int n = 0;
    for (int i = 1; i <= kSoundChannelCount; ++i) {
      const TQzsChannel& c = SoundChannels[i];
      n += (c.Prepared || c.Started) && c.OwnerA == a && c.OwnerB == b;
    }
    return n;
  }
  uint32_t V(int k) const { return vehicles_[k].Index; }

  std::string oldDir_;
  uint32_t train_ = 0;
  TVehicle vehicles_[2];
};

TEST_F(VehicleSounds, AVehicleKeepsItsEngineWithinHearingAndLosesItBeyond) {
  SetKind(kSoundDiesel);
  At(0, 3999);
  Update(0);
  const int32_t ch = FindChannel(V(0), 0);
  ASSERT_GE(ch, 1);
  EXPECT_TRUE(SoundChannels[ch].Started);
  At(0, 3000);
  Update(0);
  EXPECT_EQ(FindChannel(V(0), 0), ch);
  // A placement X of 3000 appears as a channel x of 90, a scale of 0.03.
  EXPECT_NEAR(SoundChannels[ch].Position.x, 3000 * 0.03f, 1e-3);
  EXPECT_EQ(Channels(train_, 98), 1);
  At(0, 4001);
  Update(0);
  EXPECT_EQ(FindChannel(V(0), 0), 0);
  EXPECT_EQ(Channels(train_, 98), 0);  // owner A is the train
  EXPECT_EQ(UseVehicleVolume, 0);
}

TEST_F(VehicleSounds, ADepotAndSwitchedOffSoundReleaseTheirChannels) {
  SetKind(kSoundDiesel);
  Update(0);
  Update(1);
  EXPECT_EQ(Channels(V(0), 0) + Channels(V(1), 0) + Channels(train_, 98), 3);
  // State 6 drops all three channels counted above: both engines and the train's pair.
  TrainByIndex(train_).State = 6;
  Update(0, 1.0f, 3);  // whatever the event
  EXPECT_EQ(Channels(V(0), 0) + Channels(V(1), 0) + Channels(train_, 98), 0);
  EXPECT_EQ(UseVehicleVolume, 0);

  // Outside the running game only the reserved owner keeps its channel, and only while sound is on.
  TrainByIndex(train_).State = 1;
  Update(0);
  // The reserved owner's channel is prepared directly, not through a vehicle, so only the RunMode
  // and GameOptions changes below can remove it.
  ASSERT_GE(PrepareChannel(kReservedSoundOwner, 1, 1, 0, {0, 0, 0}, {0, 0, 0}, 1.0f, false), 1);
  RunMode = 1;
  Update(0);
  EXPECT_EQ(Channels(V(0), 0), 0);
  EXPECT_EQ(Channels(kReservedSoundOwner, 1), 1);
  RunMode = 2;
  GameOptions[17] = 0;
  Update(0);
  EXPECT_EQ(Channels(kReservedSoundOwner, 1), 0);
  EXPECT_EQ(UseVehicleVolume, 0);
}

// A diesel opens a new (V, 1) channel on each of the five standing updates, and none has ended by
// the next one, so five are counted. A futuristic engine keys its start sound 70 and opens it
// once.
TEST_F(VehicleSounds, ADieselAsksForItsStartSoundOnEveryStandingUpdateAFuturisticOneOnce) {
  // Two-second samples: every channel prepared here still plays when the next update comes.
  for (const auto& [kind, key, count] : {std::tuple{kSoundDiesel, 1u, 5}, std::tuple{kSoundFuturistic, 70u, 1}}) {
    ReleaseAll();
    SetKind(kind);
    for (int i = 0; i < 5; ++i) Update(0, 0.0f);
    EXPECT_EQ(Channels(V(0), key), count) << kind;
    Update(0, 1.0f);  // moving: no further start sound
    EXPECT_EQ(Channels(V(0), key), count) << kind;
  }
}

TEST_F(VehicleSounds, TheSoundKindsSetTheirEnginesRate) {
  struct Case {
    int32_t kind;
    float speed;
    float pitchMin, pitchMax, pitchBase, pitchSlope;
    int32_t engineSample;
    uint32_t hz;
    int32_t baseVolume;
  };
  // Car: gears (from 0, change 0) and (from 20, change 15); r = 10 at 25 and at 10: 6 x the rate.
  // Futuristic: f = (speed - base) x slope / 2 + 1, held to min..max, the rate held to 11,025 and up.
  const Case cases[] = {
      {kSoundCar, 25, 0, 0, 0, 0, 6, 6 * 22050, 0},
      {kSoundCar, 10, 0, 0, 0, 0, 6, 6 * 22050, 0},
      {kSoundFuturistic, 2, 0.5f, 10, 0, -0.8f, kFastSample, 22050, -500},  // f 0.2 raised to 0.5
      {kSoundFuturistic, 2, 0, 10, 1, -1.5f, 6, 11025, -500},               // f 0.25: 5,512 raised
      {kSoundFuturistic, 5, 0, 1.2f, 1, 0.5f, 6, 26460, 0},                 // f 2.0 lowered to 1.2
      {kSoundFuturistic, 3, 0, 10, 2, 0.5f, 6, 27562, 0},                   // f 1.25: 27,562.5 to even
  };
  // Case five traced: f = (5 - 1) x 0.5 / 2 + 1 = 2.0, held to the max 1.2, so sample 6's 22,050
  // becomes 26,460.
  for (const Case& k : cases) {
    ReleaseAll();
    SetKind(k.kind);
    TVehicleType& type = VehicleTypes[1];
    SetVehicleTypeSound(type, 6, static_cast<uint32_t>(k.engineSample));
    // Only the first two rows are used, as the count passed is 2.
    const float gears[6][2] = {{0, 0}, {20, 15}};
    SetVehicleTypeGears(type, 2, gears);
    SetVehicleTypePitch(type, k.pitchMin, k.pitchMax, k.pitchBase, k.pitchSlope);
    TrainByIndex(train_).Speed = k.speed;
    Update(0);
    const int32_t ch = FindChannel(V(0), 0);
    ASSERT_GE(ch, 1) << k.kind << " " << k.speed;
    EXPECT_EQ(SoundChannels[ch].Frequency, k.hz) << k.kind << " " << k.speed;
    EXPECT_EQ(SoundChannels[ch].BaseVolume, k.baseVolume) << k.kind << " " << k.speed;
    // Only the car's engine channel loops.
    EXPECT_EQ(SoundChannels[ch].Loop, k.kind == kSoundCar);
  }
}

TEST_F(VehicleSounds, TheTrainsSoundFollowsItsVehicleNearestToTheCamera) {
  SetKind(kSoundDiesel);
  At(0, 2000);
  At(1, 500);
  Update(0);
  Update(1);
  // Vehicle 1 at 500 is nearer the camera at the origin than vehicle 0 at 2000.
  EXPECT_EQ(NearestSoundVehicle, V(1));
  const int32_t ch = FindChannel(train_, 98);
  ASSERT_GE(ch, 1);
  EXPECT_EQ(SoundChannels[ch].SampleNo, 3);
  EXPECT_NEAR(SoundChannels[ch].Position.x, 500 * 0.03f, 1e-3);
  // Slow: quieter; standing: gone.
  TrainByIndex(train_).Speed = 0.5f;
  Update(0);
  EXPECT_EQ(SoundChannels[ch].BaseVolume, -500);
  EXPECT_NEAR(SoundChannels[ch].Position.x, 2000 * 0.03f, 1e-3);  // a new round starts at the first vehicle
  // Below the standing threshold the train's pair is released even though vehicle 1 is updated,
  // not vehicle 0.
  TrainByIndex(train_).Speed = 0.05f;
  Update(1);
  EXPECT_EQ(Channels(train_, 98), 0);
}

TEST_F(VehicleSounds, EventsPlayTheirSoundOnTheirPairByKind) {
  struct Case {
    int32_t kind;
    uint8_t event;
    bool withSound1;
    uint32_t ownerA;  // 0: the vehicle
    uint32_t ownerB;  // ~0: the vehicle
    int32_t sample;   // 0: nothing is played
  };
  constexpr uint32_t kVehicle = ~0u;
  const Case cases[] = {
      {kSoundSteam, 1, true, kVehicleEventOwner, kVehicle, 1},
      {kSoundCar, 2, true, kVehicleEventOwner, kVehicle, 2},
      {kSoundCar, 2, false, 0, 0, 0},
      {kSoundSteam, 3, true, 0, 1, 4},
      {kSoundCar, 3, true, 0, 98, 4},
      {kSoundFuturistic, 1, true, 0, 1, 1},
      {kSoundDiesel, 2, true, 0, 1, 2},
      {kSoundDiesel, 3, false, 0, 0, 0},
      {kSoundDiesel, 4, false, kVehicleEventOwner2, kVehicle, 5},
      {kSoundFuturistic, 5, true, 0, 2, 3},
  };
  // Every channel in use is counted, so a case passes only if its event opened exactly one channel
  // and that channel has the expected owner pair.
  for (const Case& k : cases) {
    ReleaseAll();
    SetKind(k.kind);
    // Clearing slot 1 silences car event 2 and diesel event 3 in the table, while diesel event 4
    // still plays sample 5 on kVehicleEventOwner2.
    if (!k.withSound1) SetVehicleTypeSound(VehicleTypes[1], 1, 0);
    Update(0, 1.0f, k.event);
    int used = 0;
    for (int i = 1; i <= kSoundChannelCount; ++i) used += SoundChannels[i].Prepared || SoundChannels[i].Started;
    if (k.sample == 0) {
      EXPECT_EQ(used, 0) << k.kind << " " << int(k.event);
      continue;
    }
    EXPECT_EQ(used, 1) << k.kind << " " << int(k.event);
    const int32_t ch = FindChannel(k.ownerA ? k.ownerA : V(0), k.ownerB == kVehicle ? V(0) : k.ownerB);
    ASSERT_GE(ch, 1) << k.kind << " " << int(k.event);
    EXPECT_EQ(SoundChannels[ch].SampleNo, k.sample) << k.kind << " " << int(k.event);
  }
}

TEST_F(VehicleSounds, ASteamEnginePlaysTheSampleOfItsSpeedAndStopsWhenStanding) {
  SetKind(kSoundSteam);
  SpeedSampleBase = 1;
  TrainByIndex(train_).Speed = 1.0f;  // sample 1 + 1.0 / 0.5
  Update(0);
  const int32_t ch = FindChannel(V(0), 0);
  ASSERT_GE(ch, 1);
  EXPECT_EQ(SoundChannels[ch].SampleNo, 3);
  // Unlike the car's engine, the steam sample does not loop.
  EXPECT_EQ(SoundChannels[ch].Loop, 0);
  EXPECT_EQ(Channels(train_, 98), 1);
  TrainByIndex(train_).Speed = 0.05f;
  Update(0);
  EXPECT_EQ(FindChannel(V(0), 0), 0);
  EXPECT_EQ(Channels(train_, 98), 0);
}

TEST(VehicleSoundSteps, TheGearBelowTheSpeedSetsItsStep) {
  TVehicleType type{};
  const float gears[6][2] = {{0, 0}, {20, 15}, {40, 30}};
  SetVehicleTypeGears(type, 3, gears);
  // Each step is the speed less the change of the highest gear that starts strictly below it. 25
  // less 15 gives 10, and 45 less 30 gives 15. A speed of 20 is not above the second gear's 20, so
  // it keeps the first gear's change of 0.
  for (const auto& [speed, step] : {std::pair{25.0f, 10.0f}, std::pair{10.0f, 10.0f}, std::pair{45.0f, 15.0f},
                                    std::pair{20.0f, 20.0f}, std::pair{0.0f, 0.0f}}) {
    EXPECT_FLOAT_EQ(SpeedStepOf(type, speed), step) << speed;
  }
  // With no gears, the speed is returned unchanged.
  SetVehicleTypeGears(type, 0, gears);
  EXPECT_FLOAT_EQ(SpeedStepOf(type, 25.0f), 25.0f);
}

}  // namespace

}  // namespace test_network_vehicles_sounds_device_test
