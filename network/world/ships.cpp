/*
 * Moves one ship in the record store by one tick: MoveShip reads it, runs the handler for its
 * state and writes it back. A launching ship slides along the line through its slipway building's
 * points 1 and 2 at launch speed, with its pitch following the slope. It becomes afloat once its
 * bow would sink below point 1's height or the slipway is missing. An afloat ship takes up a
 * calculated schedule once, eases its speed toward 0 through ShipStep and settles its height and
 * pitch on the height map through ShipFloat. SetShipType fills rows 1 to 255, and other type
 * numbers read as an all-zero row.
 */
#include "network/world/ships.h"

#include <cmath>
#include <string>

#include "engine/base/diagnostics.h"
#include "engine/base/maths.h"
#include "engine/mesh/mesh.h"
#include "engine/world/building.h"

namespace {

using LD = long double;

float F(LD v) { return static_cast<float>(v); }

// Returned for types outside 1 to 255: MaxSpeed is 0, and a divisor of 0 makes ShipStep set the
// speed straight to 0.
const TShipType kNoShipType{};

// The height map value of the vertex nearest to a world point, 0 off the map.
float MapHeightAt(const TVector& p) {
  // Map vertices are 100 world units apart; the raw map value is returned, not doubled.
  const int32_t x = RoundToInt(static_cast<LD>(p.x) / 100);
  const int32_t z = RoundToInt(static_cast<LD>(p.z) / 100);
  if (x < 0 || z < 0 || x >= kMapSize || z >= kMapSize) return 0.0f;
  return static_cast<float>(HeightMap[x][z]);
}

TVector PositionOf(const TPlacement& p) { return {p.X, p.Y, p.Z}; }

// Point 1 or 2 of the building's type, turned by the building's Gier and moved to its position.
TVector SlipwayPoint(const TBuilding& b, int point) {
  TVector v{0.0f, 0.0f, 0.0f};
  // Types above 255 keep the zero offset, so the point is the building's own position.
  if (b.BuildingType <= 255) v = BuildingTypeReferencePoint(BuildingTypes[b.BuildingType], point);
  RotateVectorDeg(v, TPlacement{b.Position.x, b.Position.y, b.Position.z, 0.0f, b.Gier, 0.0f});
  return v;
}

// The schedule's first station when the schedule is stored and calculated.
bool CalculatedSchedule(uint32_t index, uint32_t& firstStation) {
  if (!ArrayerHolds(kTScheduleDesc, index)) return false;
  TSchedule s{};
  s.A_Read(index);
  if (!s.IsCalculated()) return false;
  firstStation = s.Stops[0].Station;
  return true;
}

void Afloat(TShip& ship) {
  uint32_t first = 0;
  // A schedule is taken only once; on later ticks ScheduleTaken skips the test.
  if (ship.ScheduleTaken == 0 && ship.Schedule != 0 && CalculatedSchedule(ship.Schedule, first)) {
    ship.ScheduleTaken = 1;
    ship.FirstStation = first;
    ship.State = kShipOnSchedule;
  }
  // Afloat ships coast toward speed 0 this tick, even one just put on a schedule.
  ShipStep(ship, 0.0f);
  ShipFloat(ship);
}

void Launch(TShip& ship) {
  if (!ArrayerHolds(kTBuildingDesc, ship.SlipwayBuilding)) {
    ship.State = kShipAfloat;
    return;
  }
  TBuilding b{};
  b.A_Read(ship.SlipwayBuilding);
  const TVector p1 = SlipwayPoint(b, 1), p2 = SlipwayPoint(b, 2);
  if (p1.x == p2.x && p1.z == p2.z) {  // no direction to slide along
    ship.State = kShipAfloat;
    return;
  }
  const TShipType& type = ShipTypeRow(ship.ShipType);
  // The ship's heading follows the slipway line, and Gier is stored in degrees.
  const float h = HeadingTo(p1, p2);
  TPlacement p = ship.Placement;
  p.Gier = F(h / kShipDegToRad);
  ship.Placement = p;
  TVector down;
  VecSub(p1, p2, down);
  const LD incline = Pitch(down);

  // The ship slides before the bow and stern heights are computed.
  ShipStep(ship, kLaunchSpeed);
  p = ship.Placement;
  TVector bow, stern;
  OffsetByAngle(PositionOf(p), bow, h, type.FrontLength);
  OffsetByAngle(PositionOf(p), stern, h + kShipPi, type.RearLength / 2);
  // Bow and stern heights follow the slipway incline from point 2, raised by the type's height
  // offset.
  float yb = F(p2.y + std::sin(incline) * VecDistanceXZ(p2, bow) + type.HeightOffset);
  float ys = F(p2.y + std::sin(incline) * VecDistanceXZ(p2, stern) + type.HeightOffset);
  // Once the bow would drop below point 1, it is held there and the ship counts as afloat from the
  // next tick.
  if (yb < p1.y) {
    yb = p1.y;
    ship.State = kShipAfloat;
  }
  if (ys < p1.y) ys = p1.y;
  const TVector hull{bow.x - stern.x, yb - ys, bow.z - stern.z};
  p.Nick = F(Pitch(hull) / kShipDegToRad);
  // Y is set back from the bow height along the new pitch by FrontLength.
  p.Y = F(yb - std::sin(p.Nick * kShipDegToRad) * type.FrontLength);
  ship.Placement = p;
}

}  // namespace

