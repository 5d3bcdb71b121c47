/*
 * Moves goods between and out of stations without vehicles, one small step per call of IVMoveStep,
 * with its place kept in TPPIVMove (Phase and StationCursor). Phase 0 retunes the process and
 * restarts the station search from 0; phases 1 and 2 then take turns per station until the search
 * returns 0. In the goods-way economy, phase 1 delivers a station's ready in-goods to the linked
 * industry or market. At a station without link it puts them into the out-goods list for their
 * next stretch instead, and phase 2 sends waiting out-goods on by SenGoodPerIV or drops them. In
 * the simple economy, phase 1 only finds the next station without link, and phase 2 ages out its
 * out-goods and turns accumulated amounts into new batches.
 */
#include "economy/goods/ivmove.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "economy/goods/driver.h"
#include "economy/goods/goodsentries.h"
#include "economy/goods/goodstypes.h"
#include "economy/goods/handling.h"
#include "economy/goods/processframe.h"
#include "economy/goods/records.h"
#include "engine/base/diagnostics.h"
#include "engine/base/maths.h"
#include "engine/base/worldstate.h"
#include "engine/store/recordstore.h"
#include "engine/world/records.h"

// State for IVMoveStep: Phase and StationCursor say where the next step goes on.
TPPIVMove PPIVMove{};

