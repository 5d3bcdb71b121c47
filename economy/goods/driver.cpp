/*
 * Drives the goods processes each tick and passes delete notices on to them. ProcessGoods runs
 * each process's step as many times as its Speed: the FoundGoodsStation and UpdateStationRating
 * steps when EconomyMode is non-zero, the FoundNewGoodsways and RecalcProductionWays steps when it
 * is zero, and then CreateGoods, IVMove and the goods event. It also writes every speed and cursor
 * into ProcessStatus[0]. The goods-way steps, CreateGoods and their delete notices are reached
 * through the goods_process_hooks pointers, which start as no-ops. StartGoodsProcesses and
 * ResetGoodsProcesses set up or clear the shared process records.
 */
#include "economy/goods/driver.h"

#include <algorithm>
#include <memory>
#include <string>

#include "economy/goods/events.h"
#include "economy/goods/goodsentries.h"
#include "economy/goods/ivmove.h"
#include "economy/goods/processframe.h"
#include "economy/goods/stationgoods.h"
#include "engine/base/diagnostics.h"
#include "engine/base/worldstate.h"
#include "engine/store/recordstore.h"
#include "engine/world/records.h"

// These process records are stepped only through the hook pointers below, so their steps do
// nothing until a hook is assigned.
TPPFoundNewGoodsways PPFoundNewGoodsways{};
TPPRecalcProductionWays PPRecalcProductionWays{};
TPPCreateGoods PPCreateGoods{};

namespace goods_process_hooks {
namespace {
void NoFNG(TPPFoundNewGoodsways&) {}
void NoRPW(TPPRecalcProductionWays&) {}
void NoCG(TPPCreateGoods&) {}
void Nothing(uint32_t) {}
}  // namespace

// Every hook starts as a no-op, so ProcessGoods and the GoodsOnDestroy functions can call them
// without checks; assigning a pointer replaces that step or notice.
void (*FoundNewGoodswaysStep)(TPPFoundNewGoodsways&) = NoFNG;
void (*RecalcProductionWaysStep)(TPPRecalcProductionWays&) = NoRPW;
void (*CreateGoodsStep)(TPPCreateGoods&) = NoCG;
void (*FNGIndustryDeleted)(uint32_t) = Nothing;
void (*FNGScheduleDeleted)(uint32_t) = Nothing;
void (*FNGStationDeleted)(uint32_t) = Nothing;
void (*CGIndustryDeleted)(uint32_t) = Nothing;
void (*RPWGoodswayDeleted)(uint32_t) = Nothing;
void (*RPWIndustryDeleted)(uint32_t) = Nothing;
void (*RPWMarketDeleted)(uint32_t) = Nothing;

void InstallDefaults() {
  FoundNewGoodswaysStep = NoFNG;
  RecalcProductionWaysStep = NoRPW;
  CreateGoodsStep = NoCG;
  for (auto* hook : {&FNGIndustryDeleted, &FNGScheduleDeleted, &FNGStationDeleted, &CGIndustryDeleted,
                     &RPWGoodswayDeleted, &RPWIndustryDeleted, &RPWMarketDeleted})
    *hook = Nothing;
}
}  // namespace goods_process_hooks

// Gives RetuneProcessSpeed each process's own target and warning text; speed and passStart are
// passed by reference, so the process record may change. CreateGoods takes its target from
// PPCreateGoods.Period rather than a constant, so SetCreateGoodsPeriod moves it.
void RetuneGoodsProcess(TGoodsProcess process, int32_t& speed, uint32_t& passStart) {
  switch (process) {
    case TGoodsProcess::FoundNewGoodsways:
      RetuneProcessSpeed(speed, passStart, 15000.0L, "Warning: Goods_FNG: TPPFoundNewGoodsways.speed shuld set to: ");
      break;
    case TGoodsProcess::RecalcProductionWays:
      RetuneProcessSpeed(speed, passStart, 6000.0L,
                         "Warning: Goods_RPW: TPPRecalcProductionWays.speed shuld set to: ");
      break;
    case TGoodsProcess::FoundGoodsStation:
      RetuneProcessSpeed(speed, passStart, 15000.0L, "Warning: Goods_FGS: TPPFoundGoodsStation.speed shuld set to: ");
      break;
    case TGoodsProcess::UpdateStationRating:
      // Divided by 1000 and then multiplied by 50, not divided by 20: the two differ in the last
      // bit for some products (1060 gives 52.99.., so 53 and not 54).
      RetuneProcessSpeed(speed, passStart, 1000.0L, "Warning: Goods_USR: TPPUpdateStationRating.speed shuld set to: ",
                         50.0L);
      break;
    case TGoodsProcess::CreateGoods:
      RetuneProcessSpeed(speed, passStart, PPCreateGoods.Period, "Warning: Goods_CG: TPPCreateGoods.speed shuld set to: ");
      break;
    case TGoodsProcess::IVMove:
      RetuneProcessSpeed(speed, passStart, 500.0L, "Warning: Goods_IVMove: TPPIVMove.speed shuld set to: ");
      break;
  }
}

namespace {

// Speed steps, as many as the speed held when the process's turn came.
template <class Step>
void RunSteps(int32_t speed, Step step) {
  // A Speed of 0 or less runs no step this tick.
  for (int32_t i = 0; i < speed; ++i) step();
}

std::string Part(const char* name, int32_t speed, uint32_t cursor) {
  return std::string(name) + std::to_string(speed) + ":" + std::to_string(cursor);
}

}  // namespace

