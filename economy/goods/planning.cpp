/*
 * Plans which industries should produce how much for which market, as a state machine that
 * RecalcProductionWaysStep advances one phase step per call, with all state in
 * TPPRecalcProductionWays. A pass first turns the requests collected by the last pass into each
 * industry's production shares (phase 1), then re-evaluates each goods way's delivery rates and
 * free amount (phase 2). Then, per goods type with a consumer value, it refreshes the markets'
 * demand entries (11) and searches depth-first for supply chains (12 to 15). A chain runs from a
 * goods way into a market back through industry recipes to their inputs, and the ten cheapest are
 * kept. These are planned cheapest first (20 to 22): each is sized by free production and free way
 * amounts, offered to the market, and committed as industry requests and planned way amounts. The
 * RPW...Deleted hooks keep the kept chains and the running search consistent when a record goes.
 */
#include "economy/goods/planning.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "economy/goods/goodsentries.h"
#include "economy/goods/handling.h"
#include "economy/goods/processframe.h"
#include "economy/goods/records.h"
#include "engine/base/diagnostics.h"
#include "engine/base/maths.h"
#include "engine/base/worldstate.h"
#include "engine/store/recordstore.h"
#include "engine/store/trainpool.h"
#include "engine/world/hooks.h"
#include "engine/world/records.h"

