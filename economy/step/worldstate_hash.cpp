/*
 * Builds a hash of the simulation state and resets the world to a start that repeats exactly.
 * THashWriter folds bytes in a fixed order, writing multi-byte values low byte first.
 * WorldStateHash walks the calendar, weather, players and towns, the record store, the pools, the
 * command queue, news, windows, registered world parts and maps, always in that order.
 * ResetSimulationWorld swaps the platform tick source for a counting clock and runs the resets,
 * the service installers and the reset of each registered part. It sets the seed last.
 * RegisterWorldPart adds a named part to both the reset and the hash, so equal runs give equal
 * hashes.
 */
#include "economy/step/worldstate_hash.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "economy/messages/news.h"
#include "economy/messages/newspaper.h"
#include "economy/money/bank.h"
#include "economy/step/commands.h"
#include "economy/step/services.h"
#include "economy/step/tick.h"
#include "economy/windows/gamewindows.h"
#include "engine/base/random.h"
#include "engine/base/worldstate.h"
#include "engine/gui/mousemode.h"
#include "engine/store/connectpool.h"
#include "engine/store/nodepool.h"
#include "engine/store/recordstore.h"
#include "engine/store/trainpool.h"
#include "network/construction/limits.h"
#include "network/services.h"
#include "platform/platform.h"

// Each byte is XORed into the state, and the state is then multiplied by the constant. Every step
// depends on the one before, so the same bytes in another order give another value. A count of 0
// leaves the state as it is.
void THashWriter::Bytes(const void* data, size_t count) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < count; ++i) {
    hash_ ^= p[i];
    hash_ *= 1099511628211ull;
  }
}

// The value is split low byte first, so the hash does not depend on the host's byte order: 0x1234
// goes in as 0x34, then 0x12.
void THashWriter::U16(uint16_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  Bytes(b, 2);
}

void THashWriter::U32(uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
  Bytes(b, 4);
}

// The bit pattern is hashed, so 0.0 and -0.0 differ. memcpy reads the bits without reading a float
// through an integer pointer.
void THashWriter::F32(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  U32(bits);
}

