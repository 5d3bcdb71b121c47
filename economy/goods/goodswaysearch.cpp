/*
 * Searches for goods ways: routes on which an industry's output leaves that industry's own station
 * by schedule rides and transfers, ending at a station linked to a market or industry that takes
 * the good. FoundNewGoodswaysStep runs one phase of a resumable walk per call and keeps all of its
 * state in TPPFoundNewGoodsways. The path is a 1-based stack: entries 1 to PathCount - 1 are
 * settled and entry PathCount is the candidate, with a reach time and a tick count kept for each
 * entry. OfferGoodsWay refreshes a matching stored way or writes a new one, and each pass's ageing
 * thins out the ways it did not find again.
 */
#include "economy/goods/goodswaysearch.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "economy/goods/goodsentries.h"
#include "economy/goods/handling.h"
#include "economy/goods/stationgoods.h"
#include "engine/base/diagnostics.h"
#include "engine/base/maths.h"
#include "engine/base/worldstate.h"
#include "engine/store/recordstore.h"
#include "engine/store/trainpool.h"
#include "engine/world/hooks.h"
#include "network/track/schedules.h"

namespace {

using LD = long double;

// Bits of a station's service flags that the transfer tests read: the station unloads goods, or it
// loads goods.
constexpr uint8_t kUnloadsGoods = 2, kLoadsGoods = 4;
// The most stops and trains of a schedule the walk reads, whatever the schedule's counters say.
constexpr int kStopRoom = 20, kTrainRoom = 50;

bool IsGoodType(uint8_t t) { return t >= 1 && t <= 52; }

// ---- The parts of the world records the walk reads

// What the walk needs of a station; the station is read into one buffer kept for the purpose.
struct TStationHead {
  TVector Position;
  uint8_t Service;
  uint32_t Link;
};
// Reads into one static buffer shared by every call and returns a copy, so two heads (from and to)
// can be held at once.
TStationHead StationHead(uint32_t station) {
  static const std::unique_ptr<TStation> s = std::make_unique<TStation>();
  s->A_Read(station);
  return TStationHead{s->Position, s->ServiceFlags, s->StationObjectOf};
}

// Index 0, or a schedule no longer stored, gives a default schedule without reading the store.
TSchedule ReadSchedule(uint32_t schedule) {
  TSchedule s{};
  if (schedule != 0 && ArrayerHolds(kTScheduleDesc, schedule)) s.A_Read(schedule);
  return s;
}

int StopCount(const TSchedule& s) { return std::min<int>(s.ScheduleStationCounter, kStopRoom); }

// Only stops with Halt 1 count; a stop that merely passes the station does not.
bool HasHaltAt(const TSchedule& s, uint32_t station) {
  for (int k = 0; k < StopCount(s); ++k)
    if (s.Stops[k].Halt == 1 && s.Stops[k].Station == station) return true;
  return false;
}

bool TypeCarries(uint16_t vehicleType, uint8_t goodType) {
  const TVehicleCargo c = VehicleCargo(vehicleType);
  return std::find(std::begin(c.GoodsTypes), std::end(c.GoodsTypes), goodType) != std::end(c.GoodsTypes);
}

// Whether Test(vehicle position, vehicle type) holds for a vehicle of one of the schedule's trains.
template <class Test>
bool AnyVehicle(const TSchedule& s, Test test) {
  // Trains not in use and vehicles that are 0 or not stored are skipped. The test gets the
  // vehicle's position in its train, which GoodTransFromScheduleStation uses to pick the stop's
  // goods type for that position.
  for (int k = 0; k < std::min<int>(s.ScheduleTrainCounter, kTrainRoom); ++k) {
    const uint32_t train = s.Trains[k];
    if (!IsTrainUsed(train)) continue;
    const TTrain& t = TrainByIndex(train);
    for (int i = 0; i < std::min<int>(t.VehicleCount, kTrainMaxVehicles); ++i) {
      const uint32_t vehicle = t.Vehicles[i];
      if (vehicle == 0 || !ArrayerHolds(kTVehicleDesc, vehicle)) continue;
      if (test(i, StoredRecord<TVehicle>(vehicle).VehicleType)) return true;
    }
  }
  return false;
}

// An industry type makes the good when any of its recipes outputs it.
bool MakesGood(uint8_t industryType, uint8_t goodType) {
  for (int k = 0; k < IndustryTypeRecipeCount(industryType); ++k)
    if (IndustryTypeRecipe(industryType, k).Output == goodType) return true;
  return false;
}

// ---- The walk's stack

int PathCount(const TPPFoundNewGoodsways& p) { return p.Work.GoodsWayPathCounter; }
// The count is one more than the settled entries. A fresh walk has count 2: entry 1 is the
// industry's station and entry 2 the empty candidate.
void SetPathCount(TPPFoundNewGoodsways& p, int count) { p.Work.GoodsWayPathCounter = static_cast<uint8_t>(count); }
// Entries are 1-based, so n must be at least 1.
TGoodswayPathEntry Entry(const TPPFoundNewGoodsways& p, int n) { return p.Work.Path[n - 1]; }
void SetEntry(TPPFoundNewGoodsways& p, int n, const TGoodswayPathEntry& e) { p.Work.Path[n - 1] = e; }
// ReachTime and TravelTicks run alongside Path, with the same 1-based entry numbers.
float Reach(const TPPFoundNewGoodsways& p, int n) { return p.ReachTime[n - 1]; }
int32_t Ticks(const TPPFoundNewGoodsways& p, int n) { return p.TravelTicks[n - 1]; }
// The walk leaves entry n by a schedule (else by transfer, or not yet).
bool Ridden(const TGoodswayPathEntry& e) { return e.Schedule != 0; }

// Whether one of entries 1 to Last holds the station.
bool OnPath(const TPPFoundNewGoodsways& p, uint32_t station, int last) {
  // Checked before a station is taken, so a path never visits the same station twice.
  for (int n = 1; n <= last; ++n)
    if (Entry(p, n).Station == station) return true;
  return false;
}

const TGoodsType& WalkedType(const TPPFoundNewGoodsways& p) { return GoodsTypes[p.GoodType]; }
// The tick budget of a path is 80% of the type's MaxAge; for example, MaxAge 1000 allows 800
// ticks.
LD MostTicks(const TPPFoundNewGoodsways& p) { return 0.8L * WalkedType(p).MaxAge; }

// The phase that goes on with the last station: its next schedule while the walk rides from it,
// its next transfer candidate once it hands over.
uint8_t GoOnFromLast(const TPPFoundNewGoodsways& p) { return Ridden(Entry(p, PathCount(p) - 1)) ? 4 : 6; }

// Drops the last station, and each one before it that has a market or industry (the ride only
// passed through them), down to the first station.
void BacktrackThroughLinks(TPPFoundNewGoodsways& p) {
  // Always drops at least one entry. Example: count 6 with entries 4 and 3 at linked stations and
  // entry 2 not: count goes to 5, entry 4 is linked so 4, entry 3 is linked so 3, entry 2 is not,
  // so the count ends at 3 and entry 2 is the last station.
  int count = PathCount(p);
  do {
    --count;
  } while (count > 2 && StationHead(Entry(p, count - 1).Station).Link != 0);
  SetPathCount(p, count);
}

// ---- Phases

void StartPass(TPPFoundNewGoodsways& p) {
  // Retunes before anything else changes, then sets Work.Index to 0 so that ageing starts at the
  // first stored way.
  RetuneGoodsProcess(TGoodsProcess::FoundNewGoodsways, p.Speed, p.PassStart);
  p.ReachTime[0] = 0.0f;
  p.TravelTicks[0] = 0;
  p.Work.Index = 0;
  p.IndustryCursor = 0;
  p.Work.GoodsWayFrom = 0;
  p.Phase = 1;
}

void AgeGoodsways(TPPFoundNewGoodsways& p) {
  // Ages up to kGoodswaysAgedPerStep ways per call, going on after Work.Index. A way found in the
  // last pass only loses its Found flag. A way without a contract loses Active while its reference
  // count is non-zero, and is otherwise destroyed, which ends the step at once. A way with a
  // contract and no Found flag is left as it is.
  for (int k = 0; k < kGoodswaysAgedPerStep; ++k) {
    const uint32_t next = FindInArrayerRest(kARTypeGoodsway, p.Work.Index);
    // All ways are aged, so the industries are walked from the first one.
    if (next == 0) {
      p.IndustryCursor = 0;
      p.Work.GoodsWayFrom = 0;
      p.Phase = 2;
      return;
    }
    p.Work.A_Read(next);
    if ((p.Work.GoodsWayFlags & kGoodswayFound) != 0) {
      p.Work.GoodsWayFlags &= static_cast<uint8_t>(~kGoodswayFound);
      p.Work.A_Overwrite();
    } else if (p.Work.GoodsWayContract == 0) {
      if (p.Work.GoodsWayRefCount != 0) {
        p.Work.GoodsWayFlags &= static_cast<uint8_t>(~kGoodswayActive);
        p.Work.A_Overwrite();
      } else {
        p.Work.destroy();
        return;
      }
    }
  }
}

void NextIndustry(TPPFoundNewGoodsways& p) {
  // A cursor of 0 after the last industry ends the pass, and phase 0 starts the next one.
  p.IndustryCursor = FindInArrayerOA(kARTypeIndustry, p.IndustryCursor);
  p.Work.GoodsWayFrom = p.IndustryCursor;
  if (p.IndustryCursor == 0) {
    p.Phase = 0;
    return;
  }
  auto industry = std::make_unique<TIndustry>();
  industry->A_Read(p.IndustryCursor);
  // Before its ways are searched, the industry is resized by this month's requested amounts,
  // summed over its production entries (at most 8).
  LD requested = 0;
  for (int k = 0; k < std::min<int>(industry->IndustryPCOutputCounter, kIndustryProductionRoom); ++k)
    requested += IndustryProduction(*industry, k).ThisMonth;
  ResizeIndustryBy(*industry, static_cast<float>(requested),
                   "ERROR: Goods: FoundNewGoodsways: Unsorportet IndustryShuldResize detektet!");
  industry->A_Overwrite();
  p.GoodType = 0;
  p.Phase = 3;
}

void NextGoodType(TPPFoundNewGoodsways& p) {
  // The industry may have been deleted between two steps.
  if (p.IndustryCursor == 0 || !ArrayerHolds(kTIndustryDesc, p.IndustryCursor)) {
    p.Phase = 2;
    return;
  }
  auto industry = std::make_unique<TIndustry>();
  industry->A_Read(p.IndustryCursor);
  // Example: p.GoodType 3 and recipes that output types 2 and 7 give t = 7. With no type above 3
  // made, t ends at last + 1 and the industry is done.
  const int last = std::min<int>(GoodsTypeCount, 52);
  int t = p.GoodType;
  do {
    ++t;
  } while (t <= last && !MakesGood(industry->IndustryType, static_cast<uint8_t>(t)));
  const uint32_t station = industry->Station;
  // An industry without a station of its own ships nothing.
  if (t > last || station == 0 || !ArrayerHolds(kTStationDesc, station)) {
    p.GoodType = static_cast<uint8_t>(std::min(t, last));
    p.Phase = 2;
    return;
  }
  p.GoodType = static_cast<uint8_t>(t);
  // The whole work record starts clean: a way read while ageing must not lend the new ones its
  // contract or flags.
  p.Work = TGoodsway{};
  p.Work.GoodsWayFrom = p.IndustryCursor;
  p.Work.GoodsWayGoodType = p.GoodType;
  p.Work.Path[0].Station = station;
  SetPathCount(p, 2);
  // Per-entry reach, ticks and transfer circles all start at 0, so entry 1 carries no cost.
  std::fill(std::begin(p.ReachTime), std::end(p.ReachTime), 0.0f);
  std::fill(std::begin(p.TravelTicks), std::end(p.TravelTicks), 0);
  std::fill(std::begin(p.Circle), std::end(p.Circle), TTransferCircle{});
  p.Phase = 4;
}

void NextSchedule(TPPFoundNewGoodsways& p) {
  // The last entry's Schedule field is also the cursor over all stored schedules, so each call
  // looks at the one schedule after it.
  const int count = PathCount(p), last = count - 1;
  TGoodswayPathEntry l = Entry(p, last);
  l.Schedule = FindInArrayerRest(kARTypeSchedule, l.Schedule);
  // A schedule that is calculated, halts at this station and carries the good starts a ride in
  // phase 5; any other just moves the cursor, and phase 4 runs again. A path with no room left
  // goes straight to the end of the schedules.
  if (l.Schedule != 0 && count < kGoodswaySearchMostEntries) {
    const TSchedule s = ReadSchedule(l.Schedule);
    if (s.IsCalculated() && HasHaltAt(s, l.Station) && ScheduleCarriesGood(s, p.GoodType)) {
      l.StopNumber = 0;
      l.ScheduleHop = s.HopFlag;
      p.Phase = 5;
    }
    SetEntry(p, last, l);
    return;
  }
  // The schedules are done: the walk hands over from here, or goes back.
  l.Schedule = 0;
  const TGoodsType& type = WalkedType(p);
  const TStationHead here = StationHead(l.Station);
  // The time budget and tick budget left. The tick budget is the truncated 80% of MaxAge minus the
  // ticks used, e.g. MaxAge 1000 with 300 used leaves 500.
  const float timeLeft = static_cast<float>(static_cast<LD>(type.MaxTransportTime) - Reach(p, last));
  const LD ticksLeft = std::trunc(MostTicks(p)) - Ticks(p, last);
  // A transfer needs a station that unloads goods and some budget left. Beyond the first station
  // it also needs a ScheduleHop on the entry, set from a matching schedule's HopFlag, and a path
  // so far no slower than the direct transport time from the first station.
  bool transfer = (here.Service & kUnloadsGoods) != 0 && timeLeft >= 0.0f && ticksLeft > 0;
  if (transfer && count > 2)
    transfer = l.ScheduleHop != 0 &&
               GoodsTransportTime(StationHead(Entry(p, 1).Station).Position, here.Position, p.GoodType) >=
                   Reach(p, last);
  if (transfer) {
    l.ScheduleHop = 0;  // it is left by transfer
    SetEntry(p, last, l);
    SetEntry(p, count, TGoodswayPathEntry{});
    // The tick budget caps the radius. GoodsReachWithin gives a negative radius when less than 2
    // time is left, hence the clamp to 0.
    const float radius = GoodsReachWithin(p.GoodType, static_cast<float>(ticksLeft), timeLeft);
    p.Circle[count - 1] = TTransferCircle{here.Position.x, here.Position.z, std::max(radius, 0.0f)};
    p.Phase = 6;
    return;
  }
  SetEntry(p, last, l);
  if (count <= 2) {  // the first station is done with
    p.Phase = 3;
    return;
  }
  // Pops the last station, which becomes the candidate again. It keeps its station index, which
  // phase 6 uses as the place to go on from in its circle search; its stop number and hop are
  // cleared.
  SetPathCount(p, count - 1);
  TGoodswayPathEntry dropped = Entry(p, count - 1);
  dropped.StopNumber = 0;
  dropped.ScheduleHop = 0;
  SetEntry(p, count - 1, dropped);
  if (count - 1 > 2 && StationHead(Entry(p, count - 2).Station).Link != 0) {
    // The station before was only passed through on a ride: the ride goes on from where it began.
    BacktrackThroughLinks(p);
    p.Phase = 5;
    return;
  }
  p.Phase = GoOnFromLast(p);
}

// Builds the entry at the path count for halt N of the schedule ridden from the last station;
// true when it stays on the path.
bool ArriveByRide(TPPFoundNewGoodsways& p, const TSchedule& s, uint8_t n) {
  const int count = PathCount(p), last = count - 1;
  const TGoodswayPathEntry l = Entry(p, last);
  int b = 1;
  // b is the entry where the current ride began: the nearest earlier entry on another schedule, or
  // entry 1 when the whole path rides this schedule.
  for (int j = last - 1; j >= 1; --j) {
    if (Entry(p, j).Schedule != l.Schedule) {
      b = j;
      break;
    }
  }
  TGoodswayPathEntry e{};
  e.Station = s.Stops[n - 1].Station;
  const TStationHead from = StationHead(Entry(p, b).Station), to = StationHead(e.Station);
  // The cost runs from where the ride began, not from the last station, so a ride through linked
  // stations is costed as one hop.
  e.HopCost = GoodsTransportCost(from.Position, to.Position, p.GoodType);
  e.Share = s.SharePercent;
  const int64_t ticks = static_cast<int64_t>(Ticks(p, last)) + s.Stops[l.StopNumber - 1].TimeToNext;
  // Reach is the ride's cost times 1.5 and the schedule's share percent, plus the reach where the
  // ride began, plus 0.00001 per tick ridden, plus 2 when the ride began after entry 1 and 2 for
  // each change of schedule after b. Example: b = 1 with reach 0 and ticks 0, cost 10, share 50
  // and 2000 ticks give 7.5 + 0 + 0.02 = 7.52.
  LD reach = static_cast<LD>(e.HopCost) * 1.5L * e.Share / 100.0L + Reach(p, b) + (ticks - Ticks(p, b)) * 0.00001L;
  if (b != 1) reach += 2.0L;
  for (int j = b + 1; j <= last; ++j)
    if (Entry(p, j).Schedule != Entry(p, j - 1).Schedule) reach += 2.0L;
  SetEntry(p, count, e);
  // Stored ticks are clamped to the int32 range, but the budget test below uses the unclamped sum.
  p.TravelTicks[count - 1] = static_cast<int32_t>(std::clamp<int64_t>(ticks, INT32_MIN, INT32_MAX));
  p.ReachTime[count - 1] = static_cast<float>(reach);
  // The entry is written even when it fails the test; it stays as the candidate until something
  // overwrites it.
  return ticks <= MostTicks(p) && !ShortcutExists(p);
}

void RideToNextHalt(TPPFoundNewGoodsways& p) {
  const int count = PathCount(p), last = count - 1;
  TGoodswayPathEntry l = Entry(p, last);
  const TStationHead here = StationHead(l.Station);
  const TSchedule s = ReadSchedule(l.Schedule);
  const int stops = StopCount(s);
  // The next halt after a stop, or 0 when that halt is out of range or its station is already on
  // the path, which keeps rides from looping.
  const auto nextHalt = [&](uint8_t stop) -> uint8_t {
    const uint8_t n = NextHalt(s, stop);
    return n >= 1 && n <= stops && !OnPath(p, s.Stops[n - 1].Station, last) ? n : 0;
  };
  uint8_t n = 0;
  // The last station is a market or industry reached by riding, so the ride goes on from the stop
  // it arrived at if goods travel on from there.
  const bool arrived = here.Link != 0 && count > 2;
  if (arrived) {
    // Just arrived on this schedule at a market or industry: the goods ride on or the ride ends.
    if (GoodTransFromScheduleStation(s, p.GoodType, l.StopNumber)) n = nextHalt(l.StopNumber);
    if (n == 0) {
      BacktrackThroughLinks(p);
      return;
    }
  } else {
    // Scans this schedule's stops after StopNumber for a halt at this station where vehicles take
    // the good and whose next halt is new to the path. StopNumber keeps the scan position between
    // calls, and past the last stop phase 4 moves on to the next schedule.
    while (n == 0) {
      if (l.StopNumber >= stops) {
        SetEntry(p, last, l);
        p.Phase = 4;
        return;
      }
      ++l.StopNumber;
      const TScheduleStop stop = s.Stops[l.StopNumber - 1];
      if (stop.Halt == 1 && stop.Station == l.Station && GoodTransFromScheduleStation(s, p.GoodType, l.StopNumber))
        n = nextHalt(l.StopNumber);
    }
    SetEntry(p, last, l);
  }
  // At a linked station the way is offered before the ride may go on. OfferGoodsWay can abandon
  // the industry by setting phase 2, which ends this step.
  const bool stays = ArriveByRide(p, s, n);
  const uint32_t link = stays ? StationHead(Entry(p, count).Station).Link : 0;
  if (link != 0) {
    OfferGoodsWay(p, link);
    if (p.Phase != 5) return;  // the walk left the industry
  }
  // A failed arrival or a full path stays in phase 5, so the next call scans the following stops.
  // After arriving at a link, the ride's linked stations are dropped first.
  if (!stays || count >= kGoodswaySearchMostEntries) {
    if (arrived && count >= 3) BacktrackThroughLinks(p);
    return;
  }
  if (link != 0) {
    // The ride goes on along the same schedule.
    TGoodswayPathEntry e = Entry(p, count);
    e.Schedule = l.Schedule;
    e.ScheduleHop = l.ScheduleHop;
    e.StopNumber = n;
    SetEntry(p, count, e);
    SetPathCount(p, count + 1);
    SetEntry(p, count + 1, TGoodswayPathEntry{});
    return;
  }
  // A plain station is pushed, and its own schedules are tried next. Its entry has Schedule 0, so
  // NextSchedule begins with the first stored schedule.
  SetPathCount(p, count + 1);
  p.Phase = 4;
}

void TransferToNextStation(TPPFoundNewGoodsways& p) {
  const int count = PathCount(p), last = count - 1;
  // Circle[count - 1] was set by NextSchedule for this same count. The candidate's station is the
  // cursor of the circle search, so each call tries the next station in range.
  const TTransferCircle c = p.Circle[count - 1];
  uint32_t found = 0;
  TGoodswayPathEntry e{};
  e.Station = FindInArrayerRangeOAMultipel(kARTypeStation, Entry(p, count).Station, found, c.X, c.Z, c.Radius);
  SetEntry(p, count, e);
  // With no station left in range, the first station goes back to its next goods type; otherwise
  // the walk backs up through linked stations and goes on from the new last station.
  if (e.Station == 0) {
    if (count < 3) {
      p.Phase = 3;
      return;
    }
    BacktrackThroughLinks(p);
    p.Phase = GoOnFromLast(p);
    return;
  }
  // A rejected candidate returns with phase 6 unchanged, and its station is kept as the search
  // cursor.
  if (OnPath(p, e.Station, last)) return;
  const TStationHead there = StationHead(e.Station);
  if ((there.Service & (kUnloadsGoods | kLoadsGoods)) == 0) return;
  const TStationHead here = StationHead(Entry(p, last).Station);
  // A transfer farther than kFarTransfer is allowed only when both stations are linked.
  if ((here.Link == 0 || there.Link == 0) && VecDistanceXZ(here.Position, there.Position) > kFarTransfer) return;
  e.HopCost = GoodsTransportTime(there.Position, here.Position, p.GoodType);
  e.Share = 100;
  SetEntry(p, count, e);
  // Each transfer after the first station adds 2 to the reach; e.g. reach 12, hop time 5 and count
  // 3 give 19.
  const LD reach = static_cast<LD>(Reach(p, last)) + e.HopCost + (count > 2 ? 2.0L : 0.0L);
  p.ReachTime[count - 1] = static_cast<float>(reach);
  // The negated less-than also rejects a NaN reach.
  if (!(p.ReachTime[count - 1] < WalkedType(p).MaxTransportTime)) return;
  const int64_t ticks = static_cast<int64_t>(Ticks(p, last)) + GoodsDistance(there.Position, here.Position);
  p.TravelTicks[count - 1] = static_cast<int32_t>(std::clamp<int64_t>(ticks, INT32_MIN, INT32_MAX));
  if (ticks > MostTicks(p) || ShortcutExists(p)) return;
  // A linked station is offered, not pushed, so the walk never continues past a transfer to a
  // market or industry.
  if (there.Link != 0) {
    OfferGoodsWay(p, there.Link);
    return;
  }
  if (count >= kGoodswaySearchMostEntries) return;
  SetPathCount(p, count + 1);
  SetEntry(p, count + 1, TGoodswayPathEntry{});
  p.Phase = 4;
}

// ---- Storing what was found

// Entry k of a path of Count entries is a transfer point: the last but one, or one whose schedule
// flag differs from the next entry's.
bool TransferPoint(const TGoodsway& w, int k) {
  // Example: count 5 with hop flags 1, 1, 0, 0 on entries 1 to 4. Entry 2 (its flag differs from
  // entry 3's) and entry 4 (the last but one) are transfer points.
  const int count = w.GoodsWayPathCounter;
  return k == count - 1 || (k < count && w.Path[k - 1].ScheduleHop != w.Path[k].ScheduleHop);
}

// The hop cost and share a transfer point keeps are those of the hop that ends at the next entry:
// the walk sets them when it arrives there.
void CopyHop(TGoodsway& to, const TGoodsway& from, int k) {
  to.Path[k - 1].HopCost = from.Path[k].HopCost;
  to.Path[k - 1].Share = from.Path[k].Share;
}

bool Matches(const TGoodsway& w, const TGoodsway& work) {
  // Only entries 1 to count - 1 are compared, not the destination, so callers either search the
  // destination's own list or compare GoodswayTo.
  const int count = work.GoodsWayPathCounter;
  if (w.GoodsWayFrom != work.GoodsWayFrom || w.GoodsWayContract != work.GoodsWayContract ||
      w.GoodsWayPathCounter != count || w.GoodsWayGoodType != work.GoodsWayGoodType)
    return false;
  for (int k = 1; k < count && k <= kGoodswayPathRoom; ++k) {
    const TGoodswayPathEntry a = w.Path[k - 1], b = work.Path[k - 1];
    // A ride and a transfer between the same stations are different routes, so the kind of hop
    // must agree too, not only the schedule where the new entry is ridden.
    if (a.Station != b.Station || Ridden(a) != Ridden(b)) return false;
    if (Ridden(b) && (a.Schedule != b.Schedule || a.StopNumber != b.StopNumber)) return false;
  }
  return true;
}

// A way found again takes the new time and hop costs and gets Active and Found, so the next pass's
// ageing keeps it.
void Refresh(TGoodsway& w, const TGoodsway& work) {
  w.GoodsWayTime = work.GoodsWayTime;
  for (int k = 1; k < work.GoodsWayPathCounter; ++k)
    if (TransferPoint(work, k)) CopyHop(w, work, k);
  w.GoodsWayFlags |= kGoodswayActive | kGoodswayFound;
  w.A_Overwrite();
}

}  // namespace