namespace {

using TChain = TPPRecalcProductionWays::TChain;
using TChainStep = TPPRecalcProductionWays::TChainStep;

constexpr uint8_t kPhaseStart = 0, kPhaseIndustries = 1, kPhaseGoodsways = 2, kPhaseNextType = 10,
                  kPhaseMarkets = 11, kPhaseSearch = 12, kPhaseNextMarket = 13, kPhaseTopWay = 14,
                  kPhaseExpand = 15, kPhaseChoose = 20, kPhaseBuy = 21, kPhaseCommit = 22;
// Bit of a schedule stop's per-vehicle flags; CalcFreeGoodswayAmount counts only vehicles with it
// set.
constexpr uint8_t kLeftWithoutLoad = 2;
constexpr int kScheduleTrainRoom = 50, kScheduleStopRoom = 20, kTrainVehicleRoom = 12;
// At most this many entries of a CalcGWFrom list are searched.
constexpr int kCalcGWFromRoom = 250;
// Round trip used when a schedule's stop times sum to 0 or less, which keeps the division finite.
constexpr float kRoundTripWithoutTimes = 100000.0f;

bool IsGoodsType(uint8_t t) { return t >= 1 && t <= 52; }

// A number outside 1..52 reads an all-zero type, so its limits, ages and weights count as 0.
const TGoodsType& GoodsTypeOf(uint8_t t) {
  static const TGoodsType none{};
  return IsGoodsType(t) ? GoodsTypes[t] : none;
}

std::unique_ptr<TIndustry> ReadIndustry(uint32_t index) {
  auto i = std::make_unique<TIndustry>();
  i->A_Read(index);
  return i;
}

std::unique_ptr<TMarket> ReadMarket(uint32_t index) {
  auto m = std::make_unique<TMarket>();
  m->A_Read(index);
  return m;
}

// Index 0 never holds a record.
bool HoldsIndustry(uint32_t index) { return index != 0 && ArrayerHolds(kTIndustryDesc, index); }
bool HoldsGoodsway(uint32_t index) { return index != 0 && ArrayerHolds(kTGoodswayDesc, index); }
bool HoldsMarket(uint32_t index) { return index != 0 && ArrayerHolds(kTMarketDesc, index); }

int ProductionCount(const TIndustry& i) { return std::min<int>(i.IndustryPCOutputCounter, kIndustryProductionRoom); }

// Sum of the requests over the production entries, in shares of full production. Commit adds
// amount x share / units per tick, so 1 means fully booked.
float CollectedRequests(const TIndustry& i) {
  float sum = 0.0f;
  for (int k = 0; k < ProductionCount(i); ++k) sum += IndustryProduction(i, k).Requests;
  return sum;
}

// The units of the goods type per tick at the industry's full size (0 when it cannot produce).
float FullProduction(const TIndustry& i) {
  const int32_t interval = IndustryTypeInterval(i.IndustryType);
  if (i.Size <= 0 || interval <= 0) return 0.0f;
  // Example: Size 200 and interval 50 give 4 units per tick.
  return static_cast<float>(i.Size) / static_cast<float>(interval);
}

// ---- Phase 1: the requests collected by the last pass become the industries' requested amounts

void NormaliseIndustry(TPPRecalcProductionWays& p) {
  // Phase 1, one industry per step. The requests of the last pass become ThisMonth shares and are
  // reset for this pass. With the industries done the cursor is 0 and phase 2 starts.
  p.Cursor = FindInArrayerOA(kARTypeIndustry, p.Cursor);
  if (p.Cursor == 0) {
    p.Phase = kPhaseGoodsways;
    return;
  }
  auto i = ReadIndustry(p.Cursor);
  float s = CollectedRequests(*i);
  // Requests summing to less than 1 stay as they are, while a larger sum is scaled to 1. Example:
  // 0.9 and 0.6 sum to 1.5 and become 0.6 and 0.4.
  if (s < 1.0f) s = 1.0f;
  for (int k = 0; k < ProductionCount(*i); ++k) {
    TIndustryProduction e = IndustryProduction(*i, k);
    e.ThisMonth = e.Requests / s;
    e.Requests = 0.0f;
    SetIndustryProduction(*i, k, e);
  }
  const float perTick = FullProduction(*i);
  if (perTick > 0.0f) {
    for (int k = 0; k < std::min<int>(i->IndustryInputCounter, kIndustryInputRoom); ++k) {
      TIndustryInput e = IndustryInput(*i, k);
      // An input stock is capped at what full production consumes over the input's maximum age.
      // Example: 4 units per tick and MaxAge 500 cap it at 2000.
      const float most = perTick * static_cast<float>(GoodsTypeOf(e.GoodType).MaxAge);
      if (e.Amount > most) {
        e.Amount = most;
        SetIndustryInput(*i, k, e);
      }
    }
  }
  i->A_Overwrite();
}

// ---- Phase 2: the goods ways' deliveries and free amounts

bool RiddenHops(const TGoodsway& w) {
  // True when any path entry but the last has a schedule hop; the last entry is not read as a hop.
  for (int e = 0; e + 1 < std::min<int>(w.GoodsWayPathCounter, kGoodswayPathRoom); ++e)
    if (w.Path[e].ScheduleHop != 0) return true;
  return false;
}

// Phase 2, one goods way per step, until the search returns 0 and goods type planning starts from
// type 0.
void EvaluateGoodsway(TPPRecalcProductionWays& p) {
  p.Cursor = FindInArrayerRest(kARTypeGoodsway, p.Cursor);
  if (p.Cursor == 0) {
    p.GoodType = 0;
    p.Phase = kPhaseNextType;
    return;
  }
  auto w = std::make_unique<TGoodsway>();
  w->A_Read(p.Cursor);
  // An inactive way loses its amounts, rates, deliveries and probe flag, and its measuring
  // restarts now.
  if ((w->GoodsWayFlags & kGoodswayActive) == 0) {
    w->GoodsWayAmount = 0.0f;
    w->GoodsWayRateA = 0.0f;
    w->GoodsWayRateB = 0.0f;
    w->GoodsWayDelivered = 0;
    w->GoodsWayMeasureStart = GameTime;
    w->GoodsWayFlags &= static_cast<uint8_t>(~kGoodswayProbe);
  } else {
    // The amount planned in the last pass becomes the way's amount.
    w->GoodsWayAmount = w->GoodsWayNewAmount;
    const uint32_t ticks = GameTicksSince(w->GoodsWayMeasureStart);
    // Once a measuring period is over, a loss moves into LostBefore, so it weighs on the free
    // amount for this period and the next. The period's deliveries per tick are then folded into
    // the two rates by Smooth2.
    if (ticks > kMeasurePeriod) {
      if ((w->GoodsWayFlags & kGoodswayLost) != 0)
        w->GoodsWayFlags = static_cast<uint8_t>((w->GoodsWayFlags & ~kGoodswayLost) | kGoodswayLostBefore);
      else
        w->GoodsWayFlags &= static_cast<uint8_t>(~kGoodswayLostBefore);
      float rateA = w->GoodsWayRateA, rateB = w->GoodsWayRateB;
      Smooth2(rateA, rateB, static_cast<float>(w->GoodsWayDelivered) / static_cast<float>(ticks));
      w->GoodsWayRateA = rateA;
      w->GoodsWayRateB = rateB;
      w->GoodsWayMeasureStart = GameTime;
      w->GoodsWayDelivered = 0;
    }
    // A direct way is limited only by capacity and demand: the delivery rules below belong to ways
    // with schedule hops.
    if (w->GoodsWayContract == 0 && RiddenHops(*w)) {
      const TGoodsType& type = GoodsTypeOf(w->GoodsWayGoodType);
      // A way that lost goods is limited to 1.05 times its RateB, and a LastDelivery of -1 (a
      // probe arrived) becomes 0. A way without losses gets its schedule capacity plus 1.7 /
      // WeightPerUnit plus 1.1 times RateB.
      if ((w->GoodsWayFlags & (kGoodswayLost | kGoodswayLostBefore)) != 0) {
        w->GoodsWayFreeAmount = 1.05f * w->GoodsWayRateB;
        if (w->GoodsWayLastDelivery == -1) w->GoodsWayLastDelivery = 0;
      } else {
        const float loose = type.WeightPerUnit > 0 ? 1.7f / static_cast<float>(type.WeightPerUnit) : 0.0f;
        w->GoodsWayFreeAmount = CalcFreeGoodswayAmount(*w) + loose + 1.1f * w->GoodsWayRateB;
      }
      // LastDelivery 0 gives no free amount, which lets GoodswayCandidate take the way as a probe.
      // A last delivery longer ago than the type's maximum age does the same and resets
      // LastDelivery to 0. A value of -1 keeps the computed amount.
      if (w->GoodsWayLastDelivery == 0) {
        w->GoodsWayFreeAmount = 0.0f;
      } else if (w->GoodsWayLastDelivery > 0 &&
                 GameTicksSince(static_cast<uint32_t>(w->GoodsWayLastDelivery)) > static_cast<uint32_t>(std::max(0, type.MaxAge))) {
        w->GoodsWayFreeAmount = 0.0f;
        w->GoodsWayLastDelivery = 0;
      }
    }
  }
  // The planned amount starts at 0 for this pass's planning.
  w->GoodsWayNewAmount = 0.0f;
  w->A_Overwrite();
}

// ---- Phase 10 and 11: the next goods type and the markets that buy it

void NextGoodsType(TPPRecalcProductionWays& p) {
  // Goods types up to 52 with a positive consumer value are planned in number order; after the
  // last a new pass starts at phase 0.
  const int last = std::min<int>(GoodsTypeCount, 52);
  while (p.GoodType < last) {
    ++p.GoodType;
    if (GoodsTypes[p.GoodType].ConsumerValue > 0.0f) {
      p.Cursor = 0;
      p.AcceptedCost = 0.0f;
      p.Phase = kPhaseMarkets;
      return;
    }
  }
  p.Phase = kPhaseStart;
}

// A market buys the type when any of its six resident classes is populated and has a positive
// demand factor for it.
bool MarketBuys(const TMarket& m, uint8_t goodType) {
  const TGoodsType& type = GoodsTypeOf(goodType);
  for (int k = 0; k < 6; ++k)
    if (m.LastResidents[k] > 0 && type.DemandFactors[k] > 0.0f) return true;
  return false;
}

// Phase 11, up to kPlanningMarketsPerStep markets per step; at the end of the markets the search
// starts.
void MarketDemandFlags(TPPRecalcProductionWays& p) {
  for (int n = 0; n < kPlanningMarketsPerStep; ++n) {
    p.Cursor = FindInArrayerOA(kARTypeMarket, p.Cursor);
    if (p.Cursor == 0) {
      p.PreviousGoodType = p.GoodType;
      p.Phase = kPhaseSearch;
      return;
    }
    auto m = ReadMarket(p.Cursor);
    const bool buys = MarketBuys(*m, p.GoodType);
    int k = FindMarketGoods(*m, p.GoodType);
    bool listChanged = false;
    // A market that buys the type gets an entry when it has room (a full list gets none). One that
    // no longer buys loses its entry, and later entries move down one.
    if (buys && k < 0 && m->MarketGoodsCounter < kMarketGoodsRoom) {
      k = m->MarketGoodsCounter++;
      listChanged = true;
    } else if (!buys && k >= 0) {
      const int used = std::min<int>(m->MarketGoodsCounter, kMarketGoodsRoom);
      for (int j = k; j + 1 < used; ++j) SetMarketGoods(*m, j, MarketGoods(*m, j + 1));
      SetMarketGoods(*m, used - 1, TMarketGoods{});
      m->MarketGoodsCounter = static_cast<uint8_t>(used - 1);
      k = -1;
      listChanged = true;
    }
    // The entry is reset to Demand 1 with all other fields zeroed, so Assigned and AverageCost
    // start again for this pass.
    if (k >= 0) {
      TMarketGoods e{};
      e.GoodType = p.GoodType;
      e.Demand = 1;
      SetMarketGoods(*m, k, e);
    }
    // A_ReWrite when the list length changed, A_Overwrite otherwise.
    if (listChanged)
      m->A_ReWrite();
    else
      m->A_Overwrite();
  }
}

// ---- Phases 12 to 15: the search for the ten cheapest chains

void FreeAllSlots(TPPRecalcProductionWays& p) {
  for (auto& slot : p.Best) {
    slot.Chain.TotalCost = kPlanningFree;
    slot.Valid = 0;
  }
  // While any slot is free, the bound stays kPlanningFree, so GoodswayCandidate's cost bound cuts
  // no goods way on its own.
  p.WorstKeptCost = kPlanningFree;
}

// The cost bound for candidates: the costliest kept chain, or kPlanningFree while a slot is free.
float HighestSlotCost(const TPPRecalcProductionWays& p) {
  float worst = p.Best[0].Chain.TotalCost;
  for (const auto& slot : p.Best) worst = std::max(worst, slot.Chain.TotalCost);
  return worst;
}

bool MarketWants(const TMarket& m, uint8_t goodType) {
  const int k = FindMarketGoods(m, goodType);
  // Buy clears Demand when the market is saturated, which ends the market's part in the search and
  // in Choose.
  return k >= 0 && MarketGoods(m, k).Demand != 0;
}

// Finds the next market with demand for the type, up to kPlanningMarketsPerStep per step. It
// starts a fresh chain with LastTried 0 so TopWay begins at the smallest goods way index. After
// the last market, Choose runs at once in the same step.
void NextDemandingMarket(TPPRecalcProductionWays& p) {
  for (int n = 0; n < kPlanningMarketsPerStep; ++n) {
    p.Cursor = FindInArrayerOA(kARTypeMarket, p.Cursor);
    if (p.Cursor == 0) {
      p.Phase = kPhaseChoose;
      RecalcProductionWaysStep(p);
      return;
    }
    if (!MarketWants(*ReadMarket(p.Cursor), p.GoodType)) continue;
    p.Chain = TChain{};
    p.Chain.Market = p.Cursor;
    p.Chain.LastTried = 0;
    p.CurrentStep = 0;
    p.Phase = kPhaseTopWay;
    return;
  }
}

// Whether the goods way may take part in a chain for the goods type, and at what cost.
bool GoodswayCandidate(const TPPRecalcProductionWays& p, const TGoodsway& w, uint8_t goodType, float& cost,
                       float factor, float baseCost) {
  // A candidate has the searched type, is active and is not probing.
  if (w.GoodsWayGoodType != goodType || (w.GoodsWayFlags & kGoodswayActive) == 0 ||
      (w.GoodsWayFlags & kGoodswayProbe) != 0)
    return false;
  // With a free amount the way needs planned room left. Without one, only a way with LastDelivery
  // 0 may take part, as a probe.
  if (w.GoodsWayFreeAmount > 0.0f) {
    if (!(w.GoodsWayNewAmount < w.GoodsWayFreeAmount)) return false;
  } else if (w.GoodsWayLastDelivery != 0) {
    return false;
  }
  if (!HoldsIndustry(w.GoodsWayFrom)) return false;
  const auto i = ReadIndustry(w.GoodsWayFrom);
  // Cost = (industry cost + way time) x Factor + BaseCost. Factor is the units needed per unit of
  // the top, and BaseCost the cost of the chain so far, so costs add up along the chain. Example:
  // cost factor 2, CostValue 10 and way time 30 give 50; with Factor 2 and BaseCost 55 that is
  // 155.
  cost = (IndustryTypeCostFactor(i->IndustryType) * i->CostValue + w.GoodsWayTime) * factor + baseCost;
  // The cost is bounded by ten times the searched type's MaxTransportTime and by the costliest
  // kept chain. An industry with 0.999 or more of its production requested has nothing free.
  if (!(cost <= 10.0f * GoodsTypeOf(p.GoodType).MaxTransportTime) || !(cost <= p.WorstKeptCost)) return false;
  return CollectedRequests(*i) <= 0.999f;
}

// The goods way of the list with the smallest index above After that is a candidate; 0 none.
uint32_t NextCandidate(const TPPRecalcProductionWays& p, const uint32_t* list, int count, uint32_t after,
                       uint8_t goodType, float factor, float baseCost, float& cost) {
  // Scans the whole list and keeps the smallest qualifying index above After, not the cheapest.
  // Calls with After set to the last one tried therefore go through the candidates in index order.
  // An index at or above the best found so far is not read.
  uint32_t best = 0;
  float bestCost = 0.0f;
  auto w = std::make_unique<TGoodsway>();
  for (int k = 0; k < std::min(count, kCalcGWFromRoom); ++k) {
    const uint32_t index = list[k];
    if (index <= after || (best != 0 && index >= best) || !HoldsGoodsway(index)) continue;
    w->A_Read(index);
    float c = 0.0f;
    if (GoodswayCandidate(p, *w, goodType, c, factor, baseCost)) {
      best = index;
      bestCost = c;
    }
  }
  cost = bestCost;
  return best;
}

void TopWay(TPPRecalcProductionWays& p) {
  // Phase 14: the next goods way into the market after the last one tried becomes the chain's top
  // step, with Amount 1 and RecipeCursor 0. When none is left, or the market is gone, the search
  // moves to the next market. LastTried also serves Choose and Commit as the chain's top way.
  if (!HoldsMarket(p.Chain.Market)) {
    p.Phase = kPhaseNextMarket;
    return;
  }
  const auto m = ReadMarket(p.Chain.Market);
  float cost = 0.0f;
  const uint32_t way = NextCandidate(p, m->CalcGWFrom, m->MarketCalcGWFromCounter, p.Chain.LastTried, p.GoodType, 1.0f,
                                     GoodsTypeOf(p.GoodType).ConsumerValue, cost);
  if (way == 0) {
    p.Phase = kPhaseNextMarket;
    return;
  }
  TGoodsway w{};
  w.A_Read(way);
  p.Chain.LastTried = way;
  TChainStep top{};
  top.Industry = w.GoodsWayFrom;
  top.GoodType = p.GoodType;
  top.Amount = 1.0f;
  top.Cost = cost;
  p.Chain.Steps[0] = top;
  p.Chain.StepCount = 1;
  p.CurrentStep = 1;
  p.Phase = kPhaseExpand;
}

void KeepBestChain(TPPRecalcProductionWays& p) {
  // The last step's cost already holds the whole chain's sum, since each step's cost adds onto the
  // previous step's.
  p.Chain.TotalCost = p.Chain.Steps[p.Chain.StepCount - 1].Cost;
  // Chains at or below AcceptedCost were offered in an earlier search round for this type.
  if (!(p.Chain.TotalCost > p.AcceptedCost)) return;
  // The new chain replaces the costliest slot (the first of equal ones), and the bound is
  // recomputed.
  int worst = 0;
  for (int k = 1; k < TPPRecalcProductionWays::kBestRoom; ++k)
    if (p.Best[k].Chain.TotalCost > p.Best[worst].Chain.TotalCost) worst = k;
  p.Best[worst].Chain = p.Chain;
  p.Best[worst].Valid = 1;
  p.WorstKeptCost = HighestSlotCost(p);
}

// The last added step leaves the chain; its parent becomes current (none left: the next goods way
// into the market).
void RemoveLastStep(TPPRecalcProductionWays& p) {
  const uint8_t parent = p.Chain.Steps[p.Chain.StepCount - 1].Parent;
  --p.Chain.StepCount;
  p.CurrentStep = parent;
  if (p.CurrentStep == 0 || p.Chain.StepCount == 0) {
    p.CurrentStep = 0;
    p.Phase = kPhaseTopWay;
  }
}

// The 1-based production entry after From whose recipe makes the goods type; 0 none.
uint8_t NextRecipe(const TIndustry& i, uint8_t goodType, int from) {
  // Only the recipes of the industry's used production entries are looked at.
  for (int k = from + 1; k <= ProductionCount(i); ++k)
    if (IndustryTypeRecipe(i.IndustryType, k - 1).Output == goodType) return static_cast<uint8_t>(k);
  return 0;
}

// The current step cannot be made with its recipe: the next recipe with its output, or back.
void NoFurtherRecipe(TPPRecalcProductionWays& p, const TIndustry& industry, TChainStep& c) {
  // A fresh recipe starts at its first input. With none left, a top step ends this top way. A
  // deeper step, which is the chain's last here, is removed, and its parent tries its next goods
  // way for that input.
  const uint8_t next = NextRecipe(industry, c.GoodType, c.RecipeCursor);
  if (next != 0) {
    c.RecipeCursor = next;
    c.InputCursor = 1;
    p.Chain.Steps[p.CurrentStep - 1] = c;
    return;
  }
  p.Chain.Steps[p.CurrentStep - 1] = c;
  if (p.CurrentStep == 1) {
    p.CurrentStep = 0;
    p.Phase = kPhaseTopWay;
  } else {
    RemoveLastStep(p);
  }
}

// Phase 15, one move of the depth-first search on the current step per call. It picks the step's
// recipe, then adds, input by input, the next candidate goods way as a child step, backtracking
// when an input has none. A current step out of range, or whose industry is gone, restarts at the
// top way.
void ExpandStep(TPPRecalcProductionWays& p) {
  if (p.CurrentStep < 1 || p.CurrentStep > p.Chain.StepCount || !HoldsIndustry(p.Chain.Steps[p.CurrentStep - 1].Industry)) {
    p.CurrentStep = 0;
    p.Phase = kPhaseTopWay;
    return;
  }
  TChainStep c = p.Chain.Steps[p.CurrentStep - 1];
  const auto industry = ReadIndustry(c.Industry);
  if (c.RecipeCursor == 0) {
    c.RecipeCursor = NextRecipe(*industry, c.GoodType, 0);
    c.InputCursor = 1;
    if (c.RecipeCursor == 0) {  // the industry makes none of it
      NoFurtherRecipe(p, *industry, c);
      return;
    }
  }
  const TRecipe recipe = IndustryTypeRecipe(industry->IndustryType, c.RecipeCursor - 1);
  const int inputs = RecipeInputCount(recipe);
  if (inputs == 0 || c.InputCursor > inputs) {
    // Complete: back to the parent's next input, or the whole tree is offered.
    if (c.InputCursor > 0) --c.InputCursor;
    p.Chain.Steps[p.CurrentStep - 1] = c;
    // A finished child sends its parent on to its next input. A finished top is the whole tree,
    // which is offered to the slots and then undone by one step.
    if (c.Parent != 0) {
      p.CurrentStep = c.Parent;
      ++p.Chain.Steps[p.CurrentStep - 1].InputCursor;
    } else {
      KeepBestChain(p);
      RemoveLastStep(p);
    }
    return;
  }
  const int in = c.InputCursor - 1;
  float cost = 0.0f;
  uint32_t way = 0;
  // A full chain finds no way, as if the input had none.
  if (p.Chain.StepCount < TPPRecalcProductionWays::kChainRoom) {
    // Needs x the step's amount is the child's amount. The chain's last step cost is the base, so
    // the child's cost includes all steps before it.
    way = NextCandidate(p, industry->CalcGWFrom, industry->IndustryCalcGWFromCounter, c.Slots[in], recipe.Inputs[in],
                        recipe.Needs[in] * c.Amount, p.Chain.Steps[p.Chain.StepCount - 1].Cost, cost);
  }
  if (way != 0) {
    TGoodsway w{};
    w.A_Read(way);
    c.Slots[in] = way;
    p.Chain.Steps[p.CurrentStep - 1] = c;
    TChainStep next{};
    next.Amount = recipe.Needs[in] * c.Amount;
    next.Cost = cost;
    next.Industry = w.GoodsWayFrom;
    next.GoodType = w.GoodsWayGoodType;
    next.Parent = p.CurrentStep;
    p.Chain.Steps[p.Chain.StepCount] = next;
    ++p.Chain.StepCount;
    p.CurrentStep = p.Chain.StepCount;
    return;
  }
  // No way is left for this input, so its slot is cleared and a later visit starts from the
  // smallest index. Past the first input, the last step is removed and the search goes back into
  // the previous input's subtree; at the first input the next recipe is tried.
  c.Slots[in] = 0;
  if (c.InputCursor > 1) {
    --c.InputCursor;
    p.Chain.Steps[p.CurrentStep - 1] = c;
    RemoveLastStep(p);
    return;
  }
  NoFurtherRecipe(p, *industry, c);
}

// ---- Phases 20 to 22: planning the cheapest kept chain

void DropSlot(TPPRecalcProductionWays& p) {
  // Frees the chosen slot; Choose then treats it as empty.
  p.Best[p.ChosenSlot].Chain.TotalCost = kPlanningFree;
  p.Best[p.ChosenSlot].Valid = 0;
}

// Index of the industry in the chain's list, added with zero shares when new; a full list gives
// -1.
int ListIndustry(TPPRecalcProductionWays& p, uint32_t industry) {
  for (int k = 0; k < p.IndustryCount; ++k)
    if (p.Industries[k] == industry) return k;
  if (p.IndustryCount >= TPPRecalcProductionWays::kListRoom) return -1;
  const int k = p.IndustryCount++;
  p.Industries[k] = industry;
  for (float& share : p.IndustryShares[k]) share = 0.0f;
  return k;
}

// Index of the goods way in the chain's list, added with share 0 when new; a full list gives -1.
int ListWay(TPPRecalcProductionWays& p, uint32_t way) {
  for (int k = 0; k < p.WayCount; ++k)
    if (p.Ways[k] == way) return k;
  if (p.WayCount >= TPPRecalcProductionWays::kListRoom) return -1;
  const int k = p.WayCount++;
  p.Ways[k] = way;
  p.WayShares[k] = 0.0f;
  return k;
}

// Lists the chain's industries and goods ways with their shares; false when the chain no longer
// holds together (a record is gone).
bool ListChain(TPPRecalcProductionWays& p, const TChain& chain) {
  // Shares are in units per unit of the top. Each step's Amount goes to its industry's production
  // entry, and Needs x Amount to the goods way of each filled input slot. Example: a top of amount
  // 1 whose recipe needs 2 of an input gives that way share 2 and its step amount 2.
  p.IndustryCount = 0;
  p.WayCount = 0;
  for (int s = 0; s < std::min<int>(chain.StepCount, TPPRecalcProductionWays::kChainRoom); ++s) {
    const TChainStep step = chain.Steps[s];
    if (!HoldsIndustry(step.Industry) || step.RecipeCursor < 1 || step.RecipeCursor > kIndustryProductionRoom)
      return false;
    const auto industry = ReadIndustry(step.Industry);
    const int k = ListIndustry(p, step.Industry);
    if (k < 0) return false;
    p.IndustryShares[k][step.RecipeCursor - 1] += step.Amount;
    const TRecipe recipe = IndustryTypeRecipe(industry->IndustryType, step.RecipeCursor - 1);
    for (int in = 0; in < RecipeInputCount(recipe); ++in) {
      if (step.Slots[in] == 0) continue;
      const int w = ListWay(p, step.Slots[in]);
      if (w < 0) return false;
      p.WayShares[w] += recipe.Needs[in] * step.Amount;
    }
  }
  return true;
}

// Marks the goods ways of a chain that no planning can size yet for single probe batches.
void MarkProbe(const TPPRecalcProductionWays& p, uint32_t top) {
  auto w = std::make_unique<TGoodsway>();
  const auto mark = [&](uint32_t index) {
    if (!HoldsGoodsway(index)) return;
    w->A_Read(index);
    // Ways already probing, fed by transfer, or with a LastDelivery other than 0 are left alone.
    if ((w->GoodsWayFlags & (kGoodswayProbe | kGoodswayByTransfer)) != 0 || w->GoodsWayLastDelivery != 0) return;
    w->GoodsWayFlags |= kGoodswayProbe;
    w->A_Overwrite();
  };
  mark(top);
  for (int k = 0; k < p.WayCount; ++k) mark(p.Ways[k]);
}

// Phase 20: takes the cheapest kept chain and sizes it. Slots whose chain is no longer valid, or
// whose market no longer wants the type, are dropped and the next cheapest is taken.
void Choose(TPPRecalcProductionWays& p) {
  for (;;) {
    int best = 0;
    for (int k = 1; k < TPPRecalcProductionWays::kBestRoom; ++k)
      if (p.Best[k].Chain.TotalCost < p.Best[best].Chain.TotalCost) best = k;
    p.ChosenSlot = static_cast<uint8_t>(best);
    const TPPRecalcProductionWays::TBestSlot& slot = p.Best[best];
    // The cheapest slot is empty, so no kept chain is left. If the last search filled every slot,
    // costlier chains may remain, so the search runs again keeping only those above the worst kept
    // cost. Otherwise the goods type is done.
    if (!(slot.Chain.TotalCost <= kPlanningFilled)) {
      if (p.WorstKeptCost <= kPlanningFilled) {
        p.AcceptedCost = p.WorstKeptCost;
        p.Phase = kPhaseSearch;
      } else {
        p.Phase = kPhaseNextType;
      }
      return;
    }
    if (slot.Valid != 0 && HoldsMarket(slot.Chain.Market) && MarketWants(*ReadMarket(slot.Chain.Market), p.GoodType))
      break;
    DropSlot(p);
  }
  const TChain chain = p.Best[p.ChosenSlot].Chain;
  // With the top way gone, the slot goes and the next step chooses again.
  if (!HoldsGoodsway(chain.LastTried)) {
    DropSlot(p);
    return;
  }
  auto top = std::make_unique<TGoodsway>();
  top->A_Read(chain.LastTried);
  // A top way without free amount is a probe: the amount starts at kPlanningFree and is limited
  // below.
  bool probe = top->GoodsWayFreeAmount == 0.0f;
  float amount = probe ? kPlanningFree : top->GoodsWayFreeAmount - top->GoodsWayNewAmount;
  if (!(amount >= kPlanningLeast) || !ListChain(p, chain)) {
    DropSlot(p);
    return;
  }
  for (int k = 0; k < p.IndustryCount; ++k) {
    const auto i = ReadIndustry(p.Industries[k]);
    float share = 0.0f;
    for (float s : p.IndustryShares[k]) share += s;
    // Each industry limits the amount to its free production per unit of share, and a limit under
    // kPlanningLeast drops the chain. Example: 4 units per tick with 0.5 requested leaves 2, and a
    // share of 2 allows 1.
    const float free = FullProduction(*i) * (1.0f - CollectedRequests(*i));
    const float limit = share > 0.0f ? free / share : 0.0f;
    if (!(limit >= kPlanningLeast)) {
      DropSlot(p);
      return;
    }
    amount = std::min(amount, limit);
  }
  auto w = std::make_unique<TGoodsway>();
  for (int k = 0; k < p.WayCount; ++k) {
    if (!HoldsGoodsway(p.Ways[k])) {
      DropSlot(p);
      return;
    }
    w->A_Read(p.Ways[k]);
    // A way without free amount makes the chain a probe and sets no limit. Other ways allow their
    // unplanned room per unit of share.
    if (w->GoodsWayFreeAmount == 0.0f) {
      probe = true;
      continue;
    }
    const float share = p.WayShares[k];
    const float limit = share > 0.0f ? (w->GoodsWayFreeAmount - w->GoodsWayNewAmount) / share : 0.0f;
    if (!(limit >= kPlanningLeast)) {
      DropSlot(p);
      return;
    }
    amount = std::min(amount, limit);
  }
  if (!(amount > 0.0f)) {
    DropSlot(p);
    return;
  }
  // A probe chain is not bought: its ways are marked for probe batches and the slot is dropped.
  if (probe) {
    MarkProbe(p, chain.LastTried);
    DropSlot(p);
    return;
  }
  p.Amount = amount;
  p.Phase = kPhaseBuy;
}

// Phase 21: the market takes what it can of the amount at the chain's cost, and its entry keeps
// the amount-weighted average cost. Example: 10 assigned at 5 plus 2 at 8 give 12 at 5.5. A
// saturated market's Demand becomes 0. A market or entry gone drops the slot and returns to
// Choose.
void Buy(TPPRecalcProductionWays& p) {
  const TChain& chain = p.Best[p.ChosenSlot].Chain;
  const float cost = chain.TotalCost;
  if (!HoldsMarket(chain.Market)) {
    DropSlot(p);
    p.Phase = kPhaseChoose;
    return;
  }
  auto m = ReadMarket(chain.Market);
  const int k = FindMarketGoods(*m, p.GoodType);
  if (k < 0) {
    DropSlot(p);
    p.Phase = kPhaseChoose;
    return;
  }
  TMarketGoods e = MarketGoods(*m, k);
  bool saturated = false;
  int32_t populations[6];
  for (int c = 0; c < 6; ++c) populations[c] = m->LastResidents[c];
  const float x = MarketTakes(populations, p.GoodType, e.Assigned, e.AverageCost, cost, p.Amount, saturated);
  const float total = e.Assigned + x;
  e.AverageCost = total > 0.0f ? (e.Assigned * e.AverageCost + x * cost) / total : cost;
  e.Assigned = total;
  if (saturated) e.Demand = 0;
  SetMarketGoods(*m, k, e);
  m->A_Overwrite();
  p.Amount = x;
  p.Phase = kPhaseCommit;
}

// Phase 22 books the taken amount. Each industry's production entries get amount x share / units
// per tick as requests, in shares of full production; for example 1 unit, share 2 and 4 per tick
// give 0.5. Each way's planned amount grows by amount x share, capped at its free amount, and the
// top way's by the amount. The slot is then dropped and Choose runs next.
void Commit(TPPRecalcProductionWays& p) {
  for (int k = 0; k < p.IndustryCount; ++k) {
    if (!HoldsIndustry(p.Industries[k])) continue;
    auto i = ReadIndustry(p.Industries[k]);
    const float perTick = FullProduction(*i);
    if (perTick > 0.0f) {
      for (int e = 0; e < ProductionCount(*i); ++e) {
        TIndustryProduction entry = IndustryProduction(*i, e);
        entry.Requests += p.Amount * p.IndustryShares[k][e] / perTick;
        SetIndustryProduction(*i, e, entry);
      }
    }
    i->A_Overwrite();
  }
  auto w = std::make_unique<TGoodsway>();
  const auto plan = [&](uint32_t way, float amount) {
    if (!HoldsGoodsway(way)) return;
    w->A_Read(way);
    w->GoodsWayNewAmount = std::min(w->GoodsWayNewAmount + amount, w->GoodsWayFreeAmount);
    w->A_Overwrite();
  };
  for (int k = 0; k < p.WayCount; ++k) plan(p.Ways[k], p.Amount * p.WayShares[k]);
  plan(p.Best[p.ChosenSlot].Chain.LastTried, p.Amount);
  DropSlot(p);
  p.Phase = kPhaseChoose;
}

// Whether the chain uses the goods way (as its top way or in a step's slot) or the industry.
bool ChainUsesWay(const TChain& chain, uint32_t way) {
  if (chain.LastTried == way) return true;
  for (int s = 0; s < std::min<int>(chain.StepCount, TPPRecalcProductionWays::kChainRoom); ++s)
    for (uint32_t slot : chain.Steps[s].Slots)
      if (slot == way) return true;
  return false;
}

bool ChainUsesIndustry(const TChain& chain, uint32_t industry) {
  for (int s = 0; s < std::min<int>(chain.StepCount, TPPRecalcProductionWays::kChainRoom); ++s)
    if (chain.Steps[s].Industry == industry) return true;
  return false;
}

// Marks the filled slots whose chain uses the record invalid; Choose drops them when it reaches
// them.
template <class Uses>
void InvalidateSlots(TPPRecalcProductionWays& p, Uses uses) {
  for (auto& slot : p.Best)
    if (slot.Chain.TotalCost <= kPlanningFilled && uses(slot.Chain)) slot.Valid = 0;
}

// Restarts the current top way's tree. With LastTried one lower, NextCandidate (index above
// LastTried) can find the same way again. Example: 17 becomes 16, so 17 qualifies.
void StepBackLastTried(TPPRecalcProductionWays& p) {
  p.Phase = kPhaseTopWay;
  if (p.Chain.LastTried > 0) --p.Chain.LastTried;
}

}  // namespace