void ProcessGoods() {
  // The status text is built before any step runs, so it shows the cursors as they stood at the
  // start of the tick.
  const std::string common = " " + Part("CG:", PPCreateGoods.Speed, PPCreateGoods.IndustryCursor) + " " +
                             Part("IV:", PPIVMove.Speed, PPIVMove.StationCursor);
  // A non-zero EconomyMode picks the station-rating pair and zero picks the goods-way pair;
  // CreateGoods, IVMove and the goods event run in both modes.
  if (GameSettings.EconomyMode != 0) {
    ProcessStatus[0] = Part("FGS:", PPFoundGoodsStation.Speed, PPFoundGoodsStation.StationCursor) + " " +
                       Part("USR:", PPUpdateStationRating.Speed, PPUpdateStationRating.StationCursor) + common;
    RunSteps(PPFoundGoodsStation.Speed, [] { FoundGoodsStationStep(PPFoundGoodsStation); });
    RunSteps(PPUpdateStationRating.Speed, [] { UpdateStationRatingStep(PPUpdateStationRating); });
  } else {
    ProcessStatus[0] = Part("FNG:", PPFoundNewGoodsways.Speed, PPFoundNewGoodsways.IndustryCursor) + " " +
                       Part("RP:", PPRecalcProductionWays.Speed, PPRecalcProductionWays.GoodType) + common;
    RunSteps(PPFoundNewGoodsways.Speed, [] { goods_process_hooks::FoundNewGoodswaysStep(PPFoundNewGoodsways); });
    RunSteps(PPRecalcProductionWays.Speed,
             [] { goods_process_hooks::RecalcProductionWaysStep(PPRecalcProductionWays); });
  }
  RunSteps(PPCreateGoods.Speed, [] { goods_process_hooks::CreateGoodsStep(PPCreateGoods); });
  RunSteps(PPIVMove.Speed, [] { IVMoveStep(PPIVMove); });
  GoodsEventStep(GoodsEvent);
}

void MonthlyGoods() {
  // Months roll over here only in the simple economy: ThisMonth moves to LastMonth and restarts at
  // 0, and Served is kept as Served2.
  if (GameSettings.EconomyMode == 0) return;
  // One industry buffer is reused for every industry, which is read, changed and overwritten in
  // turn.
  const auto industry = std::make_unique<TIndustry>();
  for (uint32_t i = FindInArrayerOA(kARTypeIndustry, 0); i != 0; i = FindInArrayerOA(kARTypeIndustry, i)) {
    industry->A_Read(i);
    // No more than the 8 production entries an industry has room for, whatever its counter says.
    for (int k = 0; k < std::min<int>(industry->IndustryPCOutputCounter, kIndustryProductionRoom); ++k) {
      TIndustryProduction e = IndustryProduction(*industry, k);
      e.LastMonth = e.ThisMonth;
      e.ThisMonth = 0.0f;
      e.Served2 = e.Served;
      SetIndustryProduction(*industry, k, e);
    }
    industry->A_Overwrite();
  }
}

void GoodsOnDestroyGoodsway(uint32_t goodsway) { goods_process_hooks::RPWGoodswayDeleted(goodsway); }

// An industry can be a source and a destination, so every goods-way hook that may hold it is told,
// and the goods event as well.
void GoodsOnDestroyIndustry(uint32_t industry) {
  goods_process_hooks::FNGIndustryDeleted(industry);
  goods_process_hooks::CGIndustryDeleted(industry);
  goods_process_hooks::RPWIndustryDeleted(industry);
  EventIndustryDeleted(GoodsEvent, industry);
}

void GoodsOnDestroyMarket(uint32_t market) { goods_process_hooks::RPWMarketDeleted(market); }

void GoodsOnDestroySchedule(uint32_t schedule) { goods_process_hooks::FNGScheduleDeleted(schedule); }

void GoodsOnDestroyStation(uint32_t station) {
  goods_process_hooks::FNGStationDeleted(station);
  IVMoveStationDeleted(PPIVMove, station);
  FGSStationDeleted(PPFoundGoodsStation, station);
}

// Example: a period of 0 or -5 is refused with a warning and the old period stays; 200 becomes the
// CreateGoods target at its next retune.
bool SetCreateGoodsPeriod(int32_t period) {
  if (period <= 0) {
    SYS_Warning("Goods_CG: the period of TPPCreateGoods must be above 0, not " + std::to_string(period));
    return false;
  }
  PPCreateGoods.Period = period;
  return true;
}

void StartGoodsProcesses() {
  // Every process starts at one step per tick, with its pass timed from the current GameTime.
  for (auto [speed, start] : {std::pair{&PPFoundNewGoodsways.Speed, &PPFoundNewGoodsways.PassStart},
                              std::pair{&PPRecalcProductionWays.Speed, &PPRecalcProductionWays.PassStart},
                              std::pair{&PPFoundGoodsStation.Speed, &PPFoundGoodsStation.PassStart},
                              std::pair{&PPUpdateStationRating.Speed, &PPUpdateStationRating.PassStart},
                              std::pair{&PPCreateGoods.Speed, &PPCreateGoods.PassStart},
                              std::pair{&PPIVMove.Speed, &PPIVMove.PassStart}}) {
    *speed = 1;
    *start = GameTime;
  }
  SetCreateGoodsPeriod(kNewGameCreateGoodsPeriod);
}

// Value-initialises the six process records and clears the goods event and status text; the hook
// pointers keep whatever was assigned to them.
void ResetGoodsProcesses() {
  PPFoundNewGoodsways = {};
  PPRecalcProductionWays = {};
  PPFoundGoodsStation = {};
  PPUpdateStationRating = {};
  PPCreateGoods = {};
  PPIVMove = {};
  ResetGoodsEvent();
  ProcessStatus[0] = std::string();
}