namespace {

// The clock of a reset world: it starts at the same value and moves on by one at every reading, so
// whatever reads it (the news reseed the generator from it) reads the same in every run.
constexpr uint32_t kClockStart = 1000;
uint32_t g_clock = kClockStart;
// Returns the value and then counts up: the first reading after a reset is 1000, the next 1001.
uint32_t SimulationClock() { return g_clock++; }

// Built on first call, so a RegisterWorldPart call made while another unit is still being
// statically initialised finds the vector already constructed.
std::vector<TWorldPart>& Parts() {
  static std::vector<TWorldPart> parts;
  return parts;
}

template <size_t N>
void ShortText(THashWriter& h, const ShortString<N>& s) {
  h.U8(s.len);
  h.Bytes(s.data, N);
}

// The records are packed: their array fields are read element by element through the record, by
// value, never through a pointer of their element type.
#define HASH_EACH(h, record, field, put)                                               \
  for (size_t i_ = 0; i_ < sizeof((record).field) / sizeof((record).field[0]); ++i_) \
    (h).put((record).field[i_])

void Calendar(THashWriter& h) {
  h.U32(GameTime);
  h.I32(GameDay);
  h.I32(GameMonth);
  h.I32(GameYear);
  h.U8(NewMonth);
  h.U8(NewYear);
  h.I32(TicksPerYear);
  h.U8(GameRunning);
  h.Bytes(SimSwitches, sizeof(SimSwitches));
  h.U8(FreeBuildMode);
  h.U8(EconomyHold);
  h.U32(EconomyHoldCount);
  h.U8(MoneyRefill);
  h.U32(RandSeed);
}

void WeatherState(THashWriter& h) {
  const TWeather& w = Weather;
  h.Vec(w.LightDirection);
  h.Vec(w.RawLightDirection);
  h.Vec(w.ParticleDrift);
  h.U8(w.Kind);
  h.U8(w.PreviousKind);
  h.F32(w.Intensity);
  h.I32(w.IntensityLevel);
  h.F32(w.IntensityStep);
  h.F32(w.Value4);
  h.U8(w.Byte1);
  h.Bytes(w.Colour, 4);
  HASH_EACH(h, w, SkyColour, F32);
  h.F32(w.AmbientCeiling);
  h.F32(w.LightFactor);
  h.F32(w.BaseLightFactor);
  h.U8(w.Byte2);
  h.F32(w.ViewDistance1);
  h.F32(w.ViewDistance2);
  h.I32(w.NextChange);
  h.U8(w.Raining);
}

void Year(THashWriter& h, const TYearFinance& y) {
  h.Ext(y.Balance);
  h.F32(y.GoodsValueA);
  h.F32(y.GoodsValueB);
  // Reserved blocks are hashed as raw bytes, so any change inside them also changes the hash.
  h.Bytes(y.Reserved18, sizeof(y.Reserved18));
  h.U16(y.Year);
  h.Bytes(y.Reserved30, sizeof(y.Reserved30));
  HASH_EACH(h, y, RailStats, F32);
  HASH_EACH(h, y, RoadStats, F32);
  h.Bytes(y.Reserved176, sizeof(y.Reserved176));
  for (float v : {y.CreditInterest, y.OverdraftInterest, y.InterestIncome, y.Prizes, y.BuildingValue, y.WayValue,
                  y.VehicleValue, y.Credit, y.RailLength, y.RoadLength})
    h.F32(v);
}

void PlayersAndTowns(THashWriter& h) {
  h.U8(PlayerCount);
  h.U8(LocalPlayer);
  h.U8(ActPlayer);
  h.U8(ActCity);
  // All ten player slots and all hundred town slots are hashed from index 1, whether in use or
  // not. PlayerCount and CityCount do not limit them.
  for (int p = 1; p <= 10; ++p) {
    const TPlayer& pl = Players[p];
    ShortText(h, pl.Name);
    ShortText(h, pl.FirmName);
    h.U32(pl.CameraFollowVehicle);
    h.U32(pl.CameraFollowVehicle2);
    h.Vec({pl.Camera.X, pl.Camera.Y, pl.Camera.Z});
    h.F32(pl.Camera.Roll);
    h.F32(pl.Camera.Gier);
    h.F32(pl.Camera.Nick);
    h.Ext(pl.Money);
    h.Ext(pl.PrevCost);
    h.U8(pl.CameraFollowing);
    h.U32(pl.CompanyBuilding);
    h.I32(pl.DeadlineYear);
    h.I32(pl.DeadlineMonth);
    h.U8(pl.CreditRefusedShown);
    h.Bytes(pl.Reserved, sizeof(pl.Reserved));
    for (const TYearFinance& y : pl.Finances) Year(h, y);
  }
  h.I32(CityCount);
  for (int c = 1; c <= 100; ++c) {
    const TCity& city = Cities[c];
    ShortText(h, city.Name);
    h.Vec(city.Position);
    h.Ext(city.Budget);
    HASH_EACH(h, city, IndustryWeights, U32);
    HASH_EACH(h, city, Population, I32);
    HASH_EACH(h, city, Waiting, I32);
    HASH_EACH(h, city, FreeHousing, I32);
    h.U8(city.Era);
    h.Bytes(city.WishBits, sizeof(city.WishBits));
    h.Bytes(city.Reserved, sizeof(city.Reserved));
    h.I32(city.Radius);
    h.I32(city.Size);
    h.I32(city.BaseSize);
    h.I32(city.YearValue);
  }
}

void Store(THashWriter& h) {
  // Each store's id goes in before its entries, and each entry's index, kind and byte count go
  // before its image. The same bytes moved to another entry or store therefore give a different
  // stream.
  for (ArrayerId id : {ArrayerId::BW, ArrayerId::OA, ArrayerId::Rest, ArrayerId::Static}) {
    h.U8(static_cast<uint8_t>(id));
    ForEachArrayerEntry(id, [&h](uint32_t index, uint16_t kind, const uint8_t* image, uint32_t bytes) {
      h.U32(index);
      h.U16(kind);
      h.U32(bytes);
      h.Bytes(image, bytes);
    });
  }
}

void Pools(THashWriter& h) {
  for (uint32_t n = 1; n <= NodeArrayCount; ++n) {
    const TNode& node = NodeByIndex(n);
    // Nodes with Used 0 are skipped, index included, so the contents of free node slots never
    // enter the hash.
    if (node.Used == 0) continue;
    h.U32(n);
    h.Vec(node.Position);
    HASH_EACH(h, node, PrevLinks, U32);
    HASH_EACH(h, node, NextLinks, U32);
    HASH_EACH(h, node, LinkValues, U32);
    h.U32(node.Way);
    HASH_EACH(h, node, NetValues, U32);
    h.U32(node.Signal);
    h.U8(node.PrevLinkCount);
    h.U8(node.NextLinkCount);
    h.U8(node.Used);
    h.U8(node.Flags);
  }
  for (uint32_t c = FindNextConnect(0); c != 0; c = FindNextConnect(c)) {
    const TConnect& con = ConnectByIndex(c);
    h.U32(c);
    h.U8(con.WayType);
    h.U8(con.Used);
    h.Bytes(con.NetBytes, 2);
    h.Vec(con.Position);
    h.U32(con.NetValue);
    h.U32(con.WayA);
    h.U32(con.WayB);
    h.U32(con.JunctionBuilding);
  }
  for (uint32_t t = FindNextTrain(0); t != 0; t = FindNextTrain(t)) {
    const TTrain& tr = TrainByIndex(t);
    h.U32(t);
    h.U32(tr.Index);
    h.U8(tr.VBT_Type);
    h.U8(tr.ScheduleState);
    h.U8(tr.CurrentStop);
    h.U8(tr.VehicleCount);
    h.U32(tr.Schedule);
    HASH_EACH(h, tr, Vehicles, U32);
    HASH_EACH(h, tr, NodesAhead, U32);
    h.U32(tr.CurrentNode);
    h.U32(tr.NextNode);
    h.U32(tr.ClosingNode);
    h.U32(tr.Timer);
    h.U32(tr.LastStopTick);
    h.U32(tr.Path);
    h.U32(tr.TargetStation);
    h.F32(tr.DistanceOnLink);
    h.F32(tr.PowerRatio);
    h.F32(tr.MaxSpeed);
    h.F32(tr.Speed);
    h.F32(tr.TargetSpeed);
    h.F32(tr.Speed2);
    h.U32(tr.TotalWeight);
    h.F32(tr.DistanceSinceStop);
    h.F32(tr.BrakeDeceleration);
    h.F32(tr.RevenueThisYear);
    h.F32(tr.RevenueLastYear);
    h.U32(tr.BlockedSince);
    h.Bytes(tr.Reserved336, sizeof(tr.Reserved336));
    h.U8(tr.Owner);
    h.U8(tr.Reversed);
    h.U8(tr.State);
    h.U8(tr.Reserved351);
  }
}

void Queue(THashWriter& h) {
  const TCommandQueue& q = CommandQueue;
  h.U32(q.Delay);
  h.U8(q.Sequence);
  // Every slot is hashed, free or not, with its payload as raw bytes.
  for (const TCommandSlot& slot : q.Slots) {
    h.U8(slot.Player);
    h.U8(slot.Sequence);
    h.U16(slot.Command);
    h.U32(slot.DueTick);
    h.Bytes(&slot.Payload, sizeof(slot.Payload));
  }
}

// The length goes first, so "ab" followed by "c" hashes differently from "a" followed by "bc".
void Text(THashWriter& h, const std::string& s) {
  h.U32(static_cast<uint32_t>(s.size()));
  h.Bytes(s.data(), s.size());
}
// A short string by its text only: the bytes past its length are what an earlier, longer text left.
template <size_t N>
void TextOf(THashWriter& h, const ShortString<N>& s) {
  Text(h, s.str());
}

// A window of the tree: where it is, whether it shows, its state.
void Window(THashWriter& h, const TControl3D& w) {
  h.I32(w.X);
  h.I32(w.Y);
  h.I32(w.Width);
  h.I32(w.Height);
  h.U8(w.Visible);
  h.U32(w.StateValue);
  h.U8(w.StateByte);
}

// The news: the remembered once-only events block by block, the gag and date timers, the date
// codes and the file named, the newspaper queue and window and the waiting ticker lines.
void NewsState(THashWriter& h) {
  h.U32(static_cast<uint32_t>(NewsEventList.size()));
  for (const auto& block : NewsEventList) {
    h.U8(block->Count);
    // These loops stop at the smaller of the stored count and the room, so a count above the room
    // reads no further than the array.
    for (int i = 0; i < block->Count && i < kNewsBlockRoom; ++i) {
      const TNewsEventBlock::Entry& e = block->Entries[i];
      h.U8(e.Kind);
      for (uint32_t v : e.P) h.U32(v);
    }
  }
  h.I32(NextGimmickTick);
  h.I32(LastNewsDay);
  h.U8(DateEventCodes.Count);
  for (int i = 0; i < DateEventCodes.Count && i < kDateEventRoom; ++i) h.U32(DateEventCodes.Codes[i]);
  TextOf(h, NewsFileName);
  h.U8(NewspaperQueue.Count);
  for (int i = 0; i < NewspaperQueue.Count && i < kNewspaperQueueRoom; ++i) {
    TextOf(h, NewspaperQueue.Pages[i].Headline);
    TextOf(h, NewspaperQueue.Pages[i].Picture);
  }
  Window(h, NewspaperWindow);
  Text(h, NewspaperWindow.Headline);
  Text(h, NewspaperWindow.Picture);
  h.U16(NewspaperWindow.PictureSlot);
  h.U8(NewspaperWindow.PictureFlag);
  h.U8(TickerLines.Count);
  for (int i = 0; i < TickerLines.Count && i < kTickerRoom; ++i) TextOf(h, TickerLines.Lines[i]);
  h.U32(TickerLines.FirstArrived);
}

// The windows the step opens and closes (the bank message, the message box and which window is
// modal, the year report, the windows that show world records) and the user interface's state
// that the step moves (the tool's mode and points, the sky's cloud offsets).
void WindowsAndInterface(THashWriter& h) {
  const TBankMessageWindow& b = BankMessageWindow;
  Window(h, b);
  Text(h, b.Caption);
  h.U8(b.Kind);
  for (float v : {b.Amount, b.RatePercent, b.Credit, b.CompanyValue, b.MonthlyInterest}) h.F32(v);
  h.U32(b.Shown);
  Window(h, MessageBox3D);
  TextOf(h, MessageBox3D.Title);
  h.U8(MessageBox3D.Kind);
  h.U32(MessageBox3D.Value);
  h.U8(MessageBox3D.Code);
  // The modal and focus windows by what they are, never by address.
  const TControl3D* const known[] = {&MessageBox3D, &BankMessageWindow, &NewspaperWindow, &YearReportWindow};
  for (const TControl3D* w : {ModalWindow, FocusWindow, PreviousFocusWindow}) {
    // 0 means no window, 1 to 4 the known windows in array order, and 255 any other window. An
    // address would differ from run to run.
    uint8_t which = w == nullptr ? 0 : 255;
    for (uint8_t k = 0; k < 4; ++k)
      if (w == known[k]) which = static_cast<uint8_t>(k + 1);
    h.U8(which);
  }
  Window(h, YearReportWindow);
  h.U8(YearReportWindow.Page);
  Window(h, DepotWindow);
  h.U32(DepotWindow.Depot);
  for (const TIndustryWindow3D& w : IndustryWindows) {
    Window(h, w);
    h.U32(w.Industry);
    for (uint32_t c : w.Counters) h.U32(c);
  }
  for (const TTrainWindow3D& w : TrainWindows) {
    Window(h, w);
    h.U32(w.Train);
  }
  Window(h, TrainListWindow);
  h.U32(static_cast<uint32_t>(TrainList.Trains.size()));
  for (uint32_t t : TrainList.Trains) h.U32(t);
  h.U8(MouseMode);
  h.U8(MouseModeChanged);
  h.U16(MouseCursor);
  h.U16(SelectedBuildingType);
  for (const TVector& p : PlacementPoints) h.Vec(p);
  h.U8(FixedPickActive);
  TextOf(h, StatusLine);
  for (float s : SkyScroll) h.F32(s);
}

// Row by row: for each x, that row's heights as 16 bits, then its ground, water, flag and shading
// bytes. Only the low 16 bits of each height enter.
void Maps(THashWriter& h) {
  for (int x = 0; x < kMapSize; ++x) {
    for (int z = 0; z < kMapSize; ++z) h.U16(static_cast<uint16_t>(HeightMap[x][z]));
    h.Bytes(GroundMap[x], kMapSize);
    h.Bytes(WaterMap[x], kMapSize);
    h.Bytes(CellFlags[x], kMapSize);
    h.Bytes(ShadingMap[x], kMapSize);
  }
}

#undef HASH_EACH

}  // namespace

