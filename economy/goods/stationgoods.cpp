/*
 * Runs two incremental processes over the stations, each doing one phase's bounded work per call
 * and keeping its cursors in a global record. The found-goods pass visits each station not owned
 * by an object. For each one it collects the goods of industries whose stations are in range and
 * the population of the houses around. It filters that list by the station's service flags and
 * writes it into the station's goods entries. After the last station it rolls every building's
 * passenger rating sum. The rating pass decays and adjusts each goods entry's rating, and for
 * industry stations it weighs how well the industry's outputs are served in order to grow or
 * shrink the industry.
 */
#include "economy/goods/stationgoods.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "economy/goods/driver.h"
#include "economy/goods/goodsentries.h"
#include "economy/goods/handling.h"
#include "economy/goods/processframe.h"
#include "engine/base/diagnostics.h"
#include "engine/base/worldstate.h"
#include "engine/store/recordstore.h"
#include "engine/world/building.h"
#include "engine/world/records.h"

TPPFoundGoodsStation PPFoundGoodsStation{};
TPPUpdateStationRating PPUpdateStationRating{};

namespace industry_size_hooks {
namespace {
void Nothing(TIndustry&) {}
}  // namespace
// Called by ResizeIndustryBy once a resize state has held long enough; both do nothing until they
// are replaced.
void (*GrowIndustry)(TIndustry&) = Nothing;
void (*ShrinkIndustry)(TIndustry&) = Nothing;
void InstallDefaults() {
  GrowIndustry = Nothing;
  ShrinkIndustry = Nothing;
}
}  // namespace industry_size_hooks

