/*
 * Keeps each vehicle's sounds in step with the game. UpdateVehicleSound is called per vehicle. It
 * drops the sounds of trains in a depot, of vehicles beyond hearing, and all sounds when the game
 * is not in run mode 2 or sound is off. Otherwise it passes the vehicle to Event for one-off
 * events (1 to 5), or to the steam, car, diesel or futuristic routine chosen by the vehicle type's
 * sound kind. Channels are keyed by an owner pair (A, B) looked up with FindChannel. The Nearest*
 * globals follow the closest vehicle of each moving train; they are reset when the train's first
 * vehicle is handled, so a train's vehicles are expected to come in order from Vehicles[0].
 */
#include "network/vehicles/sounds.h"

#include "engine/base/diagnostics.h"
#include "engine/base/maths.h"
#include "engine/base/worldstate.h"
#include "engine/sound/samples.h"
#include "engine/store/trainpool.h"
#include "engine/world/vehicle.h"

// Added to the rounded train speed / 0.5 to pick the steam engine's sample number.
int32_t SpeedSampleBase = 0;
int32_t NearestVehicleSample = 0;
// Only meaningful between the first and last vehicle of one train within a pass:
// UpdateNearestVehicleSound resets these at Vehicles[0].
uint32_t NearestSoundVehicle = 0;
float NearestSoundDistance = 0.0f;
TVector NearestSoundPosition{};