// ---- Auxiliary routines

float GoodsReachWithin(uint8_t goodType, float distance, float time) {
  // An out-of-range type, or a zero, negative or NaN transport factor, returns distance unchanged.
  const float factor = IsGoodType(goodType) ? GoodsTypes[goodType].TransportFactor : 0.0f;
  if (!(factor > 0.0f)) return distance;
  // The reach is (time - 2) / factor, and beyond 1500 the excess grows with power 0.8333. Example:
  // factor 0.01 gives 1000 for time 12, and for time 32 gives 3000, which is squeezed to about
  // 1943. The result is the smaller of this and distance.
  LD r = (static_cast<LD>(time) - 2.0L) / factor;
  if (r > 1500.0L) r = 1500.0L + std::pow(r - 1500.0L, 0.8333333L);
  return static_cast<float>(std::min(static_cast<LD>(distance), r));
}

bool ScheduleCarriesGood(const TSchedule& s, uint8_t goodType) {
  // A Use of 2 or more rules the schedule out; otherwise one vehicle of its trains whose type
  // carries the good is enough.
  if (s.Use >= 2) return false;
  return AnyVehicle(s, [goodType](int, uint16_t type) { return TypeCarries(type, goodType); });
}

bool GoodTransFromScheduleStation(const TSchedule& s, uint8_t goodType, uint8_t stop) {
  const bool held = stop >= 1 && stop <= StopCount(s);
  // A stop outside the schedule, or one that is not a halt, is warned about, but only a stop
  // outside the schedule returns false here.
  if (!held || s.Stops[stop - 1].Halt != 1)
    SYS_Warning("ERROR: GOODS: GoodTransFromScheduleStation: This is no normal Station in this schedule!");
  if (!held || s.Use >= 2) return false;
  const TScheduleStop st = s.Stops[stop - 1];
  // A vehicle takes the good when the stop sets that good for its position in the train, or sets 0
  // and the vehicle's type carries the good.
  return AnyVehicle(s, [&](int position, uint16_t type) {
    const uint8_t wanted = st.GoodsTypes[position];
    return wanted == goodType || (wanted == 0 && TypeCarries(type, goodType));
  });
}