namespace {

using LD = long double;

// The most stations one step passes over; the building walks use kBuildingsPerStep in the same
// way.
constexpr int kStationsPerStep = 10;
constexpr int kBuildingsPerStep = 20;
constexpr int kIndustryOutputRoom = 250;
constexpr int kIndustriesInRangeRoom = 16;
// The values of an industry's ResizeState.
constexpr uint8_t kResizeShrink = 0, kResizeKeep = 1, kResizeGrow = 2;
// Service flags of a station: what its buildings allow.
constexpr uint8_t kServesPassengers = 1, kServesUnloading = 2, kServesLoading = 4;

// Each caller writes its changes back itself, through A_Overwrite or A_ReWrite.
std::unique_ptr<TStation> ReadStation(uint32_t index) {
  auto s = std::make_unique<TStation>();
  s->A_Read(index);
  return s;
}

bool IsHouse(uint16_t buildingType) {
  // The range check comes before indexing BuildingTypes, so type 0 and types above 255 are never
  // houses.
  return buildingType >= 1 && buildingType <= 255 && BuildingTypeUse(BuildingTypes[buildingType]) == 0;
}

// ---- The goods list of the examined station

int FindListed(const TPPFoundGoodsStation& p, uint8_t goodType) {
  // The bound guards against a count above the array's room.
  for (int k = 0; k < std::min<int>(p.GoodsCount, kFoundGoodsRoom); ++k) {
    if (p.Goods[k] == goodType) return k;
  }
  return -1;
}

// The listed goods type's place; a type not yet listed is appended with the exchange (-1 when the
// list is full or the type is none).
int AddListed(TPPFoundGoodsStation& p, uint8_t goodType, uint8_t exchange) {
  if (goodType == 0) return -1;
  const int k = FindListed(p, goodType);
  // A type that is already listed keeps its old exchange; callers that need a different side
  // overwrite it themselves.
  if (k >= 0 || p.GoodsCount >= kFoundGoodsRoom) return k;
  p.Goods[p.GoodsCount] = goodType;
  p.Exchange[p.GoodsCount] = exchange;
  return p.GoodsCount++;
}

void RemoveListed(TPPFoundGoodsStation& p, int k) {
  // Shifts the later entries down by one, keeping their order; k must be below GoodsCount.
  for (int i = k; i + 1 < p.GoodsCount; ++i) {
    p.Goods[i] = p.Goods[i + 1];
    p.Exchange[i] = p.Exchange[i + 1];
  }
  --p.GoodsCount;
}

// ---- TPPFoundGoodsStation, phase by phase

void NextStation(TPPFoundGoodsStation& p) {
  for (int n = 0; n < kStationsPerStep; ++n) {
    p.StationCursor = FindInArrayerOA(kARTypeStation, p.StationCursor);
    if (p.StationCursor == 0) {
      p.Phase = 10;
      return;
    }
    auto s = ReadStation(p.StationCursor);
    // Stations that belong to an object are rated through their industry, so they get no goods
    // list here.
    if (s->StationObjectOf != 0) continue;
    p.GoodsCount = 0;
    p.SearchCursor = 0;
    p.Population = 0;
    p.ServedPopulation = 0.0f;
    p.Position = s->Position;
    const int psgr = PsgrGoodType == 0 ? -1 : FindStationGoods(*s, PsgrGoodType);
    if (psgr < 0) {
      // A station with no passenger entry counts as rated at 20%.
      p.RatingPercent = 20;
    } else {
      const float rating = StationGoods(*s, psgr).Rating;
      // For example, a rating of 0.456 gives 45; any rating above 1 gives 100, and a negative one
      // gives 0.
      p.RatingPercent = rating <= 1.0f ? static_cast<uint8_t>(std::max(0.0f, std::trunc(rating * 100.0f))) : 100;
    }
    p.Phase = 2;
    return;
  }
}

// The examined station takes in what the industry's recipes use and make, joins the industry's
// output list and lists the industry as in range.
void IndustryInRange(TPPFoundGoodsStation& p, uint32_t industryIndex) {
  auto industry = std::make_unique<TIndustry>();
  industry->A_Read(industryIndex);
  for (int r = 0; r < IndustryTypeRecipeCount(industry->IndustryType); ++r) {
    const TRecipe recipe = IndustryTypeRecipe(industry->IndustryType, r);
    for (int i = 0; i < RecipeInputCount(recipe); ++i) AddListed(p, recipe.Inputs[i], kExchangeAccept);
    const int k = AddListed(p, recipe.Output, kExchangeSupply);
    // The output side wins: a type listed as accepted by an earlier recipe's inputs becomes
    // supplied.
    if (k >= 0) p.Exchange[k] = kExchangeSupply;
  }
  const int outputs = std::min<int>(industry->IndustryOutputCounter, kIndustryOutputRoom);
  bool listed = false;
  // The station joins the industry's outputs only once; when the list is full, it is not added.
  for (int k = 0; k < outputs; ++k) listed = listed || industry->Output[k].Target == p.StationCursor;
  if (!listed && outputs < kIndustryOutputRoom) {
    industry->Output[outputs] = TIndustryOutput{0, p.StationCursor};
    industry->IndustryOutputCounter = static_cast<uint8_t>(outputs + 1);
    // The industry is rewritten only when the station was added.
    industry->A_ReWrite();
  }
  auto s = ReadStation(p.StationCursor);
  const int inRange = std::min<int>(s->StationIndustryInRangeCounter, kIndustriesInRangeRoom);
  bool known = false;
  for (int k = 0; k < inRange; ++k) known = known || s->IndustriesInRange[k] == industryIndex;
  if (!known && inRange < kIndustriesInRangeRoom) {
    s->IndustriesInRange[inRange] = industryIndex;
    s->StationIndustryInRangeCounter = static_cast<uint8_t>(inRange + 1);
    s->A_ReWrite();
  }
}

void StationsAround(TPPFoundGoodsStation& p) {
  for (int n = 0; n < kStationsPerStep; ++n) {
    uint32_t type = 0;
    p.SearchCursor = FindInArrayerRangeOAMultipel(kARTypeStation, p.SearchCursor, type, p.Position.x, p.Position.z,
                                                  kStationGoodsRange);
    if (p.SearchCursor == 0) {
      p.Phase = 3;
      return;
    }
    // The station being examined does not count as one of its own neighbours.
    if (p.SearchCursor == p.StationCursor) continue;
    const uint32_t link = StoredRecord<TStation>(p.SearchCursor).StationObjectOf;
    // Only stations that belong to industries bring goods.
    if (link == 0 || GetArrayerType(link) != kARTypeIndustry) continue;
    IndustryInRange(p, link);
    // The search stops after one industry, because IndustryInRange may write two records; the next
    // step resumes from SearchCursor.
    return;
  }
}

void BuildingsAround(TPPFoundGoodsStation& p) {
  TBuilding b{};
  for (int n = 0; n < kBuildingsPerStep; ++n) {
    uint32_t type = 0;
    p.SearchCursor = FindInArrayerRangeBWMultipel(kARTypeBuilding, p.SearchCursor, type, p.Position.x, p.Position.z,
                                                  kStationGoodsRange);
    if (p.SearchCursor == 0) {
      p.Phase = 4;
      return;
    }
    b.A_Read(p.SearchCursor);
    if (!IsHouse(b.BuildingType)) continue;
    p.Population += b.Inhabitants;
    // Every station around adds its rating to the house's sum for this pass, capped at 65535;
    // RollRatingSums later turns this into the last pass's sum.
    b.PsgrRatingSum = static_cast<uint16_t>(std::min<int32_t>(b.PsgrRatingSum + p.RatingPercent, 65535));
    // The station's share of the house: its rating against the ratings of all stations around in
    // the last pass (all of it when that pass rated the house at 0).
    LD share = 1.0L;
    // For example, a rating of 40 against a last sum of 100 gives a share of 0.4. A rating above
    // the last sum, as with a station newer than the last pass, takes the whole house.
    if (p.RatingPercent <= b.PsgrRatingSumLast && b.PsgrRatingSumLast > 0)
      share = static_cast<LD>(p.RatingPercent) / b.PsgrRatingSumLast;
    // A station rated 0 takes no share: against a last sum of 0 the ratio would be 0 / 0, a NaN
    // that would spoil the served population.
    if (p.RatingPercent == 0) share = 0.0L;
    // For example, 250 inhabitants at a share of 0.4 add 100 to the served population.
    p.ServedPopulation = static_cast<float>(p.ServedPopulation + static_cast<LD>(b.Inhabitants) * share);
    b.A_Overwrite();
  }
}

// Keeps what the station's buildings allow; an exchange of both may lose one side.
void FilterByService(TPPFoundGoodsStation& p, uint8_t service) {
  // k moves on only when the entry is kept, because RemoveListed shifts the next entry into place
  // k.
  for (int k = 0; k < p.GoodsCount;) {
    bool keep = false;
    // Passengers are judged by the passenger flag alone, whatever their exchange is.
    if (p.Goods[k] == PsgrGoodType) {
      keep = (service & kServesPassengers) != 0;
    } else if (p.Exchange[k] == kExchangeSupply) {
      keep = (service & kServesLoading) != 0;
    } else if (p.Exchange[k] == kExchangeAccept) {
      keep = (service & kServesUnloading) != 0;
    } else if (p.Exchange[k] == kExchangeBoth) {
      keep = (service & (kServesLoading | kServesUnloading)) != 0;
      // For example, an exchange of both at a station that only loads becomes supply; with neither
      // flag, the entry is removed.
      if ((service & kServesLoading) == 0) {
        p.Exchange[k] = kExchangeAccept;
      } else if ((service & kServesUnloading) == 0) {
        p.Exchange[k] = kExchangeSupply;
      }
    }
    if (keep) {
      ++k;
    } else {
      RemoveListed(p, k);
    }
  }
}

// A new supplied entry starts at kNewSupplyRating, while an accepted entry keeps the
// zero-initialised rating.
TStationGoods Supplied(uint8_t goodType) {
  TStationGoods e{};
  e.GoodType = goodType;
  e.Flags = kStationGoodsSupplied;
  e.Rating = kNewSupplyRating;
  return e;
}

TStationGoods Accepted(uint8_t goodType) {
  TStationGoods e{};
  e.GoodType = goodType;
  e.Flags = kStationGoodsAccepted;
  return e;
}

void WriteGoodsEntries(TPPFoundGoodsStation& p) {
  auto s = ReadStation(p.StationCursor);
  if (p.Population >= kConsumerPopulation) {
    // Goods types are taken as 1 to 52, the same bound the rating code uses for its 53-slot
    // arrays.
    for (int t = 1; t <= std::min<int>(GoodsTypeCount, 52); ++t) {
      if (GoodsTypes[t].ConsumerValue > 0.0f) AddListed(p, static_cast<uint8_t>(t), kExchangeAccept);
    }
  }
  const LD served = std::trunc(static_cast<LD>(p.ServedPopulation));
  if (served > 0 && PsgrGoodType != 0) {
    // Passengers are only supplied below the consumer population; at or above it they are also
    // accepted.
    const uint8_t exchange = p.Population < kConsumerPopulation ? kExchangeSupply : kExchangeBoth;
    const int k = AddListed(p, PsgrGoodType, exchange);
    if (k >= 0) p.Exchange[k] = exchange;
  }
  // Written whoever is served: a station serving nobody produces no passengers, and a kept figure
  // would go stale.
  s->PassengerProduction = static_cast<int32_t>(std::clamp<LD>(served, 0, INT32_MAX));
  FilterByService(p, s->ServiceFlags);

  // The entries the station has keep their place and what they hold when the exchange still fits.
  const int before = std::min<int>(s->StationGoodsCounter, kStationGoodsRoom);
  int kept = 0;
  // Entries that are kept are compacted in place: entry k goes to a slot no higher than k, so
  // entries not yet read are never overwritten.
  for (int k = 0; k < before; ++k) {
    TStationGoods e = StationGoods(*s, k);
    const int listed = FindListed(p, e.GoodType);
    // An entry whose type is no longer listed is dropped.
    if (listed < 0) continue;
    const bool accepted = (e.Flags & kStationGoodsAccepted) != 0, supplied = (e.Flags & kStationGoodsSupplied) != 0;
    switch (p.Exchange[listed]) {
      case kExchangeSupply:
        // Changing side rebuilds the entry, so a station that starts supplying gets the new-supply
        // rating again.
        if (accepted && !supplied) e = Supplied(e.GoodType);
        break;
      case kExchangeAccept:
        if (supplied && !accepted) e = Accepted(e.GoodType);
        break;
      default:
        // For both sides, a supply side that already exists keeps its rating, and acceptance is
        // added to it.
        if (!supplied) e = Supplied(e.GoodType);
        e.Flags |= kStationGoodsAccepted;
        break;
    }
    SetStationGoods(*s, kept++, e);
    // Removing the matched type leaves only new types for the next loop.
    RemoveListed(p, listed);
  }
  // New types fill the free slots; once the station's room is full, the rest are dropped.
  for (int k = 0; k < p.GoodsCount && kept < kStationGoodsRoom; ++k) {
    TStationGoods e{};
    switch (p.Exchange[k]) {
      case kExchangeSupply:
        e = Supplied(p.Goods[k]);
        break;
      case kExchangeAccept:
        e = Accepted(p.Goods[k]);
        break;
      case kExchangeBoth:
        e = Supplied(p.Goods[k]);
        e.Flags |= kStationGoodsAccepted;
        // The modulus keeps the stamp within the range of uint16_t.
        e.LastTick = static_cast<uint16_t>(GameTime % 65535);
        break;
      default:
        SYS_Warning("ERROR: Goods_FGS: Unsorportet GoodsExchangeAtStation Type foundet!");
        continue;
    }
    SetStationGoods(*s, kept++, e);
  }
  // The slots left over from a longer old list are cleared.
  for (int k = kept; k < before; ++k) SetStationGoods(*s, k, TStationGoods{});
  p.GoodsCount = 0;
  // When the count changed, the record is rewritten; when it stayed the same, it is overwritten.
  const bool sameCount = kept == s->StationGoodsCounter;
  s->StationGoodsCounter = static_cast<uint8_t>(kept);
  if (sameCount) {
    s->A_Overwrite();
  } else {
    s->A_ReWrite();
  }
  // Back to phase 1, which goes on from this station to the next one.
  p.Phase = 1;
}

// The buildings' rating sums of this pass become those of the last pass.
void RollRatingSums(TPPFoundGoodsStation& p) {
  TBuilding b{};
  for (int n = 0; n < kBuildingsPerStep; ++n) {
    // StationCursor is reused here as the cursor over buildings.
    p.StationCursor = FindInArrayerBW(kARTypeBuilding, p.StationCursor);
    if (p.StationCursor == 0) {
      // Phase 0 re-tunes the speed before the next pass starts.
      p.Phase = 0;
      return;
    }
    b.A_Read(p.StationCursor);
    b.PsgrRatingSumLast = b.PsgrRatingSum;
    b.PsgrRatingSum = 0;
    b.A_Overwrite();
  }
}

// ---- TPPUpdateStationRating

}  // namespace