namespace {

using LD = long double;

constexpr int kOptionSound = 17;
// Second owners of channels keyed by the vehicle index (kEngine, kChained) or by the train index
// (kNearest).
constexpr uint32_t kEngine = 0, kChained = 99, kNearest = 98;
constexpr uint32_t kEventA = 1, kEventB = 2, kHorn = 70, kCarEvent = 98;
constexpr float kStill = 0.1f;
constexpr uint32_t kLowestFrequency = 11025, kHighestFrequency = 441000;
const TVector kNoVelocity{0, 0, 0};

// UseVehicleVolume is set while the routine runs and cleared on every way out.
struct VehicleVolume {
  VehicleVolume() { UseVehicleVolume = 1; }
  ~VehicleVolume() { UseVehicleVolume = 0; }
};

TVector PositionOf(const TVehicle& v) { return {v.Placement.X, v.Placement.Y, v.Placement.Z}; }

// Prepares the pair's channel at At with zero velocity and a factor of 1.0; callers treat a result
// above 0 as a usable channel.
int32_t Prepare(uint32_t a, uint32_t b, uint32_t sample, const TVector& at, bool loop = false) {
  return PrepareChannel(a, b, static_cast<int32_t>(sample), 0, at, kNoVelocity, 1.0f, loop);
}

// The pair's channel, or a new one with the sample; 0 or below when there is none.
int32_t FindOrPrepare(uint32_t a, uint32_t b, uint32_t sample, const TVector& at, bool loop) {
  const int32_t ch = FindChannel(a, b);
  return ch != 0 ? ch : Prepare(a, b, sample, at, loop);
}

// Holds a frequency to 11025..441000 Hz, e.g. 8000 gives 11025 and 500000 gives 441000.
uint32_t HeldFrequency(LD hz) {
  if (hz < kLowestFrequency) return kLowestFrequency;
  if (hz > kHighestFrequency) return kHighestFrequency;
  return static_cast<uint32_t>(hz);
}

void UpdateNearestVehicleSound(uint32_t train, const TVehicle& v, float d2) {
  const TTrain& t = TrainByIndex(train);
  // A train below kStill loses its nearest-vehicle sound, whichever vehicle is passed.
  if (t.Speed < kStill) {
    if (const int32_t ch = FindChannel(train, kNearest)) ReleaseChannel(ch);
    return;
  }
  if (v.Index == t.Vehicles[0]) {
    NearestSoundVehicle = 0;
    // The 1.0e18 start makes the first vehicle's distance always win the comparison below.
    NearestSoundDistance = 1.0e18f;
    NearestSoundPosition = {0, 1.0e18f, 0};
  }
  if (d2 < NearestSoundDistance) {
    NearestSoundVehicle = v.Index;
    NearestSoundDistance = d2;
    NearestSoundPosition = PositionOf(v);
  }
  if (NearestSoundDistance < kHearingDistanceSquared) {
    const int32_t ch = FindOrPrepare(train, kNearest, static_cast<uint32_t>(NearestVehicleSample),
                                     NearestSoundPosition, false);
    if (ch > 0) {
      // Below speed 1 the volume drops in proportion to speed, e.g. speed 0.5 gives (0.5 - 1) x
      // 1000 = -500; from speed 1 on it is 0.
      SoundChannels[ch].BaseVolume = t.Speed > 1.0f ? 0 : RoundToInt((LD(t.Speed) - 1.0L) * 1000.0L);
      UpdateChannel(ch, train, kNearest, NearestSoundPosition, kNoVelocity);
    }
  }
}

void SteamEngine(uint32_t train, const TVehicle& v, float speed, float d2) {
  if (speed < kStill) {
    StopVehicleSounds(train);
    return;
  }
  const uint32_t V = v.Index;
  const TVector at = PositionOf(v);
  // Train speed 3.2 gives 3.2 / 0.5 = 6.4, rounded to 6, so sample SpeedSampleBase + 6.
  const int32_t n = SpeedSampleBase + RoundToInt(LD(TrainByIndex(train).Speed) / 0.5L);
  int32_t c = FindChannel(V, kEngine);
  if (c == 0) {
    // A chained channel takes over as the engine channel by being re-keyed from kChained to
    // kEngine.
    if (const int32_t chained = FindChannel(V, kChained)) SoundChannels[chained].OwnerB = kEngine;
    c = FindChannel(V, kEngine);
  }
  if (c == 0) {
    Prepare(V, kEngine, static_cast<uint32_t>(n), at);
  } else if (SoundChannels[c].SampleNo != n && SoundChannels[c].FirstPart) {
    EndChannelLoop(c, V, kEngine);
  } else {
    UpdateChannel(c, V, kEngine, at, kNoVelocity);
  }
  c = FindChannel(V, kEngine);
  // Once the playing channel is past its first part and no successor exists, a successor is queued
  // 200 ms before the buffer runs out.
  if (c > 0 && !SoundChannels[c].FirstPart && FindChannel(V, kChained) == 0 && SoundChannels[c].Sample) {
    const TQzsSample& s = *SoundChannels[c].Sample;
    const uint32_t cursor = ChannelPlayCursor(c);
    const uint32_t remaining = s.BufferBytes > cursor ? s.BufferBytes - cursor : 0;
    // At 44100 bytes per second the lead is 8820 bytes; with 3000 bytes remaining, the new channel
    // is seeked by 5820.
    const uint32_t lead = static_cast<uint32_t>(uint64_t{s.BytesPerSecond} * 200 / 1000);
    if (remaining < lead) {
      const int32_t next = Prepare(V, kChained, static_cast<uint32_t>(n), at);
      if (next > 0) {
        StartChannel(next, true);
        SeekChannel(SoundChannels[next], lead - remaining);
      }
    }
  }
  UpdateNearestVehicleSound(train, v, d2);
}

void Car(const TVehicle& v, const TVehicleType& type, float speed) {
  const uint32_t V = v.Index;
  // While an event sound keyed (kVehicleEventOwner, V) exists, the car's engine sound is left
  // alone.
  if (FindChannel(kVehicleEventOwner, V) != 0) return;
  const int32_t c = FindOrPrepare(V, kEngine, VehicleTypeSound(type, 6), PositionOf(v), true);
  if (c <= 0) return;
  TQzsChannel& ch = SoundChannels[c];
  const LD rate = ch.Sample ? ch.Sample->SampleRate : 0;
  const LD r = SpeedStepOf(type, speed);
  // Rate 22050 with speed step 2 gives 2 x 22050 / 2 + 22050 = 44100 Hz; a step of 0 plays the
  // sample at its own rate.
  const int32_t hz = RoundToInt(r * rate / 2.0L + rate);
  SetChannelFrequency(c, hz > 0 ? static_cast<uint32_t>(hz) : 0);
  if (ch.Sample) {
    const uint32_t half = ch.Sample->BufferBytes / 2;
    const uint32_t cursor = ChannelPlayCursor(c);
    // Keeps the looping sound in the first half of its buffer: with 10000 bytes and the cursor at
    // 7000, the seek is by 2000.
    if (cursor > half) SeekChannel(ch, cursor - half);
  }
  UpdateChannel(c, V, kEngine, PositionOf(v), kNoVelocity);
}

void Diesel(uint32_t train, const TVehicle& v, const TVehicleType& type, float a, float d2) {
  const uint32_t V = v.Index;
  const TVector at = PositionOf(v);
  const uint32_t sound1 = VehicleTypeSound(type, 1);
  // The start sound is asked for on every update while the train stands.
  if (a < kStill && sound1 != 0) Prepare(V, kEventA, sound1, at);
  const int32_t c = FindOrPrepare(V, kEngine, VehicleTypeSound(type, 6), at, false);
  if (c > 0) UpdateChannel(c, V, kEngine, at, kNoVelocity);
  UpdateNearestVehicleSound(train, v, d2);
}

void Futuristic(uint32_t train, const TVehicle& v, const TVehicleType& type, float a, float speed, float d2) {
  const uint32_t V = v.Index;
  const TVector at = PositionOf(v);
  const uint32_t sound1 = VehicleTypeSound(type, 1);
  // The horn starts only when no horn channel for this vehicle exists, so a standing train does
  // not stack it.
  if (a < kStill && FindChannel(V, kHorn) == 0 && sound1 != 0) Prepare(V, kHorn, sound1, at);
  const int32_t c = FindOrPrepare(V, kEngine, VehicleTypeSound(type, 6), at, false);
  if (c > 0) {
    TQzsChannel& ch = SoundChannels[c];
    // Below speed 3 the volume drops by 500 per unit, e.g. speed 1 gives -1000.
    ch.BaseVolume = speed >= 3.0f ? 0 : RoundToInt(-(3.0L - speed) * 500.0L);
    UpdateChannel(c, V, kEngine, at, kNoVelocity);
    // The pitch factor is 1 at the type's pitch base speed and rises by half the slope per unit of
    // speed above it. It is clamped to the type's bounds before being applied to the sample rate.
    LD f = (LD(TrainByIndex(train).Speed) - VehicleTypePitchBase(type)) * VehicleTypePitchSlope(type) / 2.0L + 1.0L;
    if (f < VehicleTypePitchMin(type)) f = VehicleTypePitchMin(type);
    if (f > VehicleTypePitchMax(type)) f = VehicleTypePitchMax(type);
    const LD rate = ch.Sample ? ch.Sample->SampleRate : 0;
    SetChannelFrequency(c, HeldFrequency(RoundToInt(rate * f)));
  }
  UpdateNearestVehicleSound(train, v, d2);
}

// Diesel and futuristic vehicles key event sounds to their own index; the others use
// (kVehicleEventOwner, V), which Car checks before touching its engine sound. Events 2 and 3 play
// only when the type has sound 1.
void Event(const TVehicle& v, const TVehicleType& type, int32_t kind, uint8_t event) {
  const uint32_t V = v.Index;
  const TVector at = PositionOf(v);
  const auto sound = [&](int k) { return VehicleTypeSound(type, k); };
  const auto play = [&](uint32_t a, uint32_t b, uint32_t sample) {
    if (sample != 0) Prepare(a, b, sample, at);
  };
  const bool ownPairs = kind == kSoundDiesel || kind == kSoundFuturistic;
  switch (event) {
    case 1:
      ownPairs ? play(V, kEventA, sound(1)) : play(kVehicleEventOwner, V, sound(1));
      break;
    case 2:
      if (sound(1) == 0) break;
      ownPairs ? play(V, kEventA, sound(2)) : play(kVehicleEventOwner, V, sound(2));
      break;
    case 3:
      if (sound(1) == 0) break;
      play(V, kind == kSoundCar ? kCarEvent : kEventA, sound(4));
      break;
    case 4:
      play(kVehicleEventOwner2, V, sound(5));
      break;
    case 5:
      play(V, kEventB, sound(3));
      break;
    default:
      break;
  }
}

// Runs InitSoundDB during static initialisation, before any update.
struct SoundDBStart {
  SoundDBStart() {
    SYS_DebugOut("Initializing SoundDB...");
    InitSoundDB();
  }
} g_soundDBStart;

}  // namespace