// Gives the units per tick that the goods way's schedule hops can carry. For each hop, the counted
// vehicles' capacity in units is divided by the schedule's round trip, and the smallest result
// over the hops is kept. A way without schedule hops gets kPlanningFree, and a hop with no
// capacity gives 0 at once.
float CalcFreeGoodswayAmount(const TGoodsway& way) {
  float result = kPlanningFree;
  const int weight = GoodsTypeOf(way.GoodsWayGoodType).WeightPerUnit;
  auto schedule = std::make_unique<TSchedule>();
  auto vehicle = std::make_unique<TVehicle>();
  for (int e = 0; e + 1 < std::min<int>(way.GoodsWayPathCounter, kGoodswayPathRoom); ++e) {
    const TGoodswayPathEntry hop = way.Path[e];
    if (hop.ScheduleHop == 0) continue;
    float capacity = 0.0f;
    const bool known = hop.Schedule != 0 && ArrayerHolds(kTScheduleDesc, hop.Schedule);
    if (known) schedule->A_Read(hop.Schedule);
    const int stops = known ? std::min<int>(schedule->ScheduleStationCounter, kScheduleStopRoom) : 0;
    // Counted are vehicles of used trains flagged kLeftWithoutLoad at the hop's stop. A goods type
    // without weight, an unknown schedule or an unknown stop counts no capacity.
    if (known && hop.StopNumber >= 1 && hop.StopNumber <= stops && weight > 0) {
      const TScheduleStop stop = schedule->Stops[hop.StopNumber - 1];
      for (int t = 0; t < std::min<int>(schedule->ScheduleTrainCounter, kScheduleTrainRoom); ++t) {
        if (!IsTrainUsed(schedule->Trains[t])) continue;
        const TTrain train = TrainByIndex(schedule->Trains[t]);
        for (int v = 0; v < std::min<int>(train.VehicleCount, kTrainVehicleRoom); ++v) {
          if ((stop.VehicleFlags[v] & kLeftWithoutLoad) == 0 || train.Vehicles[v] == 0 ||
              !ArrayerHolds(kTVehicleDesc, train.Vehicles[v]))
            continue;
          vehicle->A_Read(train.Vehicles[v]);
          const TVehicleCargo cargo = VehicleCargo(vehicle->VehicleType);
          // Example: a weight capacity of 400 and 10 per unit give 40 units.
          const float units = static_cast<float>(cargo.WeightCapacity) / static_cast<float>(weight);
          // A stop set to the way's type counts the vehicle once. A stop without type counts it
          // once per goods slot of its vehicle type that carries the way's type.
          if (stop.GoodsTypes[v] == way.GoodsWayGoodType) {
            capacity += units;
          } else if (stop.GoodsTypes[v] == 0) {
            for (uint8_t slot : cargo.GoodsTypes)
              if (slot == way.GoodsWayGoodType) capacity += units;
          }
        }
      }
    }
    if (!(capacity > 0.0f)) return 0.0f;
    float roundTrip = 0.0f;
    bool allZero = true;
    for (int s = 0; s < stops; ++s) {
      roundTrip += static_cast<float>(schedule->Stops[s].TimeToNext);
      allZero = allZero && schedule->Stops[s].TimeToNext == 0;
    }
    if (allZero)
      SYS_Warning("Error: Goods: CalcFreeGoodswayAmount: In the Schedule: " + std::to_string(hop.Schedule) +
                  " are all TimetonextStation = 0!");
    if (!(roundTrip > 0.0f)) roundTrip = kRoundTripWithoutTimes;
    // Example: 40 units over a round trip of 200 ticks give 0.2 units per tick.
    result = std::min(result, capacity / roundTrip);
  }
  return result;
}