bool IndustryTakesGood(const TIndustry& i, uint8_t goodType) {
  for (int k = 0; k < IndustryTypeRecipeCount(i.IndustryType); ++k) {
    const TRecipe r = IndustryTypeRecipe(i.IndustryType, k);
    for (int j = 0; j < RecipeInputCount(r); ++j)
      if (r.Inputs[j] == goodType) return true;
  }
  return false;
}

bool MarketTakesGood(const TMarket& m, uint8_t goodType) {
  // Byte 0 of each 12-byte entry is its goods type, as laid out in TMarketGoods.
  for (int k = 0; k < std::min<int>(m.MarketGoodsCounter, 52); ++k)
    if (m.Goods[k][0] == goodType) return true;
  return false;
}

bool ShortcutExists(const TPPFoundNewGoodsways& p) {
  // Checks whether an earlier station on the path reaches the candidate (entry n) directly at
  // least as fast and within the tick budget, which makes the path not worth keeping.
  const int n = PathCount(p);
  const TStationHead end = StationHead(Entry(p, n).Station);
  for (int i = 1; i < n; ++i) {
    const TGoodswayPathEntry e = Entry(p, i);
    // A last station left by transfer is skipped, since that transfer is the hop being tested.
    if (i == n - 1 && !Ridden(e)) continue;
    const TStationHead at = StationHead(e.Station);
    // Only places goods can leave from count: the first station, stations left by transfer, and
    // ridden stops that are halts at stations without a link.
    bool counts = i == 1 || !Ridden(e);
    if (!counts) {
      const TSchedule s = ReadSchedule(e.Schedule);
      counts = e.StopNumber >= 1 && e.StopNumber <= StopCount(s) && s.Stops[e.StopNumber - 1].Halt == 1 &&
               at.Link == 0;
    }
    if (!counts) continue;
    LD t = GoodsTransportTime(end.Position, at.Position, p.GoodType);
    // Example: candidate reach 30, entry 2 reach 10 and direct time 15 give 15 + 2 + 10 = 27,
    // which is at most 30, so it is a shortcut if its ticks also fit.
    if (i > 1) t += 2.0L + Reach(p, i);
    if (static_cast<float>(t) <= Reach(p, n) &&
        static_cast<LD>(GoodsDistance(end.Position, at.Position)) + Ticks(p, i) <= MostTicks(p))
      return true;
  }
  return false;
}