void InitSoundDB() {
  SpeedSampleBase = 0;
  NearestVehicleSample = 0;
  NearestSoundVehicle = 0;
  NearestSoundDistance = 0.0f;
  NearestSoundPosition = {};
}

// Searches the gears from the highest down and subtracts the change of the first one whose start
// lies below Speed. For example, with gears (0, 0) and (10, 8), speed 12 gives 4; a speed matched
// by no gear is returned unchanged.
float SpeedStepOf(const TVehicleType& type, float speed) {
  for (int g = VehicleTypeGearCount(type); g >= 1; --g) {
    float from, change;
    VehicleTypeGear(type, g, from, change);
    if (from < speed) return static_cast<float>(LD(speed) - change);
  }
  return speed;
}

void StopVehicleSounds(uint32_t train) {
  if (!IsTrainUsed(train)) return;
  const TTrain& t = TrainByIndex(train);
  // The count is clamped to kTrainMaxVehicles so it cannot index past Vehicles.
  const int count = t.VehicleCount < kTrainMaxVehicles ? t.VehicleCount : kTrainMaxVehicles;
  for (int k = 0; k < count; ++k) {
    for (int32_t ch = 1; ch <= MaxSoundChannel; ++ch) {
      const TQzsChannel& c = SoundChannels[ch];
      // Each pass also releases the train's nearest-vehicle channel; after the first pass it is
      // already gone.
      if (c.OwnerA == t.Vehicles[k] || (c.OwnerA == train && c.OwnerB == kNearest)) ReleaseChannel(ch);
    }
  }
}