// Sums population x demand factor over the six resident classes, falling as cost grows against the
// class's price limit. A class counts only with a positive limit above a tenth of the cost.
// Example: a cost equal to the limit gives a tenth of population x factor, and cost 0 gives all of
// it.
float MarketDemand(const int32_t (&populations)[6], uint8_t goodType, float cost) {
  const TGoodsType& type = GoodsTypeOf(goodType);
  float demand = 0.0f;
  for (int k = 0; k < 6; ++k) {
    const float limit = type.PriceLimits[k];
    if (!(10.0f * limit > cost) || !(limit > 0.0f)) continue;
    demand += static_cast<float>(populations[k]) * type.DemandFactors[k] / (1.0f + 9.0f * cost / limit);
  }
  return demand;
}

// Gives the amount, up to Amount, that keeps assigned plus taken below the demand at the resulting
// average cost. When all of it fits, the market is not saturated. Otherwise a bisection with
// halving steps down to kPlanningLeast finds the edge, and the market counts as saturated.
// Example: Amount 8 fails, so x drops to 4, then moves by 2, 1 and so on.
float MarketTakes(const int32_t (&populations)[6], uint8_t goodType, float assigned, float averageCost, float cost,
                  float amount, bool& saturated) {
  const auto averageAt = [&](float x) {
    const float total = assigned + x;
    return total > 0.0f ? (assigned * averageCost + x * cost) / total : cost;
  };
  const auto below = [&](float x) { return assigned + x < MarketDemand(populations, goodType, averageAt(x)); };
  saturated = false;
  if (below(amount)) return amount;
  saturated = true;
  float x = amount;
  for (float step = amount / 2.0f; step > kPlanningLeast; step /= 2.0f) x = below(x) ? x + step : x - step;
  return std::clamp(x, 0.0f, amount);
}