void OfferGoodsWay(TPPFoundNewGoodsways& p, uint32_t link) {
  const int count = PathCount(p);
  TGoodsway& work = p.Work;
  work.GoodswayTo = link;
  work.GoodsWayTime = Reach(p, count);
  bool ridden = false;
  // ridden is true when any settled entry is left by a schedule; a way made only of transfers gets
  // kGoodswayByTransfer instead.
  for (int k = 1; k < count; ++k) ridden = ridden || Ridden(Entry(p, k));
  work.GoodsWayFlags = static_cast<uint8_t>(ridden ? work.GoodsWayFlags & ~kGoodswayByTransfer
                                                   : work.GoodsWayFlags | kGoodswayByTransfer);
  // A path is close when its ticks are within 60% of MaxAge; a new ridden way is created only when
  // it is close.
  const bool close = Ticks(p, count) <= 0.6L * WalkedType(p).MaxAge;
  const uint32_t kind = GetArrayerType(link);
  std::unique_ptr<TMarket> market;
  std::unique_ptr<TIndustry> industry;
  TGoodswayList list;
  if (kind == kARTypeMarket) {
    market = std::make_unique<TMarket>();
    market->A_Read(link);
    if (!MarketTakesGood(*market, p.GoodType)) return;
    list.Count = static_cast<uint8_t>(std::min<int>(market->MarketCalcGWFromCounter, kGoodswayListRoom));
    for (int k = 0; k < list.Count; ++k) list.Ways[k] = market->CalcGWFrom[k];
  } else if (kind == kARTypeIndustry) {
    industry = std::make_unique<TIndustry>();
    industry->A_Read(link);
    if (!IndustryTakesGood(*industry, p.GoodType)) return;
    list.Count = static_cast<uint8_t>(std::min<int>(industry->IndustryCalcGWFromCounter, kGoodswayListRoom));
    for (int k = 0; k < list.Count; ++k) list.Ways[k] = industry->CalcGWFrom[k];
  } else {
    SYS_Warning("Warning: Goods: PPFoundNewGoodsWays: Unsorportet Type of a Station found: " + std::to_string(link));
    return;
  }
  // A ridden way slower than direct transport from the first station to the destination is not
  // stored.
  if (ridden && Reach(p, count) > GoodsTransportTime(StationHead(Entry(p, 1).Station).Position,
                                                     StationHead(Entry(p, count).Station).Position, p.GoodType))
    return;
  // A matching way is refreshed even when no new way may be created; only a newly written way
  // leads on to the list updates.
  if (!SaveGoodsWayIfNew(list, work, !ridden || close)) return;
  if (market) {
    market->MarketCalcGWFromCounter = list.Count;
    for (int k = 0; k < list.Count; ++k) market->CalcGWFrom[k] = list.Ways[k];
    market->A_ReWrite();
  } else {
    industry->IndustryCalcGWFromCounter = list.Count;
    for (int k = 0; k < list.Count; ++k) industry->CalcGWFrom[k] = list.Ways[k];
    industry->A_ReWrite();
  }
  auto source = std::make_unique<TIndustry>();
  source->A_Read(work.GoodsWayFrom);
  // By now the new way is stored and in the destination's list. A source whose output list has no
  // room is dropped for the rest of this pass through FNGIndustryDeleted, which sets phase 2.
  if (source->IndustryOutputCounter >= kGoodswayListRoom) {
    SYS_Warning("Warning: Goods: PPFoundNewGoodsways: There are no Room to save the Goodsway in Industry: " +
                std::to_string(work.GoodsWayFrom));
    FNGIndustryDeleted(p, work.GoodsWayFrom);
    return;
  }
  // work.Index holds the new way's index, set by SaveGoodsWayIfNew.
  source->Output[source->IndustryOutputCounter] = TIndustryOutput{0, work.Index};
  ++source->IndustryOutputCounter;
  source->A_ReWrite();
}