namespace {

using LD = long double;

// A goods way whose successors run on longer than this runs in a circle.
constexpr int kMostSuccessors = 1000;
// Stations that NextStationWithoutLink may pass over in one step. When all ten have a link, the
// phase stays 1 and the next step searches on from the cursor.
constexpr int kStationsPerStep = 10;

// Reads the station record at the index into a new heap object owned by the caller.
std::unique_ptr<TStation> ReadStation(uint32_t index) {
  auto s = std::make_unique<TStation>();
  s->A_Read(index);
  return s;
}

// A number outside 1..52 gives 0, so such a batch is never younger than its maximum age.
int32_t MaxAge(uint8_t goodType) { return goodType >= 1 && goodType <= 52 ? GoodsTypes[goodType].MaxAge : 0; }

// GameTime > Tick, also when Tick lies beyond the restart of the tick counter.
bool After(uint32_t tick) { return GameTimeReached(static_cast<int64_t>(tick) + 1); }

// Strictly younger: a batch exactly MaxAge ticks old fails here, while GoodsOnTheirWay still lets
// a batch of that age wait (<=).
bool YoungerThanMaxAge(const TGood& g) {
  return static_cast<int64_t>(GameTicksSince(g.GoodStartTime)) < MaxAge(g.GoodType);
}

// Sets the flag on the station's entry for the goods type in memory only; the caller stores the
// station. A station without an entry for the type is left as it is.
void SetStationGoodsFlag(TStation& s, uint8_t goodType, uint8_t flag) {
  const int k = FindStationGoods(s, goodType);
  if (k < 0) return;
  TStationGoods e = StationGoods(s, k);
  e.Flags |= flag;
  SetStationGoods(s, k, e);
}

// ---- Phase 1: the in-goods of a station

// A delivered goods batch counts on the goods way at the end of its way's successor chain, unless
// it is older than its type's maximum age; a probe batch only ends the probe.
void CountDelivery(const TGood& g) {
  if (g.Goodsway == 0 || GoodsInfoKind(g.GoodType) != kGoodsKindGoods) return;
  TGoodsway w = StoredRecord<TGoodsway>(g.Goodsway);
  // Follows the successor chain to its last goods way, where the delivery counts. After 1000 hops
  // it warns and counts on the way reached so far.
  for (int hops = 0; w.GoodsWaySuccessor != 0; ++hops) {
    if (hops == kMostSuccessors) {
      SYS_Warning("WARNING: Goods: IVMove: the successors of goods way " + std::to_string(g.Goodsway) +
                  " run in a circle");
      break;
    }
    w = StoredRecord<TGoodsway>(w.GoodsWaySuccessor);
  }
  // The age check comes after the walk, so an overaged batch reads the chain but changes no
  // record.
  if (!YoungerThanMaxAge(g)) return;
  // A probe batch ends the probe: the flag goes and LastDelivery becomes -1. That value is
  // nonzero, so MarkProbe will not mark the way again.
  if ((w.GoodsWayFlags & kGoodswayProbe) != 0) {
    w.GoodsWayFlags &= static_cast<uint8_t>(~kGoodswayProbe);
    w.GoodsWayLastDelivery = -1;
  } else {
    // The sum is held to the int32 range instead of wrapping. LastDelivery holds the game time
    // truncated to 32 bits, which EvaluateGoodsway reads back as a tick.
    w.GoodsWayDelivered = static_cast<int32_t>(std::clamp<int64_t>(
        static_cast<int64_t>(w.GoodsWayDelivered) + g.GoodAmount, std::numeric_limits<int32_t>::min(),
        std::numeric_limits<int32_t>::max()));
    w.GoodsWayLastDelivery = static_cast<int32_t>(GameTime);
  }
  w.A_Overwrite();
}

// The batch goes into the industry's input stock (in memory).
void AddToInputs(TIndustry& industry, const TGood& g) {
  // A full input list loses the batch's amount, since the caller destroys the batch either way.
  const int k = FindOrAddIndustryInput(industry, g.GoodType);
  if (k < 0) {
    SYS_Warning("WARNING: Goods: IVMove: the input list of industry " + std::to_string(industry.Index) + " is full");
    return;
  }
  TIndustryInput input = IndustryInput(industry, k);
  // Summed in long double, then rounded to the float stock.
  input.Amount = static_cast<float>(static_cast<LD>(input.Amount) + g.GoodAmount);
  SetIndustryInput(industry, k, input);
}

// Entries of exactly 0.0 leave the input list.
void DropEmptyInputs(TIndustry& industry) {
  // Compacts the used entries in their order, clears the freed places and lowers the counter;
  // negative amounts stay.
  const int used = std::min<int>(industry.IndustryInputCounter, kIndustryInputRoom);
  int kept = 0;
  for (int k = 0; k < used; ++k) {
    const TIndustryInput e = IndustryInput(industry, k);
    if (e.Amount == 0.0f) continue;
    SetIndustryInput(industry, kept++, e);
  }
  for (int k = kept; k < used; ++k) SetIndustryInput(industry, k, TIndustryInput{});
  industry.IndustryInputCounter = static_cast<uint8_t>(kept);
}

// Phase 1 of the goods-way economy. It advances to the next station (none left: back to phase 0
// for a new pass) and works its whole in-goods list in this step. A link to anything but a market
// or industry is fatal. Batches not yet ready keep their order at the front of the list, and the
// rest leave it. After a station the step goes to phase 2 for the same station.
void InGoods(TPPIVMove& p) {
  p.StationCursor = FindInArrayerOA(kARTypeStation, p.StationCursor);
  if (p.StationCursor == 0) {
    p.Phase = 0;
    return;
  }
  auto s = ReadStation(p.StationCursor);
  const uint32_t link = s->StationObjectOf;
  const uint32_t linkType = link == 0 ? 0 : GetArrayerType(link);
  if (link != 0 && linkType != kARTypeMarket && linkType != kARTypeIndustry)
    SYS_BREAKPROGRAM("ERROR: Goods: IVMove: Unsuported StationType!");
  std::unique_ptr<TIndustry> industry;
  // The input count before, to tell whether DropEmptyInputs changed the list length: A_ReWrite
  // when it did, A_Overwrite when not.
  int inputsBefore = 0;
  if (linkType == kARTypeIndustry) {
    industry = std::make_unique<TIndustry>();
    industry->A_Read(link);
    inputsBefore = industry->IndustryInputCounter;
  }
  const int count = std::min<int>(s->StationInGoodsCounter, kStationListRoom);
  int kept = 0;
  for (int k = 0; k < count; ++k) {
    const uint32_t index = s->GoodsIn[k];
    TGood g = StoredRecord<TGood>(index);
    if (!After(g.GoodReady)) {
      s->GoodsIn[kept++] = index;
      continue;
    }
    // At a station without link the batch is handed to the out-goods list. Its path entry moves on
    // by one and GoodReady restarts, so the out-goods wait (kTransferWait) counts from now. A full
    // out-goods list loses its last batch, whose goods way is marked lost.
    if (link == 0) {
      AppendToStation(*s, StationList::Out, index,
                      "WARNING: Goods: PPIVMove: StationOutGoodsCounter was full!! Station: " + std::to_string(s->Index),
                      true);
      ++g.GoodsWayEntry;
      g.GoodReady = GameTime;
      g.A_Overwrite();
      continue;
    }
    // At a market or industry the batch ends here. It is counted on its goods way, added to an
    // industry's input stock (a market takes nothing in), and destroyed.
    CountDelivery(g);
    if (industry) AddToInputs(*industry, g);
    g.Destroy();
  }
  // Records are stored only when a batch left the list. That is also the only case in which inputs
  // were added, so the industry is stored only then.
  if (kept < count) {
    std::fill(s->GoodsIn + kept, s->GoodsIn + count, 0u);
    s->StationInGoodsCounter = static_cast<uint16_t>(kept);
    s->A_ReWrite();
    if (industry) {
      DropEmptyInputs(*industry);
      if (industry->IndustryInputCounter != inputsBefore) {
        industry->A_ReWrite();
      } else {
        industry->A_Overwrite();
      }
    }
  }
  p.Phase = 2;
}

// Simple economy: the next station without link, whose out-goods the next step works.
void NextStationWithoutLink(TPPIVMove& p) {
  for (int n = 0; n < kStationsPerStep; ++n) {
    p.StationCursor = FindInArrayerOA(kARTypeStation, p.StationCursor);
    if (p.StationCursor == 0) {
      p.Phase = 0;
      return;
    }
    // A station with a link gets no phase 2 in the simple economy.
    if (StoredRecord<TStation>(p.StationCursor).StationObjectOf == 0) {
      p.Phase = 2;
      return;
    }
  }
}

// ---- Phase 2: the out-goods of a station

struct TSend {
  // A copy of the batch as changed while sorting, sent to Station once the station's list is
  // stored.
  TGood Good;
  uint32_t Station;
};

// What becomes of an out-goods batch: Waits keeps it in the list, while Destroyed and Sent take it
// out.
enum class Fate { Waits, Destroyed, Sent };

// A batch whose place lies outside its way is lost.
Fate Lost(const TGood& g) {
  // Only goods in the goods-way economy mark their way; passengers and the simple economy just
  // destroy the batch.
  if (GameSettings.EconomyMode == 0 && g.Goodsway != 0 && GoodsInfoKind(g.GoodType) == kGoodsKindGoods) {
    TGoodsway w = StoredRecord<TGoodsway>(g.Goodsway);
    w.GoodsWayFlags |= kGoodswayLost;
    w.A_Overwrite();
  }
  g.Destroy();
  return Fate::Destroyed;
}

Fate GoodsOnTheirWay(TGood& g, std::vector<TSend>& sends) {
  TGoodsway w = StoredRecord<TGoodsway>(g.Goodsway);
  const int pathCount = std::min<int>(w.GoodsWayPathCounter, kGoodswayPathRoom);
  // GoodsWayEntry is the 1-based path entry the batch stands at; an entry outside the path loses
  // the batch.
  if (g.GoodsWayEntry < 1 || g.GoodsWayEntry > pathCount) return Lost(g);
  const TGoodswayPathEntry hop = w.Path[g.GoodsWayEntry - 1];
  // A hop with a schedule waits for a vehicle of it, for as long as the batch is at most MaxAge
  // ticks old. Older, a contract way is fatal and a probe batch is dropped. Any other batch is
  // marked lost on its way and sent straight to the path's last station, with its entry set to the
  // last.
  if (hop.Schedule != 0) {
    if (static_cast<int64_t>(GameTicksSince(g.GoodStartTime)) <= MaxAge(g.GoodType)) return Fate::Waits;
    if (w.GoodsWayContract != 0)
      SYS_BREAKPROGRAM("ERROR : Goods : PPIVMove : Missing Programmcode: What to do when Good with Contract is to old");
    if ((w.GoodsWayFlags & kGoodswayProbe) != 0) {
      g.Destroy();
      return Fate::Destroyed;
    }
    g.GoodsWayEntry = static_cast<uint8_t>(pathCount);
    w.GoodsWayFlags |= kGoodswayLost;
    w.A_Overwrite();
    sends.push_back({g, w.Path[pathCount - 1].Station});
    return Fate::Sent;
  }
  // A transfer hop sends the batch kTransferWait ticks after GoodReady to the next entry's
  // station; Path is 0-based, so Path[entry] is the next one. The entry itself advances when
  // InGoods passes the batch on there. At the last entry there is no next station, so the batch is
  // lost.
  if (!After(g.GoodReady + kTransferWait)) return Fate::Waits;
  if (g.GoodsWayEntry >= pathCount) return Lost(g);
  sends.push_back({g, w.Path[g.GoodsWayEntry].Station});
  return Fate::Sent;
}

Fate PassengersOnTheirWay(TGood& g, std::vector<TSend>& sends) {
  const TPsgrWay w = StoredRecord<TPsgrWay>(g.Goodsway);
  const int stretches = std::min<int>(w.PsgrStretchCounter, kPsgrWayStretchRoom);
  if (g.GoodsWayEntry < 1 || g.GoodsWayEntry > stretches) return Lost(g);
  const TPsgrStretch stretch = w.Stretches[g.GoodsWayEntry - 1];
  // A stretch with a schedule waits for a vehicle; kPassengerWait ticks after being ready the
  // passengers are gone, without marking their way. A stretch without schedule sends them on at
  // once.
  if (stretch.Schedule != 0) {
    if (!After(g.GoodReady + kPassengerWait)) return Fate::Waits;
    g.Destroy();
    return Fate::Destroyed;
  }
  sends.push_back({g, stretch.Station});
  return Fate::Sent;
}

// Phase 2 of the goods-way economy. It sorts the station's out-goods, keeps the waiting batches in
// order at the front, then returns to phase 1 for the next station. A batch without way is
// destroyed, and a kind other than goods and passengers is fatal.
void OutGoodsAlongWays(TPPIVMove& p) {
  auto s = ReadStation(p.StationCursor);
  std::vector<TSend> sends;
  const int count = std::min<int>(s->StationOutGoodsCounter, kStationListRoom);
  int kept = 0;
  for (int k = 0; k < count; ++k) {
    const uint32_t index = s->GoodsOut[k];
    TGood g = StoredRecord<TGood>(index);
    Fate fate = Fate::Destroyed;
    if (g.Goodsway == 0) {
      g.Destroy();
    } else {
      switch (GoodsInfoKind(g.GoodType)) {
        case kGoodsKindGoods:
          fate = GoodsOnTheirWay(g, sends);
          break;
        case kGoodsKindPassengers:
          fate = PassengersOnTheirWay(g, sends);
          break;
        default:
          SYS_BREAKPROGRAM("ERROR: good: UnLoadGoods: Unsorportet GoodsInfoKind detected.");
      }
    }
    if (fate == Fate::Waits) s->GoodsOut[kept++] = index;
  }
  // The station is stored only when a batch left its list.
  if (kept < count) {
    std::fill(s->GoodsOut + kept, s->GoodsOut + count, 0u);
    s->StationOutGoodsCounter = static_cast<uint16_t>(kept);
    s->A_ReWrite();
  }
  // Sent after the station is stored, so that a batch sent to this very station stays in its list.
  for (TSend& send : sends) SenGoodPerIV(send.Good, s->Position, send.Station);
  p.Phase = 1;
}

// Phase 2 of the simple economy for a station without link. It ages out waiting batches, accrues
// passengers and turns whole accumulated units into new out-goods batches, storing the station
// once if any of it changed.
void OutGoodsSimple(TPPIVMove& p) {
  auto s = ReadStation(p.StationCursor);
  bool changed = false;
  // Batches that waited longer than half their maximum age go.
  const int count = std::min<int>(s->StationOutGoodsCounter, kStationListRoom);
  int kept = 0;
  for (int k = 0; k < count; ++k) {
    const uint32_t index = s->GoodsOut[k];
    const TGood g = StoredRecord<TGood>(index);
    // Keep is half the maximum age, rounded, and the batch goes once it is older than that.
    // Example: MaxAge 1000 gives 500, so a batch started at tick 2000 goes once GameTime reaches
    // 2501. Its type is then flagged lost at the station.
    const int64_t keep = RoundToInt(static_cast<LD>(MaxAge(g.GoodType)) * 0.5L);
    if (GameTimeReached(static_cast<int64_t>(g.GoodStartTime) + keep + 1)) {
      g.Destroy();
      SetStationGoodsFlag(*s, g.GoodType, kStationGoodsLost);
      changed = true;
    } else {
      s->GoodsOut[kept++] = index;
    }
  }
  // The tail is cleared and the counter set even when nothing went; that alone does not store the
  // station.
  std::fill(s->GoodsOut + kept, s->GoodsOut + count, 0u);
  s->StationOutGoodsCounter = static_cast<uint16_t>(kept);
  // Passengers accrue from the population around, by the station's passenger rating.
  const int psgr = PsgrGoodType == 0 ? -1 : FindStationGoods(*s, PsgrGoodType);
  if (psgr >= 0 && (StationGoods(*s, psgr).Flags & kStationGoodsSupplied) != 0) {
    TStationGoods e = StationGoods(*s, psgr);
    const float stored = e.Rating;
    // A rating above 1 counts as 1.
    const LD rating = std::min(stored, 1.0f);
    const uint16_t now = static_cast<uint16_t>(GameTime % 65535);
    // Ticks are kept modulo 65535 in 16 bits, so a negative difference is a wrap. Example:
    // LastTick 65500 and now 30 give dt = 30 - 65500 + 65535 = 65.
    int32_t dt = static_cast<int32_t>(now) - e.LastTick;
    // dt = 0 is no time: adding the cycle there, as for a negative dt, would credit a whole one.
    if (dt < 0) dt += 65535;
    e.Accumulated = static_cast<float>(e.Accumulated + static_cast<LD>(s->PassengerProduction) * rating *
                                                           kPassengerAccrual * dt);
    e.LastTick = now;
    SetStationGoods(*s, psgr, e);
    changed = true;
  }
  // Whole units become new batches.
  for (int k = 0; k < std::min<int>(s->StationGoodsCounter, kStationGoodsRoom); ++k) {
    TStationGoods e = StationGoods(*s, k);
    // The negated test also skips NaN. Example: 3.7 accumulated gives a batch of 3 and leaves 0.7;
    // the amount is capped at INT32_MAX.
    if (!(e.Accumulated >= 1.0f)) continue;
    TGood g{};
    g.GoodType = e.GoodType;
    g.GoodAmount = static_cast<int32_t>(std::min<LD>(std::trunc(static_cast<LD>(e.Accumulated)), INT32_MAX));
    // In the simple economy Goodsway names the origin station.
    g.Goodsway = s->Index;
    g.GoodStartTime = GameTime;
    // A_Write creates the record and gives the batch the Index that the list then holds.
    g.A_Write();
    e.Accumulated = static_cast<float>(static_cast<LD>(e.Accumulated) - g.GoodAmount);
    SetStationGoods(*s, k, e);
    const uint8_t lost = AppendToStation(*s, StationList::Out, g.Index,
                                         "WARNING : Goods_IVMove : PPIVMove : StationOutGoodsCounter was full!", false);
    // Appending to a full list evicts the last batch, and its goods type is flagged lost.
    if (lost != 0) SetStationGoodsFlag(*s, lost, kStationGoodsLost);
    changed = true;
  }
  if (changed) s->A_ReWrite();
  p.Phase = 1;
}

}  // namespace

// One step per call. Phase 0 retunes the process and restarts the station search from 0, and
// phases 1 and 2 then take turns per station. The economy mode is read on each step. Any other
// phase restarts at 0.
void IVMoveStep(TPPIVMove& p) {
  const bool simple = GameSettings.EconomyMode != 0;
  switch (p.Phase) {
    case 0:
      RetuneGoodsProcess(TGoodsProcess::IVMove, p.Speed, p.PassStart);
      p.StationCursor = 0;
      p.Phase = 1;
      break;
    case 1:
      if (simple) {
        NextStationWithoutLink(p);
      } else {
        InGoods(p);
      }
      break;
    case 2:
      if (simple) {
        OutGoodsSimple(p);
      } else {
        OutGoodsAlongWays(p);
      }
      break;
    default:
      p.Phase = 0;
      break;
  }
}

// Keeps phase 2 from working a deleted station: phase 1 searches on from the cursor instead.
void IVMoveStationDeleted(TPPIVMove& p, uint32_t station) {
  if (p.Phase == 2 && p.StationCursor == station) p.Phase = 1;
}
