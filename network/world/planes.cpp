/*
 * Flies the single plane through taxiing, take-off, cruise, approach, landing and taxi-in, with
 * one MovePlane call per tick. MovePlane first checks the plane and its type row. It then works on
 * a local copy of the navigation record: the current state's handler changes speed, heading and
 * state, and afterwards MovePlane climbs, moves and writes the copy back. In cruise it runs one
 * NavigatePlane step per rounded unit of speed, and NavigateBlocks moves through sub-states:
 * turning toward the destination, finding a free slot and runway (FindAirportSlot, FindRunway,
 * SetupApproach), lining up on the approach line and starting the landing. StartCruise must run
 * before SetupApproach, because the approach takes its turn radius from the turn rate that
 * StartCruise stores.
 */
#include "network/world/planes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "engine/base/diagnostics.h"
#include "engine/base/maths.h"
#include "engine/base/worldstate.h"
#include "engine/mesh/mesh.h"
#include "engine/store/recordstore.h"
#include "engine/world/building.h"
#include "engine/world/records.h"

// TypeOf falls back to row 0 for a type outside 1 to kPlaneTypeRows; ResetPlanes zeroes every row.
TPlaneType PlaneTypes[kPlaneTypeRows + 1];
// Indexed from 1 by route entry; IsRouteEntry treats 0 as no entry.
TPlaneRouteEntry PlaneRouteEntries[kPlaneRouteEntries + 1];
TPlane Plane;
// While 0, MovePlane does nothing; MovePlane sets it to 0 when PlaneProblem reports a problem.
uint8_t PlaneActive = 0;