// Runs one phase per call; phases 0 and 12 also reset the cursor so the next phase searches from
// the start.
void RecalcProductionWaysStep(TPPRecalcProductionWays& p) {
  switch (p.Phase) {
    case kPhaseStart:
      RetuneGoodsProcess(TGoodsProcess::RecalcProductionWays, p.Speed, p.PassStart);
      p.Cursor = 0;
      p.Phase = kPhaseIndustries;
      return;
    case kPhaseIndustries:
      NormaliseIndustry(p);
      return;
    case kPhaseGoodsways:
      EvaluateGoodsway(p);
      return;
    case kPhaseNextType:
      NextGoodsType(p);
      return;
    case kPhaseMarkets:
      MarketDemandFlags(p);
      return;
    case kPhaseSearch:
      FreeAllSlots(p);
      p.Cursor = 0;
      p.Phase = kPhaseNextMarket;
      return;
    case kPhaseNextMarket:
      NextDemandingMarket(p);
      return;
    case kPhaseTopWay:
      TopWay(p);
      return;
    case kPhaseExpand:
      ExpandStep(p);
      return;
    case kPhaseChoose:
      Choose(p);
      return;
    case kPhaseBuy:
      Buy(p);
      return;
    case kPhaseCommit:
      Commit(p);
      return;
    default:
      return;
  }
}