void ResizeIndustryBy(TIndustry& industry, float served, const char* unsupported) {
  // For example, a served value of 0.7 means keep, and no hook is ever called for it.
  const uint8_t state = served > 0.99f ? kResizeGrow : served > 0.5f ? kResizeKeep : kResizeShrink;
  // A state must hold for more than kResizeAfter ticks before its hook runs; any change of state
  // restarts that clock.
  if (state != industry.ResizeState) {
    industry.ResizeState = state;
    industry.ResizeTick = GameTime;
  } else if (GameTicksSince(industry.ResizeTick) > kResizeAfter) {
    switch (industry.ResizeState) {
      case kResizeShrink:
        industry_size_hooks::ShrinkIndustry(industry);
        break;
      case kResizeGrow:
        industry_size_hooks::GrowIndustry(industry);
        break;
      case kResizeKeep:
        break;
      default:
        SYS_Warning(unsupported);
        break;
    }
    // After acting, the clock restarts, so the industry resizes again only after another
    // kResizeAfter ticks.
    industry.ResizeTick = GameTime;
  }
}

namespace {

void RateIndustryService(uint32_t industryIndex) {
  auto industry = std::make_unique<TIndustry>();
  industry->A_Read(industryIndex);
  // The arrays are indexed by goods type, 1 to 52; slot 0 is unused.
  bool outputs[53] = {};
  for (int r = 0; r < IndustryTypeRecipeCount(industry->IndustryType); ++r) {
    const uint8_t output = IndustryTypeRecipe(industry->IndustryType, r).Output;
    if (output >= 1 && output <= 52) outputs[output] = true;
  }
  LD sum = 0;
  auto s = std::make_unique<TStation>();
  for (int k = 0; k < std::min<int>(industry->IndustryOutputCounter, kIndustryOutputRoom); ++k) {
    const uint32_t station = industry->Output[k].Target;
    // Output targets that no longer hold a station are skipped.
    if (!ArrayerHolds(kTStationDesc, station)) continue;
    s->A_Read(station);
    for (int g = 0; g < std::min<int>(s->StationGoodsCounter, kStationGoodsRoom); ++g) {
      const TStationGoods e = StationGoods(*s, g);
      const float rating = e.Rating;
      // For example, output ratings of 0.4 and 0.7 at two stations sum to 1.1, which is capped at
      // 1, so the industry grows.
      if (e.GoodType >= 1 && e.GoodType <= 52 && outputs[e.GoodType]) sum += std::min(rating, 1.0f);
    }
  }
  ResizeIndustryBy(*industry, std::min(static_cast<float>(sum), 1.0f),
                   "ERROR: Goods_USR: FoundNewGoodsways: Unsorportet IndustryShuldResize detektet!");
  industry->A_Overwrite();
}

void RateStationGoods(TStation& s) {
  // A first rating decays by one step; after that, the decay is the elapsed ticks times
  // kRatingDecay, so 5 ticks give 5 x kRatingDecay.
  const LD decay = s.LastRatingTick == 0 ? kRatingDecay : GameTicksSince(s.LastRatingTick) * kRatingDecay;
  int64_t waiting[53] = {};
  for (int k = 0; k < std::min<int>(s.StationOutGoodsCounter, kStationListRoom); ++k) {
    const TGood g = StoredRecord<TGood>(s.GoodsOut[k]);
    // The amount now waiting per goods type is summed over the station's outgoing goods.
    if (g.GoodType >= 1 && g.GoodType <= 52) waiting[g.GoodType] += g.GoodAmount;
  }
  for (int k = 0; k < std::min<int>(s.StationGoodsCounter, kStationGoodsRoom); ++k) {
    TStationGoods e = StationGoods(s, k);
    const int64_t now = e.GoodType >= 1 && e.GoodType <= 52 ? waiting[e.GoodType] : 0;
    LD change = 0;
    // Less waiting than at the last rating means goods were taken away. A later flag replaces this
    // change rather than adding to it, so loaded wins over lost, and lost wins over taken away.
    if (static_cast<int64_t>(e.Waiting) > now) change = kRatingTakenAway;
    if ((e.Flags & kStationGoodsLost) != 0) {
      change = kRatingLost;
      e.Flags &= static_cast<uint8_t>(~kStationGoodsLost);
    }
    if ((e.Flags & kStationGoodsLoaded) != 0) {
      change = kRatingPickUp;
      e.Flags &= static_cast<uint8_t>(~kStationGoodsLoaded);
    }
    e.Rating = std::clamp(static_cast<float>(e.Rating + change - decay), kLeastRating, kMostRating);
    // The amount waiting now becomes the figure the next rating compares against.
    e.Waiting = static_cast<uint32_t>(std::clamp<int64_t>(now, 0, UINT32_MAX));
    SetStationGoods(s, k, e);
  }
  s.LastRatingTick = GameTime;
  s.A_Overwrite();
}

// True when the station was updated.
bool RateStation(uint32_t index) {
  auto s = ReadStation(index);
  // An industry station rates its industry on every visit, and stations owned by anything else are
  // skipped. A station that is not owned by an object is rated only once GameTimeReached holds for
  // its last rating tick plus kRatingInterval plus 1.
  if (s->StationObjectOf != 0) {
    if (GetArrayerType(s->StationObjectOf) != kARTypeIndustry) return false;
    RateIndustryService(s->StationObjectOf);
    return true;
  }
  if (!GameTimeReached(static_cast<int64_t>(s->LastRatingTick) + kRatingInterval + 1)) return false;
  RateStationGoods(*s);
  return true;
}

}  // namespace