// A name already registered is replaced in place and keeps its position in the reset and hash
// order. A new name is appended. Names are compared as C strings.
void RegisterWorldPart(const TWorldPart& part) {
  for (TWorldPart& p : Parts()) {
    if (std::strcmp(p.Name, part.Name) == 0) {
      p = part;
      return;
    }
  }
  Parts().push_back(part);
}

bool ResetSimulationWorld(uint32_t seed) {
  // The clock is reset before it becomes the tick source and before the news reset, so every
  // reading during the resets starts from 1000.
  g_clock = kClockStart;
  platform::SetTickSource(SimulationClock);
  ResetWorldState();
  // The store is initialised only if it is not ready. If that fails, false is returned and nothing
  // after this line runs, though the clock and world state are already reset.
  if (!ArrayerReady() && !ArrayerInit()) return false;
  ArrayerReset();
  InitUserInterface();
  ResetNews();
  ResetNewspaper();
  ResetBankMessage();
  ResetGameWindows();
  // A new game reads the news file of the data folder: its date items become the days of date news.
  SetNewsFile(kDefaultNewsFile);
  InstallEconomyServices();
  InstallNetworkServices();
  // Runs after both installers, so the warning lists only hooks that neither of them set.
  step_hooks::WarnAtDefault();
  InitWayConstruction();
  ResetCommandQueue();
  // Parts are reset after the core state, in registration order. A part without Reset is passed
  // over.
  for (const TWorldPart& p : Parts())
    if (p.Reset) p.Reset();
  // The seed is set last, so no reset before it can overwrite it.
  RandSeed = seed;
  return true;
}

uint64_t WorldStateHash() {
  THashWriter h;
  Calendar(h);
  WeatherState(h);
  PlayersAndTowns(h);
  Store(h);
  Pools(h);
  Queue(h);
  NewsState(h);
  WindowsAndInterface(h);
  for (const TWorldPart& p : Parts()) {
    // The name goes in even when the part has no Hash, so registering a part changes the hash on
    // its own.
    h.Bytes(p.Name, std::strlen(p.Name));
    if (p.Hash) p.Hash(h);
  }
  Maps(h);
  return h.Value();
}

std::string WorldStateHashText() {
  // 16 hex digits plus the terminating zero. The zero padding keeps the text at exactly 16
  // characters.
  char text[17];
  std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(WorldStateHash()));
  return text;
}