namespace {
void WithinHearing(uint32_t train, TVehicle& vehicle, uint8_t event, float a, float speed, float d2);
}  // namespace

void UpdateVehicleSound(uint32_t train, TVehicle& vehicle, uint8_t event, float a, float speed) {
  // Declared first so that UseVehicleVolume is set even for the early returns below.
  const VehicleVolume volume;
  if (!IsTrainUsed(train)) return;
  if (TrainByIndex(train).State == kTrainInDepot) {
    StopVehicleSounds(train);
    return;
  }
  const bool soundOn = GameOptions[kOptionSound] != 0;
  if (RunMode != 2 || !soundOn) {
    for (int32_t ch = 1; ch <= MaxSoundChannel; ++ch)
      if (!(SoundChannels[ch].OwnerA == kReservedSoundOwner && soundOn)) ReleaseChannel(ch);
    return;
  }
  TVector camera{};
  // Without a local player from 1 to 10, distances are measured from the origin.
  if (LocalPlayer >= 1 && LocalPlayer <= 10) {
    const TPlacement& cam = Players[LocalPlayer].Camera;
    camera = {cam.X, cam.Y, cam.Z};
  }
  const TVector at = PositionOf(vehicle);
  TVector d;
  VecSub(at, camera, d);
  const auto outOfHearing = [&] {
    for (int32_t ch = 1; ch <= MaxSoundChannel; ++ch) {
      const TQzsChannel& c = SoundChannels[ch];
      // Only started channels keyed by the train or this vehicle as first owner are released.
      if (c.Started && (c.OwnerA == train || c.OwnerA == vehicle.Index)) ReleaseChannel(ch);
    }
  };
  // Most vehicles are far beyond hearing; for them the cheap test settles what the extended sum
  // would (its value is not needed there).
  if (SquaredLengthSurelyAbove(d, kHearingDistanceSquared)) return outOfHearing();
  // Summed in long double before narrowing, so large offsets do not overflow in float.
  const float d2 = static_cast<float>(LD(d.x) * d.x + LD(d.y) * d.y + LD(d.z) * d.z);
  if (d2 > kHearingDistanceSquared) return outOfHearing();
  WithinHearing(train, vehicle, event, a, speed, d2);
}

namespace {

// The rest of UpdateVehicleSound for a vehicle within hearing; out of line, so that the common
// case of a vehicle beyond hearing keeps a small frame.
[[gnu::noinline]] void WithinHearing(uint32_t train, TVehicle& vehicle, uint8_t event, float a, float speed,
                                     float d2) {
  // Vehicle types are 1..255; an out-of-range kind or an event above 5 is ignored.
  if (vehicle.VehicleType == 0 || vehicle.VehicleType > 255) return;
  const TVehicleType& type = VehicleTypes[vehicle.VehicleType];
  const int32_t kind = VehicleTypeSoundKind(type);
  if (kind < kSoundSteam || kind > kSoundFuturistic || event > 5) return;
  if (event != 0) {
    Event(vehicle, type, kind, event);
    return;
  }
  // Without sound 6 no continuous sound is kept, whatever the kind.
  if (VehicleTypeSound(type, 6) == 0) return;
  switch (kind) {
    case kSoundSteam:
      SteamEngine(train, vehicle, speed, d2);
      break;
    case kSoundCar:
      Car(vehicle, type, speed);
      break;
    case kSoundDiesel:
      Diesel(train, vehicle, type, a, d2);
      break;
    // Any other kind in the accepted range is treated as futuristic.
    default:
      Futuristic(train, vehicle, type, a, speed, d2);
      break;
  }
}

}  // namespace