namespace {

using LD = long double;

constexpr LD kPi = 3.141592653589793L;
constexpr LD kRightAngle = kPi / 2;
// Height above ground that ends the take-off climb and that cruise and go-around hold;
// SetupApproach also plans the descent from it.
constexpr float kCruiseHeight = 900.0f;
// SetupApproach puts FarPoint this far out past the runway start, so the segment from TargetPoint
// to FarPoint is long.
constexpr float kFarOut = 300000.0f;
// Largest climb angle, either way, at which TouchDown lets the plane land and MovePlane holds it
// on the runway height.
constexpr float kThreeDegrees = 0.05235987755982989f;
// A turn does not deepen a bank once its size reaches this angle.
constexpr float kThirtyDegrees = 0.5235987755982989f;
// The bank change per navigation step.
constexpr LD kBankStep = kPi * 0.1L / 180.0L / 3.0L;

float F(LD x) { return static_cast<float>(x); }

// The plane's type row; row 0 (all zero) for a type that names none.
TPlaneType TypeOf(const TPlane& P) {
  return P.PlaneType >= 1 && P.PlaneType <= kPlaneTypeRows ? PlaneTypes[P.PlaneType] : PlaneTypes[0];
}

bool Finite(const TVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Ground-plane direction from A to B.
TVector Toward(const TVector& A, const TVector& B) {
  TVector d;
  VecSubXZ(B, A, d);
  return d;
}

TVector Moved(const TVector& at, const TVector& heading, float by) {
  // Height is kept; the step is computed in long double and stored back as float.
  return {F(LD(at.x) + LD(heading.x) * by), at.y, F(LD(at.z) + LD(heading.z) * by)};
}

// Heading turned by Angle toward side 1 (Side1) or toward the other side.
TVector Turned(TVector heading, float angle, bool side1) {
  float s, c;
  SinCos(s, c, angle);
  if (side1) {
    RotateYInverse(heading, c, s);
  } else {
    RotateY(heading, c, s);
  }
  return heading;
}

// Heading turned by 90 degrees toward side 1 ((x, z) to (-z, x)) or toward the other side.
TVector Square(const TVector& v, bool side1) { return side1 ? TVector{-v.z, v.y, v.x} : TVector{v.z, v.y, -v.x}; }

// D normalised in the ground plane; Heading itself when D has no length.
TVector Aimed(const TVector& heading, const TVector& D) {
  TVector out = heading;
  NormalizeTo(TVector{D.x, 0.0f, D.z}, out);
  return out;
}

TVector Normalized(TVector v) {
  Normalize(v);
  return v;
}

// The turn direction toward direction D: 1 when a small turn toward side 1 brings the heading
// nearer to D, else -1.
int16_t SideToward(const TVector& heading, const TVector& D) {
  // The probe turn is 0.001 radians; a target straight ahead gives -1, since any turn moves the
  // heading away from it.
  const TVector turned = Turned(heading, 0.001f, true);
  return AngleBetweenXZ(turned, D) < AngleBetweenXZ(heading, D) ? 1 : -1;
}

// |speed^2 / (speed - 2 d)|: the deceleration that stops within distance d.
LD StopDeceleration(float speed, float d) {
  const LD s = speed;
  // Example: speed 4 and distance 10 give |16 / (4 - 20)| = 1; callers compare this with the
  // type's BrakeDecel.
  return std::fabs(s * s / (s - 2.0L * d));
}

// Whether Index is a stored building; an index beyond the store's table is none (the store's search
// stops the program for it).
bool StoredBuilding(uint32_t index) {
  // The && order tests index - 1 against TableTop before the search runs; index 0 is no building.
  return index != 0 && ArrayerReady() && index - 1 < ArrayerBW.TableTop &&
         FindInArrayerBW(kARTypeBuilding, index - 1) == index;
}

bool IsRouteEntry(uint32_t entry) { return entry >= 1 && entry <= kPlaneRouteEntries; }

uint32_t EntryBuilding(uint32_t entry) { return IsRouteEntry(entry) ? PlaneRouteEntries[entry].Building : 0; }

// The position of route entry Entry's airport building.
bool EntryAirportPosition(uint32_t entry, TVector& out) {
  const uint32_t building = EntryBuilding(entry);
  if (!StoredBuilding(building)) return false;
  TBuilding b{};
  b.A_Read(building);
  // A non-finite position is refused, so StartCruise falls back to the plane's own position.
  if (!Finite(b.Position)) return false;
  out = b.Position;
  return true;
}

// ---- The ground states

// While turning: the heading turns by Step and, once within 1.5 steps of Target's direction, aims at
// it (with Save keeping the turn direction first) and the last distance is measured.
void GroundTurn(TPlaneNav& nav, TPlane& P, const TVector& target, float step, bool save) {
  const TVector pos = P.Position;
  TVector heading = P.Heading;
  // The heading turns one step per tick in TurnDir's direction and still aims at the target once
  // it is close.
  if (nav.TurnDir == 1 || nav.TurnDir == -1) heading = Turned(heading, step, nav.TurnDir == 1);
  const TVector d = Toward(pos, target);
  // The window is wider than one step, so the heading cannot jump past the target direction
  // without being caught.
  if (AngleBetweenXZ(heading, d) < 1.5L * step) {
    // The saved direction is restored as TurnDir by Taxi when it enters TakeOff or RollToGate.
    if (save) nav.SavedTurnDir = nav.TurnDir;
    heading = Aimed(heading, d);
    nav.TurnDir = 0;
    // Resetting the distance here keeps Taxi's passed test from comparing against a distance from
    // before the turn.
    nav.LastDistance = VecDistanceXZ(target, pos);
  }
  P.Heading = heading;
}

void TaxiAccelerate(TPlane& P, const TPlaneType& t) {
  const float top = t.TaxiTopSpeed;
  // Taxiing always uses AccelBelow, capped at the taxi top speed, and it also accelerates during
  // ground turns.
  P.Speed = std::min(F(LD(P.Speed) + t.AccelBelow), top);
}

// States 2 to 4: taxi toward Target and, once it is passed (or, Near, once it is within reach of a
// turning circle), go on in state Next.
void Taxi(TPlaneNav& nav, TPlane& P, const TPlaneType& t, bool save, bool near, uint8_t next) {
  // The step grows with speed: at speed 10 it is about 0.267 radians, so Near counts as reached
  // within 1/step, about 3.75 units.
  const float step = TurnStep(P.Speed);
  const bool turning = nav.TurnDir != 0;
  // TaxiOut and TaxiIn head for TargetPoint; TurnOntoRunway heads for FarPoint.
  const TVector target = P.State == kPlaneTaxiOut || P.State == kPlaneTaxiIn ? nav.TargetPoint : nav.FarPoint;
  if (turning) GroundTurn(nav, P, target, step, save);
  TaxiAccelerate(P, t);
  // No distance is measured while turning, because GroundTurn sets LastDistance itself when the
  // turn ends.
  if (turning) return;
  const float d = VecDistanceXZ(target, P.Position);
  // Passed means the distance grew by more than 0.1 since the last tick: with last 50, a new 50.2
  // passes but 50.05 does not.
  const bool passed = LD(d) > LD(nav.LastDistance) + 0.1L;
  // A step of 0, when standing still, counts as reached and so avoids dividing 1 by 0.
  const bool reached = near && (step == 0.0f || LD(d) <= 1.0L / step);
  if (passed || reached) {
    P.State = next;
    switch (next) {
      case kPlaneTurnOntoRunway:
        // The turn onto the runway starts toward FarPoint from where the plane stands.
        nav.TurnDir = SideToward(P.Heading, Toward(P.Position, nav.FarPoint));
        break;
      case kPlaneTakeOff:
        P.TargetAltitude = kCruiseHeight;
        nav.SlotFound = 0;
        // The direction GroundTurn saved during TurnOntoRunway becomes TakeOff's turn toward
        // LandingPoint.
        nav.TurnDir = nav.SavedTurnDir;
        break;
      default:  // kPlaneRollToGate
        nav.SlotFound = 0;
        // In the same way, the direction saved during TaxiIn starts RollToGate's turn toward
        // FarPoint.
        nav.TurnDir = nav.SavedTurnDir;
        break;
    }
  }
  // Stored even on a transition, so the next state's passed test starts from this distance.
  nav.LastDistance = d;
}

// State 5: roll to the gate (the second taxi point), braking to stop there.
void RollToGate(TPlaneNav& nav, TPlane& P, const TPlaneType& t) {
  const float step = TurnStep(P.Speed);
  const bool turning = nav.TurnDir != 0;
  if (turning) GroundTurn(nav, P, nav.FarPoint, step, true);
  const float d = VecDistanceXZ(nav.FarPoint, P.Position);
  // While the braking needed to stop at FarPoint is below BrakeDecel the plane keeps accelerating;
  // after that it brakes by BrakeDecel each tick.
  if (StopDeceleration(P.Speed, d) < t.BrakeDecel) {
    TaxiAccelerate(P, t);
  } else {
    P.Speed = F(LD(P.Speed) - t.BrakeDecel);
    // MovePlane skips parked planes, so this stops the plane; the engine share goes back to the
    // type's full value.
    if (P.Speed < 0.01f) {
      P.State = kPlaneParked;
      P.Speed = 0.0f;
      P.EngineShare = t.EngineValue;
    }
  }
  if (turning) return;
  // A growing distance means the gate is behind, so the plane parks at once and its speed is left
  // as it is.
  if (d > nav.LastDistance) P.State = kPlaneParked;
  nav.LastDistance = d;
}

// State 6: the take-off run and climb.
void TakeOff(TPlaneNav& nav, TPlane& P, const TPlaneType& t) {
  // No acceleration while turning toward LandingPoint.
  if (P.Speed < t.TopSpeed && nav.TurnDir == 0) {
    // Below TakeOffSpeed the AccelBelow rate applies; from there up to TopSpeed the AccelAbove
    // rate applies.
    const float a = P.Speed < t.TakeOffSpeed ? t.AccelBelow : t.AccelAbove;
    const float top = t.TopSpeed;
    P.Speed = std::min(F(LD(P.Speed) + a), top);
  }
  if (nav.TurnDir == 0) return;
  const float step = TurnStep(P.Speed);
  TVector heading = P.Heading;
  if (nav.TurnDir == 1 || nav.TurnDir == -1) heading = Turned(heading, step, nav.TurnDir == 1);
  const TVector d = Toward(P.Position, nav.LandingPoint);
  if (AngleBetweenXZ(heading, d) < 1.5L * step) {
    heading = Aimed(heading, d);
    nav.TurnDir = 0;
  }
  P.Heading = heading;
}

void GoAround(TPlaneNav& nav, TPlane& P) {
  // The plane climbs back to cruise height, and a fresh approach to the same runway is planned
  // from where it is; nav is MovePlane's copy, written back at its end.
  P.State = kPlaneCruise;
  P.TargetAltitude = kCruiseHeight;
  const TVector start = P.RunwayStart, end = P.LandingPoint;
  SetupApproach(nav, P, start, end);
}

// The landing is done: taxi in from the nearer runway node toward the airport's node 3. An airport
// whose nodes cannot be read leaves the plane standing where it rolled out.
void Landed(TPlaneNav& nav, TPlane& P) {
  P.State = kPlaneTaxiIn;
  // The altitude is pinned to the runway height for taxiing.
  P.Altitude = P.LandingPoint.y;
  P.RouteEntry = nav.DestEntry;
  const uint32_t building = EntryBuilding(nav.DestEntry);
  TVector n1, n2, n3;
  // Node 3 is the taxi goal, and nodes 1 and 2 are the runway ends as FindRunway reads them; all
  // three must be readable.
  if (!AirportNode(building, 3, n3) || !AirportNode(building, 1, n1) || !AirportNode(building, 2, n2)) {
    SYS_Warning("MovePlane: the airport of route entry " + std::to_string(nav.DestEntry) +
                " has no taxi points; the plane stops on the runway");
    // This overrides the TaxiIn state set above, so MovePlane skips the plane from now on.
    P.State = kPlaneParked;
    P.Speed = 0.0f;
    return;
  }
  const TVector pos = P.Position;
  nav.FarPoint = n3;
  // Taxi-in starts toward whichever runway end is nearer the rollout point; a tie picks node 2.
  nav.TargetPoint = VecDistanceXZ(n1, pos) < VecDistanceXZ(n2, pos) ? n1 : n2;
  nav.TurnDir = SideToward(P.Heading, Toward(pos, nav.TargetPoint));
}

// State 8 on the runway brakes (or goes around when it cannot stop before the landing point); in
// the air it slows down to the take-off speed.
void Landing(TPlaneNav& nav, TPlane& P, const TPlaneType& t) {
  const float runway = P.LandingPoint.y;
  // On the runway means the height difference rounds to 0.
  if (RoundToInt(std::fabs(LD(runway) - P.Altitude)) == 0) {
    const LD m = StopDeceleration(P.Speed, VecDistanceXZ(P.LandingPoint, P.Position));
    // Example: speed 20 with 50 units left gives |400 / (20 - 100)| = 5; with BrakeDecel 4 the
    // plane goes around, and with 6 it slows by 5.
    if (m > t.BrakeDecel) {
      GoAround(nav, P);
    } else {
      P.Speed = F(P.Speed - m);
    }
    return;
  }
  // In the air the speed falls by ApproachDecel but ends no lower than TakeOffSpeed: 21, with
  // decel 3 and take-off speed 20, ends at 20.
  if (P.Speed > t.TakeOffSpeed) P.Speed = F(LD(P.Speed) - t.ApproachDecel);
  if (P.Speed < t.TakeOffSpeed) P.Speed = t.TakeOffSpeed;
}

bool Flying(const TPlane& P, const TPlaneType& t) {
  // A plane taking off counts as flying only from TakeOffSpeed on; below that, MovePlane neither
  // climbs it nor changes its altitude.
  return (P.State == kPlaneTakeOff && P.Speed >= t.TakeOffSpeed) || P.State == kPlaneCruise ||
         P.State == kPlaneLanding;
}

// Whether a pull-up circle of radius speed / climb step, tangent to the flight path and above it in
// the path's vertical plane, reaches down to the runway height. In that plane x runs along the path
// and z is the height.
bool PullUpReachesRunway(const TPlane& P, const TPlaneType& t) {
  // ClimbStep is the angle change per tick and Speed the distance per tick, so their ratio is the
  // pull-up radius: speed 20 with step 0.01 gives 2000.
  const float r = F(LD(P.Speed) / t.ClimbStep);
  float s, c;
  SinCos(s, c, P.ClimbAngle);
  // The centre lies square to the path, so the circle touches the path at the plane's position.
  const TVector centre{F(-LD(r) * s), 0.0f, F(LD(P.Altitude) + LD(r) * c)};
  const float runway = P.LandingPoint.y;
  // A chord from centre minus 2r to centre plus 2r covers any crossing, so a hit means the
  // circle's lowest point is at or under runway height.
  const TVector p0{F(LD(centre.x) - 2.0L * r), 0.0f, runway};
  const TVector p1{F(LD(centre.x) + 2.0L * r), 0.0f, runway};
  TLineHits hits{};
  LineCircleHitsXZ(centre, p0, p1, r, hits);
  return hits.Count > 0;
}

// The climb angle toward the target altitude, and in the landing the flare.
void Climb(TPlane& P, const TPlaneType& t, float a) {
  if (P.State == kPlaneLanding) {
    // Flare: while descending, once the pull-up circle reaches the runway, the descent is eased by
    // one ClimbStep per tick.
    if (P.ClimbAngle < 0.0f && PullUpReachesRunway(P, t)) {
      P.ClimbAngle = F(LD(P.ClimbAngle) + t.ClimbStep);
    } else if (LD(a) > LD(P.TargetAltitude) + 0.1L && P.ClimbAngle > -t.MaxClimbAngle) {
      P.ClimbAngle = F(LD(P.ClimbAngle) - t.ClimbStep);
    }
    return;
  }
  // Within 0.1 of the target nothing changes; above it a climb is eased, and below it the climb
  // steepens up to MaxClimbAngle, one ClimbStep per tick.
  if (std::fabs(LD(P.TargetAltitude) - a) <= 0.1L) return;
  if (P.TargetAltitude < a && P.ClimbAngle > 0.0f) {
    P.ClimbAngle = F(LD(P.ClimbAngle) - t.ClimbStep);
  } else if (P.TargetAltitude > a && P.ClimbAngle < t.MaxClimbAngle) {
    P.ClimbAngle = F(LD(P.ClimbAngle) + t.ClimbStep);
  }
}

void TouchDown(TPlaneNav& nav, TPlane& P) {
  const float d = VecDistanceXZ(P.LandingPoint, P.Position);
  // The landing is decided once the plane passes the landing point or has almost stopped.
  if (d > nav.LastDistance || P.Speed < 0.001f) {
    // Touchdown needs a height within 5 of the runway and a climb angle of at most 3 degrees
    // either way; anything else goes around.
    if (std::fabs(LD(P.Altitude) - P.LandingPoint.y) < 5.0L && std::fabs(P.ClimbAngle) <= kThreeDegrees) {
      Landed(nav, P);
    } else {
      GoAround(nav, P);
    }
    return;
  }
  nav.LastDistance = d;
}

// ---- The navigator

// Blocks 2 to 12 of a navigation step; Turned records the side of the step's last turn (1 side 1,
// 2 the other side).
void NavigateBlocks(TPlaneNav& Nav, TPlane& P, const TPlaneType& t, uint8_t& turned) {
  // Each block moves the plane one unit, or five fifths in the final leg, so MovePlane's
  // rounded-speed count of steps covers one tick's distance.
  const float rate = Nav.TurnRate;
  const auto turn = [&](float angle, bool side1) {
    Nav.Heading = Turned(Nav.Heading, angle, side1);
    // Only this lambda records a side; headings set through Aimed leave it unchanged.
    turned = side1 ? 1 : 2;
  };
  const auto turnByDir = [&] { turn(rate, Nav.TurnDir == 1); };
  const auto move = [&](float by) { Nav.Position = Moved(Nav.Position, Nav.Heading, by); };
  const auto angleTo = [&](const TVector& D) { return LD(AngleBetweenXZ(Nav.Heading, D)); };

  // States 98 and 99 fly toward TargetPoint until within 8 turn radii, and then state 1 looks for
  // a slot.
  if (Nav.SubState == 98) {
    Nav.TurnDir = SideToward(Nav.Heading, Toward(Nav.Position, Nav.TargetPoint));
    Nav.SubState = 99;
  }
  if (Nav.SubState == 99) {
    turnByDir();
    const TVector d = Toward(Nav.Position, Nav.TargetPoint);
    if (angleTo(d) < 1.5L * rate) Nav.Heading = Aimed(Nav.Heading, d);
    Nav.Heading = Normalized(Nav.Heading);
    if (LD(VecDistanceXZ(Nav.TargetPoint, Nav.Position)) < 8.0L * Nav.TurnRadius) Nav.SubState = 1;
    move(1.0f);
  }
  // Every step holds cruise height until state 8 sets the landing target of 0.
  P.TargetAltitude = kCruiseHeight;
  // Without a free slot and runway, the plane circles toward side 1 at a third of the turn rate
  // and tries again on the next step.
  if (Nav.SubState == 1 && Nav.SlotFound == 0) {
    TAirportSlot slot{};
    FindAirportSlot(Nav.DestEntry, P, slot);
    if (slot.Defined != 0) {
      TVector end, start;
      if (FindRunway(slot, end, start, P.Position)) {
        Nav.SlotFound = 1;
        Nav.SlotByte = slot.SlotByte;
        // SetupApproach resets SubState to 98 or 1 by distance to the runway start; a 98 waits for
        // the next step, because its blocks lie above.
        SetupApproach(Nav, P, start, end);
      }
    }
    if (Nav.SlotFound == 0) {
      turn(F(LD(rate) / 3.0L), true);
      move(1.0f);
      return;
    }
  }
  if (Nav.SubState == 0) {
    turnByDir();
    const TVector d = Toward(Nav.Position, Nav.SideStepPoint);
    if (angleTo(d) < 1.5L * rate) Nav.Heading = Aimed(Nav.Heading, d);
    // Within 20 units of the side-step point, state 10 turns toward the side PlanManeuver chose,
    // onto the approach direction.
    if (VecDistanceXZ(Nav.SideStepPoint, Nav.Position) < 20.0f) {
      Nav.SubState = 10;
      Nav.TurnDir = Nav.Side;
    }
    move(1.0f);
  } else if (Nav.SubState == 10) {
    turnByDir();
    if (angleTo(Nav.ApproachDir) < 1.5L * rate) {
      Nav.Heading = Aimed(Nav.Heading, Nav.ApproachDir);
      Nav.SubState = 3;
    }
    move(1.0f);
  } else if (Nav.SubState == 1) {
    // This points from FarPoint toward TargetPoint, the direction of flight toward the runway.
    Nav.ApproachDir = Toward(Nav.FarPoint, Nav.TargetPoint);
    Nav.TurnDir = SideToward(Nav.Heading, Nav.ApproachDir);
    Nav.SubState = 3;
    // If PlanManeuver leaves state 3 in place, states 3 and 4 run in this same step; a side-step
    // starts state 0 on the next step.
    PlanManeuver(Nav);
  }
  if (Nav.SubState == 2) {
    if (angleTo(Nav.ApproachDir) > rate) {
      turnByDir();
    } else {
      Nav.Heading = Aimed(Nav.Heading, Nav.ApproachDir);
      Nav.SubState = 3;
    }
    Nav.Heading = Normalized(Nav.Heading);
    move(1.0f);
  } else if (Nav.SubState == 3) {
    move(1.0f);
    const TVector w = Normalized(Square(Nav.ApproachDir, true));
    // TurnDir is 1 when the plane, seen from FarPoint, lies on side 1 of the approach line, and 2
    // otherwise.
    Nav.TurnDir = LD(AngleBetweenXZ(w, Toward(Nav.FarPoint, Nav.Position))) < kRightAngle ? 1 : 2;
    Nav.SubState = 4;
  }
  if (Nav.SubState == 4) {
    // The plane turns away from TurnDir's side until square to the approach, then flies straight
    // until a turn circle on TurnDir's side touches the line from TargetPoint to FarPoint; state 5
    // then turns onto the line.
    if (angleTo(Nav.ApproachDir) < kRightAngle) turn(rate, Nav.TurnDir != 1);
    const TVector c = Square(Nav.Heading, Nav.TurnDir == 1);
    const TVector centre = Moved(Nav.Position, c, Nav.TurnRadius);
    const TVector target = Nav.TargetPoint, far = Nav.FarPoint;
    TLineHits hits{};
    LineCircleHitsXZ(centre, target, far, Nav.TurnRadius, hits);
    if (hits.Count > 0) Nav.SubState = 5;
    move(1.0f);
    PlanManeuver(Nav);
    return;
  }
  if (Nav.SubState == 5) {
    turnByDir();
    // Once aligned within 1.2 steps, the plane locks on (state 6) if TargetPoint lies within 3
    // steps of the heading; otherwise it starts the line-up again at state 1.
    if (angleTo(Nav.ApproachDir) < 1.2L * rate) {
      const TVector d = Toward(Nav.Position, Nav.TargetPoint);
      if (angleTo(d) < 3.0L * rate) {
        Nav.SubState = 6;
        Nav.Heading = Aimed(Nav.Heading, d);
      } else {
        Nav.SubState = 1;
      }
    }
    move(1.0f);
    PlanManeuver(Nav);
    return;
  }
  if (Nav.SubState == 6 || Nav.SubState == 7) {
    // Fifths of a unit, so the landing distance is checked finely.
    for (int k = 0; k < 5; ++k) {
      move(0.2f);
      // State 7 begins once TargetPoint is nearer than one tick's distance.
      if (VecDistanceXZ(Nav.TargetPoint, Nav.Position) < P.Speed) Nav.SubState = 7;
      if (Nav.SubState != 7) continue;
      const LD runway = P.LandingPoint.y;
      // The glide distance is 0.9 of the runway length, plus the descent path at MaxClimbAngle,
      // plus the flare run. Example: runway 1000, height 900, angle 0.3 (sine about 0.2955), step
      // 0.01, speed 30 and take-off speed 20 give 900 + 3046 + 30 × 25 ≈ 4696.
      const LD glide = 0.9L * VecDistanceXZ(P.RunwayStart, P.LandingPoint) +
                       (LD(P.Altitude) - runway) / std::sin(LD(t.MaxClimbAngle)) +
                       (LD(t.MaxClimbAngle) / t.ClimbStep) * (LD(P.Speed) + t.TakeOffSpeed) / 2.0L;
      const float d = VecDistanceXZ(Nav.LandingPoint, Nav.Position);
      if (d <= glide) {
        Nav.SubState = 8;
        Nav.Heading = Aimed(Nav.Heading, Toward(Nav.Position, Nav.LandingPoint));
        Nav.LastDistance = d;
        P.State = kPlaneLanding;
        // A landing target of 0 makes Climb descend, and TouchDown then watches LastDistance.
        P.TargetAltitude = 0.0f;
        return;
      }
    }
  }
}

}  // namespace

float GroundHeightAt(float X, float Z) {
  // Picks the nearest map vertex, with vertices 100 units apart, clamped to the map edge so that
  // off-map points read the edge; the map value is doubled.
  const int x = std::clamp(RoundToInt(LD(X) / 100.0L), 0, kMapSize - 1);
  const int z = std::clamp(RoundToInt(LD(Z) / 100.0L), 0, kMapSize - 1);
  return 2.0f * HeightMap[x][z];
}

// Example: speed 10 gives 2π × 10 / 235.61945 ≈ 0.267 radians per tick, and standing still gives
// 0.
float TurnStep(float Speed) { return F(2.0L * kPi * Speed / 235.61945L); }

// Returns the first problem found, or null. TurnRadius and the pull-up radius divide by TurnRate
// and ClimbStep, which is why both must be above 0.
const char* PlaneProblem(const TPlane& P) {
  if (P.PlaneType < 1 || P.PlaneType > kPlaneTypeRows) return "its plane type names no row of the plane types";
  const TPlaneType t = PlaneTypes[P.PlaneType];
  const float typeValues[] = {t.TurnRate,   t.TopSpeed,      t.TaxiTopSpeed, t.TakeOffSpeed,
                              t.AccelBelow, t.AccelAbove,    t.ApproachDecel, t.BrakeDecel,
                              t.MaxClimbAngle, t.ClimbStep, t.EngineValue};
  for (const float v : typeValues) {
    if (!std::isfinite(v)) return "its plane type has a value that is not a finite number";
  }
  if (!(t.TakeOffSpeed > 0.0f && t.TurnRate > 0.0f && t.ClimbStep > 0.0f))
    return "its plane type's take-off speed, turn rate or climb step is not above 0";
  if (!(t.MaxClimbAngle > 0.0f && LD(t.MaxClimbAngle) <= kRightAngle))
    return "its plane type's largest climb angle is not above 0 and at most 90 degrees";
  for (const float v : {t.TopSpeed, t.TaxiTopSpeed, t.AccelBelow, t.AccelAbove, t.ApproachDecel, t.BrakeDecel}) {
    if (v < 0.0f) return "its plane type has a speed, acceleration or deceleration below 0";
  }
  for (const float v : {t.TopSpeed, t.TaxiTopSpeed, t.TakeOffSpeed}) {
    if (v > kPlaneSpeedLimit) return "its plane type is faster than planes may fly";
  }
  const TPlaneNav n = P.Nav;
  const float values[] = {P.Speed,      P.Altitude,   P.TargetAltitude, P.ClimbAngle,
                          P.BankAngle,  P.EngineShare, n.TurnRadius,    n.TurnRate,
                          n.LastDistance};
  for (const float v : values) {
    if (!std::isfinite(v)) return "the plane has a figure that is not a finite number";
  }
  for (const TVector v : {P.Position, P.Heading, P.LandingPoint, P.RunwayStart, n.TargetPoint, n.FarPoint,
                          n.Position, n.Heading, n.LandingPoint, n.ApproachDir, n.SideStepPoint}) {
    if (!Finite(v)) return "the plane has a point or direction that is not finite";
  }
  if (std::fabs(P.Speed) > kPlaneSpeedLimit) return "the plane is faster than planes may fly";
  return nullptr;
}

void MovePlanes() { MovePlane(Plane); }

void MovePlane(TPlane& P) {
  if (PlaneActive == 0 || P.State == kPlaneParked) return;
  if (const char* problem = PlaneProblem(P)) {
    SYS_Warning("MovePlane: plane of type " + std::to_string(P.PlaneType) + ": " + problem +
                "; the plane is switched off");
    PlaneActive = 0;
    return;
  }
  const TPlaneType t = PlaneTypes[P.PlaneType];
  // Every handler below works on this copy, which is stored back into P.Nav as the last step.
  TPlaneNav nav = P.Nav;

  // The engine share falls linearly to 0 at half of TakeOffSpeed: with take-off speed 20, a speed
  // of 5 gives 1 - 5/10 = 0.5 of EngineValue.
  P.EngineShare = F(std::max(0.0L, 1.0L - LD(P.Speed) / (LD(t.TakeOffSpeed) / 2.0L)) * t.EngineValue);

  switch (P.State) {
    case kPlaneTakeOff:
      TakeOff(nav, P, t);
      break;
    case kPlaneTaxiOut:
      Taxi(nav, P, t, false, false, kPlaneTurnOntoRunway);
      break;
    case kPlaneTurnOntoRunway:
      Taxi(nav, P, t, true, true, kPlaneTakeOff);
      break;
    case kPlaneTaxiIn:
      Taxi(nav, P, t, true, true, kPlaneRollToGate);
      break;
    case kPlaneRollToGate:
      RollToGate(nav, P, t);
      break;
    case kPlaneLanding:
      Landing(nav, P, t);
      break;
    default:
      break;
  }

  if (Flying(P, t)) {
    const TVector pos = P.Position;
    // a is the height above the ground under the plane.
    float a = F(LD(P.Altitude) - GroundHeightAt(pos.x, pos.z));
    if (P.State == kPlaneTakeOff && a >= kCruiseHeight) {
      P.State = kPlaneCruise;
      // Cruise plans the flight to the destination entry already held in nav.
      StartCruise(nav, P, nav.DestEntry);
    }
    Climb(P, t, a);
  }
  // TouchDown runs after Climb and before the altitude step, so a touchdown or go-around decided
  // here shapes this tick's height update.
  if (P.State == kPlaneLanding) TouchDown(nav, P);
  if (Flying(P, t)) {
    const float runway = P.LandingPoint.y;
    // Close to the runway at a shallow angle, the height snaps to it and the climb angle to 0;
    // otherwise the altitude changes by sin(angle) × speed.
    if (P.State == kPlaneLanding && std::fabs(P.ClimbAngle) < kThreeDegrees &&
        std::fabs(LD(P.Altitude) - runway) < 5.0L) {
      P.Altitude = runway;
      P.ClimbAngle = 0.0f;
    } else {
      P.Altitude = F(LD(P.Altitude) + std::sin(LD(P.ClimbAngle)) * P.Speed);
    }
  }

  switch (P.State) {
    case kPlaneTaxiOut:
    case kPlaneTurnOntoRunway:
    case kPlaneTaxiIn:
    case kPlaneRollToGate:
      // Ground states renormalise the heading that GroundTurn turned before moving.
      P.Heading = Normalized(P.Heading);
      [[fallthrough]];
    case kPlaneTakeOff:
    case kPlaneLanding:
      P.Position = Moved(P.Position, P.Heading, P.Speed);
      break;
    case kPlaneCruise: {
      const int32_t steps = RoundToInt(P.Speed);
      // One navigation step per rounded unit of speed; the loop stops once a step starts the
      // landing.
      for (int32_t i = 0; i < steps && P.State == kPlaneCruise; ++i) NavigatePlane(nav, P);
      break;
    }
    default:
      break;
  }
  P.Nav = nav;
}

void NavigatePlane(TPlaneNav& Nav, TPlane& P) {
  const TPlaneType t = TypeOf(P);
  Nav.Position = P.Position;
  Nav.Heading = P.Heading;
  uint8_t turned = 0;
  NavigateBlocks(Nav, P, t, turned);

  const TVector before = P.Heading, after = Nav.Heading;
  LD bank = P.BankAngle;
  // A turn counts when the heading moved by more than half the turn rate, so small Aimed
  // corrections let the bank relax.
  if (LD(AngleBetweenXZ(before, after)) > LD(Nav.TurnRate) / 2.0L) {
    if (std::fabs(bank) < kThirtyDegrees) {
      // Side 1 banks negative and the other side positive, each by kBankStep.
      if (turned == 1) bank -= kBankStep;
      if (turned == 2) bank += kBankStep;
    }
  } else if (bank > 0.0L) {
    // Without a turn the bank moves a whole step toward 0: down when positive, else up.
    bank -= kBankStep;
  } else {
    bank += kBankStep;
  }
  P.BankAngle = F(bank);
  P.Position = Nav.Position;
  P.Heading = Nav.Heading;
}

void PlanManeuver(TPlaneNav& Nav) {
  const TVector target = Nav.TargetPoint, pos = Nav.Position, heading = Nav.Heading;
  // If the plane lies on FarPoint's side of TargetPoint, within 90 degrees, it can turn onto the
  // line directly and nothing changes.
  if (LD(AngleBetweenXZ(Toward(target, Nav.FarPoint), Toward(target, pos))) <= kRightAngle) return;
  TVector u{0.0f, 0.0f, 0.0f};
  const TVector approach = Nav.ApproachDir;
  // u points from TargetPoint out along the approach line, away from the runway.
  NormalizeTo(TVector{-approach.x, 0.0f, -approach.z}, u);
  // The side-step points lie 1.5 turn radii out from TargetPoint and 2.1 radii to either side.
  const TVector p0 = Moved(target, u, F(1.5L * Nav.TurnRadius));
  const TVector n = Square(u, true);
  const float sideways = F(2.1L * Nav.TurnRadius);
  const TVector p1 = Moved(p0, n, sideways);
  const TVector p2 = Moved(p0, n, -sideways);
  const float a1 = AngleBetweenXZ(heading, Toward(p1, pos));
  const float a2 = AngleBetweenXZ(heading, Toward(p2, pos));
  // The point whose direction to the plane is farther from the heading lies more ahead and is
  // chosen; Side names the turn that state 10 makes onto the approach.
  if (a2 <= a1) {
    Nav.SideStepPoint = p1;
    Nav.Side = 2;
  } else {
    Nav.SideStepPoint = p2;
    Nav.Side = 1;
  }
  Nav.TurnDir = SideToward(heading, Toward(pos, Nav.SideStepPoint));
  Nav.SubState = 0;
}

void StartCruise(TPlaneNav& Nav, TPlane& P, uint32_t DestinationEntry) {
  const TPlaneType t = TypeOf(P);
  Nav.DestEntry = DestinationEntry;
  Nav.TurnRate = t.TurnRate;
  // Example: a turn rate of 0.002 radians per unit gives a radius of 500.
  Nav.TurnRadius = F(1.0L / t.TurnRate);
  TVector target = P.Position;
  // Without a readable airport the target stays at the plane's own position, so state 1 starts at
  // once and the plane circles while it searches for a slot.
  if (!EntryAirportPosition(DestinationEntry, target)) {
    SYS_Warning("StartCruise: route entry " + std::to_string(DestinationEntry) +
                " names no airport; the plane circles where it is");
  }
  Nav.TargetPoint = target;
  // At two turn radii or more away the plane turns toward the airport first (98); closer, it goes
  // straight to the slot search.
  Nav.SubState = LD(VecDistanceXZ(P.Position, target)) >= 2.0L * Nav.TurnRadius ? 98 : 1;
}

void SetupApproach(TPlaneNav& Nav, TPlane& P, const TVector& RunwayStart, const TVector& RunwayEnd) {
  const TPlaneType t = TypeOf(P);
  const TVector s = RunwayStart, e = RunwayEnd;
  const LD length = 1.5L * VecDistanceXZ(s, e);
  // Example: MaxClimbAngle of 30 degrees (sine 0.5) and a runway of 1000 give 900 / 0.5 + 1500 =
  // 3300 units out from the start.
  const float out = F(kCruiseHeight / std::sin(LD(t.MaxClimbAngle)) + length);
  TVector u{0.0f, 0.0f, 0.0f};
  // u points from the end past the start, so TargetPoint and FarPoint lie on the runway line
  // before the start.
  NormalizeTo(Toward(e, s), u);
  Nav.TargetPoint = Moved(s, u, out);
  Nav.FarPoint = Moved(s, u, kFarOut);
  Nav.LandingPoint = e;
  P.LandingPoint = e;
  P.RunwayStart = s;
  // Uses the turn rate that StartCruise stored.
  Nav.TurnRadius = F(1.0L / Nav.TurnRate);
  Nav.SubState = LD(VecDistanceXZ(P.Position, s)) >= 2.0L * Nav.TurnRadius ? 98 : 1;
}

bool AirportNode(uint32_t Building, int Node, TVector& Out) {
  // The range tests come before any read of the building.
  if (Node < 1 || Node > kBuildingTypeNodes || !StoredBuilding(Building)) return false;
  TBuilding b{};
  b.A_Read(Building);
  // Building types are rows 1 to 255.
  if (b.BuildingType < 1 || b.BuildingType > 255) return false;
  TVector p = BuildingTypeNode(BuildingTypes[b.BuildingType], Node).Position;
  const TVector at = b.Position;
  // The node's offset is turned by the building's Gier, in degrees, and moved to the building's
  // position.
  RotateVectorDeg(p, TPlacement{at.x, at.y, at.z, 0.0f, b.Gier, 0.0f});
  if (!Finite(p)) return false;
  Out = p;
  return true;
}

bool FindRunway(const TAirportSlot& Slot, TVector& RunwayEnd, TVector& RunwayStart, const TVector& PlanePos) {
  TVector e, s;
  if (!AirportNode(Slot.Building, 1, e) || !AirportNode(Slot.Building, 2, s)) return false;
  // Ends in one point give no approach line.
  if (VecDistanceXZ(e, s) == 0.0f) return false;
  // If the plane lies away from s as seen from e, the ends swap, so RunwayStart is the end the
  // plane comes from and RunwayEnd is the landing point.
  if (LD(AngleBetweenXZ(Toward(e, PlanePos), Toward(e, s))) >= kRightAngle) std::swap(e, s);
  RunwayEnd = e;
  RunwayStart = s;
  return true;
}

void FindAirportSlot(uint32_t Entry, const TPlane& P, TAirportSlot& Slot) {
  // Defined stays 0 when no slot fits.
  Slot.Defined = 0;
  if (!IsRouteEntry(Entry)) return;
  const uint8_t cls = TypeOf(P).Class;
  // SlotCount is capped at the size of the slot table.
  const int count = std::min<int>(PlaneRouteEntries[Entry].SlotCount, kAirportSlots);
  for (int i = 0; i < count; ++i) {
    const TAirportSlot s = PlaneRouteEntries[Entry].Slots[i];
    // Classes is a bit set indexed by plane class, so a class of 8 or more fits no slot.
    if (s.Occupied == 0 && cls < 8 && ((s.Classes >> cls) & 1) != 0) {
      Slot = s;
      return;
    }
  }
}

void ResetPlanes() {
  // This also zeroes row 0, which TypeOf falls back to.
  std::memset(PlaneTypes, 0, sizeof(PlaneTypes));
  std::memset(PlaneRouteEntries, 0, sizeof(PlaneRouteEntries));
  std::memset(&Plane, 0, sizeof(Plane));
  PlaneActive = 0;
}