bool SetShipType(int row, const TShipType& t) {
  if (row < 1 || row > 255) {
    SYS_Warning("Ship type " + std::to_string(row) + ": no such row");
    return false;
  }
  const float divisor = t.AccelerationDivisor;
  if (!(divisor > 0.0f) || !std::isfinite(divisor)) {
    SYS_Warning("Ship type " + std::to_string(row) + ": acceleration divisor must be above 0");
    return false;
  }
  ShipTypes[row] = t;
  return true;
}

const TShipType& ShipTypeRow(uint16_t type) {
  if (type == 0 || type > 255) return kNoShipType;
  return ShipTypes[type];
}

float SineOffset(float base, float angle, float amplitude) { return F(base + std::sin(LD(angle)) * amplitude); }

void ShipStep(TShip& ship, float targetSpeed) {
  const TShipType& type = ShipTypeRow(ship.ShipType);
  float target = targetSpeed;
  if (target > type.MaxSpeed) target = type.MaxSpeed;
  if (target < -type.MaxSpeed) target = -type.MaxSpeed;
  const float step = 1.0f / type.AccelerationDivisor;
  float speed = ship.Speed;
  // A step of 1/0 (or a negative one) would never settle on the target: the speed takes it at once.
  if (!(step > 0.0f) || !std::isfinite(step)) {
    speed = target;
  } else {
    // Example: with step 0.1, speed 0.2 and target 0.25, the speed rises to 0.3 and drops back to
    // 0.2 in the same call, so it stays one step short of a target it cannot hit exactly.
    if (speed < target) speed += step;
    if (speed > target) speed -= step;
  }
  ship.Speed = speed;
  TPlacement p = ship.Placement;
  const LD g = p.Gier * kShipDegToRad;
  // A Gier of 0 moves the ship toward -Z.
  p.X = F(p.X - std::sin(g) * speed);
  p.Z = F(p.Z - std::cos(g) * speed);
  ship.Placement = p;
}

void ShipFloat(TShip& ship) {
  const TShipType& type = ShipTypeRow(ship.ShipType);
  TPlacement p = ship.Placement;
  const float g = F(p.Gier * kShipDegToRad);
  TVector bow, stern;
  OffsetByAngle(PositionOf(p), bow, g, type.FrontLength / 2);
  OffsetByAngle(PositionOf(p), stern, g + kShipPi, type.RearLength / 2);
  const float hb = MapHeightAt(bow);
  // The slope is the arctangent of the bow-to-stern height difference over 1.
  const float a = F(ArcTan2(hb - MapHeightAt(stern), 1.0f));
  const float nick = F(p.Nick * kShipDegToRad);
  // Pitch and height ease toward the ground's shape by Smoothing each tick: Smoothing 0.25, old
  // pitch 0 and slope 0.4 give 0.1.
  const float pitch = F((LD(a) - nick) * type.Smoothing + nick);
  p.Y = F(p.Y + (LD(SineOffset(hb, pitch, type.FrontLength / 2)) - p.Y) * type.Smoothing);
  p.Nick = F(pitch / kShipDegToRad);
  ship.Placement = p;
}

void MoveShip(uint32_t index) {
  if (!ArrayerHolds(kTShipDesc, index)) return;
  TShip ship{};
  ship.A_Read(index);
  switch (ship.State) {
    case kShipAfloat:
      Afloat(ship);
      break;
    case kShipLaunching:
      Launch(ship);
      break;
    default:
      // Other states return before the write, so the stored ship is left unchanged.
      return;
  }
  ship.A_Overwrite();
}