void FoundGoodsStationStep(TPPFoundGoodsStation& p) {
  switch (p.Phase) {
    case 0:
      RetuneGoodsProcess(TGoodsProcess::FoundGoodsStation, p.Speed, p.PassStart);
      p.StationCursor = 0;
      p.Phase = 1;
      break;
    case 1:
      NextStation(p);
      break;
    case 2:
      StationsAround(p);
      // The building search must start from the beginning, not from the last station the station
      // search found.
      if (p.Phase == 3) p.SearchCursor = 0;
      break;
    case 3:
      BuildingsAround(p);
      break;
    case 4:
      WriteGoodsEntries(p);
      break;
    case 10:
      RollRatingSums(p);
      break;
    default:
      p.Phase = 0;
      break;
  }
}

void FGSStationDeleted(TPPFoundGoodsStation& p, uint32_t station) {
  // Phases 2 to 4 work on the station at StationCursor. When that station goes, the pass moves on
  // to the next station, and its half-built list is discarded when NextStation resets it. Phase 10
  // uses the cursor for buildings, so it is left alone.
  if (p.StationCursor == station && p.Phase >= 2 && p.Phase <= 4) p.Phase = 1;
}

void RecalcGoodsStation(uint32_t station) {
  if (GameSettings.EconomyMode == 0 || station == 0) return;
  TPPFoundGoodsStation p{};
  // The cursor starts one below the station so that the search in NextStation can reach it. The
  // local pass then runs through the stations after it and the rating-sum roll, and leaves the
  // global pass's speed untouched.
  p.StationCursor = station - 1;
  p.Phase = 1;
  while (p.Phase != 0) FoundGoodsStationStep(p);
}

void UpdateStationRatingStep(TPPUpdateStationRating& p) {
  switch (p.Phase) {
    case 0:
      RetuneGoodsProcess(TGoodsProcess::UpdateStationRating, p.Speed, p.PassStart);
      p.StationCursor = 0;
      p.Phase = 1;
      break;
    case 1:
      // Stations that are not due are passed over, up to ten per step, and the step ends after the
      // first station that is updated.
      for (int n = 0; n < kStationsPerStep; ++n) {
        p.StationCursor = FindInArrayerOA(kARTypeStation, p.StationCursor);
        if (p.StationCursor == 0) {
          p.Phase = 0;
          return;
        }
        if (RateStation(p.StationCursor)) return;
      }
      break;
    default:
      p.Phase = 0;
      break;
  }
}