bool SaveGoodsWayIfNew(TGoodswayList& list, TGoodsway& work, bool mayCreate) {
  TGoodsway w{};
  // Searches the destination's own list first, then every stored way with the same destination. A
  // match is refreshed and false is returned, so the same route is never written twice.
  for (int k = 0; k < std::min<int>(list.Count, kGoodswayListRoom); ++k) {
    if (list.Ways[k] == 0 || !ArrayerHolds(kTGoodswayDesc, list.Ways[k])) continue;
    w.A_Read(list.Ways[k]);
    if (!Matches(w, work)) continue;
    Refresh(w, work);
    return false;
  }
  // The full scan also finds matching ways that the destination's list does not hold.
  for (uint32_t i = FindInArrayerRest(kARTypeGoodsway, 0); i != 0; i = FindInArrayerRest(kARTypeGoodsway, i)) {
    w.A_Read(i);
    if (w.GoodswayTo != work.GoodswayTo || !Matches(w, work)) continue;
    Refresh(w, work);
    return false;
  }
  if (!mayCreate) return false;
  const int count = std::min<int>(work.GoodsWayPathCounter, kGoodswayPathRoom);
  w = TGoodsway{};
  w.GoodsWayFrom = work.GoodsWayFrom;
  w.GoodswayTo = work.GoodswayTo;
  w.GoodsWayTime = work.GoodsWayTime;
  w.GoodsWayPathCounter = static_cast<uint8_t>(count);
  w.GoodsWayGoodType = work.GoodsWayGoodType;
  w.GoodsWayFlags = work.GoodsWayFlags | kGoodswayActive | kGoodswayFound;
  // A way made only of transfers starts with a free amount of 1e20.
  if ((w.GoodsWayFlags & kGoodswayByTransfer) != 0) w.GoodsWayFreeAmount = 1e20f;
  for (int k = 1; k <= count; ++k) {
    const TGoodswayPathEntry e = work.Path[k - 1];
    TGoodswayPathEntry n{};
    n.Station = e.Station;
    n.ScheduleHop = e.ScheduleHop;
    // Schedule and stop number are kept only for ridden entries; transfer entries store just the
    // station and hop flag.
    if (Ridden(e)) {
      n.Schedule = e.Schedule;
      n.StopNumber = e.StopNumber;
    }
    w.Path[k - 1] = n;
  }
  for (int k = 1; k < count; ++k)
    if (TransferPoint(work, k)) CopyHop(w, work, k);
  w.A_Write();
  work.Index = w.Index;
  // A full list keeps its size, and the new way replaces its last slot, with a warning.
  if (list.Count < kGoodswayListRoom) {
    list.Ways[list.Count++] = w.Index;
  } else {
    list.Count = kGoodswayListRoom;
    SYS_Warning("Warning: Goods: SaveGoodsWayIfNew: CalcGWFrom is full! I/M: " + std::to_string(work.GoodswayTo));
    list.Ways[kGoodswayListRoom - 1] = w.Index;
  }
  return true;
}