// Invalidates kept chains that use the goods way. During expansion, a deleted top way sends the
// search to the next top way, since TopWay searches above it. A way deleted inside the chain
// rebuilds the top way's tree from scratch.
void RPWGoodswayDeleted(TPPRecalcProductionWays& p, uint32_t goodsway) {
  InvalidateSlots(p, [&](const TChain& c) { return ChainUsesWay(c, goodsway); });
  if (p.Phase != kPhaseExpand) return;
  if (p.Chain.LastTried == goodsway) {
    p.Phase = kPhaseTopWay;
    return;
  }
  for (int s = 0; s < std::min<int>(p.Chain.StepCount, TPPRecalcProductionWays::kChainRoom); ++s)
    for (uint32_t slot : p.Chain.Steps[s].Slots)
      if (slot == goodsway) {
        StepBackLastTried(p);
        return;
      }
}

// Invalidates kept chains that use the industry, and rebuilds the current top way's tree when the
// chain being expanded uses it.
void RPWIndustryDeleted(TPPRecalcProductionWays& p, uint32_t industry) {
  InvalidateSlots(p, [&](const TChain& c) { return ChainUsesIndustry(c, industry); });
  if (p.Phase == kPhaseExpand && ChainUsesIndustry(p.Chain, industry)) StepBackLastTried(p);
}

// When the market being searched from goes, the search moves on to the next market.
void RPWMarketDeleted(TPPRecalcProductionWays& p, uint32_t market) {
  InvalidateSlots(p, [&](const TChain& c) { return c.Market == market; });
  if ((p.Phase == kPhaseTopWay || p.Phase == kPhaseExpand) && p.Chain.Market == market) p.Phase = kPhaseNextMarket;
}