// ---- The step and the delete notices

void FoundNewGoodswaysStep(TPPFoundNewGoodsways& p) {
  // Runs one phase per call: 0 starts a pass, 1 ages stored ways, 2 moves to the next industry, 3
  // to the next goods type, 4 to the next schedule, 5 rides to the next halt and 6 tries the next
  // transfer station.
  switch (p.Phase) {
    case 0:
      StartPass(p);
      break;
    case 1:
      AgeGoodsways(p);
      break;
    case 2:
      NextIndustry(p);
      break;
    case 3:
      NextGoodType(p);
      break;
    case 4:
      NextSchedule(p);
      break;
    case 5:
      RideToNextHalt(p);
      break;
    case 6:
      TransferToNextStation(p);
      break;
    default:  // no phase of the search: a new pass
      p.Phase = 0;
      break;
  }
}

void FNGIndustryDeleted(TPPFoundNewGoodsways& p, uint32_t industry) {
  // Only a walk from the deleted industry is stopped, and phase 2 moves the cursor on past it.
  if (p.Phase >= 3 && p.Phase <= 6 && p.IndustryCursor == industry) p.Phase = 2;
}

namespace {

// A walk whose path (entries 1 to count - 1) names the schedule or station starts its goods type
// again.
template <class Names>
void RestartTypeIf(TPPFoundNewGoodsways& p, Names names) {
  // Only phases 4 to 6 hold a path; the candidate, entry PathCount, is not checked.
  if (p.Phase < 4 || p.Phase > 6) return;
  const int last = std::min<int>(PathCount(p) - 1, kGoodswayPathRoom);
  for (int n = 1; n <= last; ++n) {
    if (!names(Entry(p, n))) continue;
    p.Phase = 3;
    // Lowering GoodType by one lets NextGoodType's increment retry the same type with a fresh
    // path; e.g. 5 becomes 4, and the walk for type 5 starts again.
    if (p.GoodType > 0) --p.GoodType;
    return;
  }
}

}  // namespace

void FNGScheduleDeleted(TPPFoundNewGoodsways& p, uint32_t schedule) {
  RestartTypeIf(p, [schedule](const TGoodswayPathEntry& e) { return e.Schedule == schedule; });
}

void FNGStationDeleted(TPPFoundNewGoodsways& p, uint32_t station) {
  RestartTypeIf(p, [station](const TGoodswayPathEntry& e) { return e.Station == station; });
}
