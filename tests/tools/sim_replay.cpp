#include "tests/tools/sim_replay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "economy/step/commands.h"
#include "economy/step/plans.h"
#include "economy/step/tick.h"
#include "economy/step/worldstate_hash.h"
#include "economy/town/development.h"
#include "engine/base/maths.h"
#include "engine/base/worldstate.h"
#include "engine/store/connectpool.h"
#include "engine/store/recordstore.h"
#include "engine/world/building.h"
#include "engine/world/records.h"
#include "network/construction/stationtracks.h"
#include "network/track/trackfields.h"
#include "platform/platform.h"
#include "tools/sample_economy.h"
#include "tools/sample_world.h"

namespace {

constexpr uint32_t kLastDueTick = 100000000;
constexpr uint16_t kReplayPlatformType = 30;
constexpr uint8_t kMostPlayers = 10;

// What a generated message leaves to the moment it is posted, as a player picks from what stands:
// the building a removal names, the street an extension runs across.
enum class TLateChoice : uint8_t { None, StandingBuilding, StreetCrossed };

struct TReplayLine {
  size_t LineNumber = 0;
  uint8_t Player = 0;
  uint32_t Due = 0;
  uint16_t Command = 0;
  TCommandPayload Payload{};
  TLateChoice Late = TLateChoice::None;
  uint32_t Draw = 0;  // StandingBuilding: which of the standing buildings, modulo their number
};

// A whole number of decimal digits only, from min to max.
bool ReadWhole(const std::string& text, uint64_t min, uint64_t max, uint64_t& value) {
  if (text.empty() || text.size() > 12) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value >= min && value <= max;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ReadPayload(const std::string& text, TCommandPayload& payload) {
  if (text.empty() || text.size() % 2 != 0 || text.size() > 2 * kCommandPayloadSize) return false;
  payload.fill(0);
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    payload[i / 2] = static_cast<uint8_t>(high * 16 + low);
  }
  return true;
}

std::vector<std::string> Fields(const std::string& text) {
  std::vector<std::string> fields;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) fields.push_back(text.substr(start, i - start));
  }
  return fields;
}

// One line of a replay file: false with the reason when it is no message; Skip when it is empty
// or a comment.
bool ParseLine(std::string text, TReplayLine& line, bool& skip, std::string& why) {
  if (!text.empty() && text.back() == '\r') text.pop_back();
  const std::vector<std::string> f = Fields(text);
  skip = f.empty() || f[0][0] == '#';
  if (skip) return true;
  if (f.size() != 4) {
    why = "expected PLAYER DUETICK COMMAND PAYLOAD, found " + std::to_string(f.size()) + " fields";
    return false;
  }
  uint64_t player = 0, due = 0, command = 0;
  if (!ReadWhole(f[0], 1, kMostPlayers, player)) {
    why = "the player \"" + f[0] + "\" is not a whole number 1..10";
    return false;
  }
  if (!ReadWhole(f[1], 1, kLastDueTick, due)) {
    why = "the due tick \"" + f[1] + "\" is not a whole number 1.." + std::to_string(kLastDueTick);
    return false;
  }
  if (!ReadWhole(f[2], 0, UINT16_MAX, command)) {
    why = "the command \"" + f[2] + "\" is not a whole number 0..65535";
    return false;
  }
  if (!ReadPayload(f[3], line.Payload)) {
    why = "the payload is not 1 to 1000 bytes written as pairs of hexadecimal digits";
    return false;
  }
  line.Player = static_cast<uint8_t>(player);
  line.Due = static_cast<uint32_t>(due);
  line.Command = static_cast<uint16_t>(command);
  return true;
}

// The messages in the order they are posted: by due tick, in the file's order within a tick. False
// (after a message on standard error naming Path) when more are due in one tick than the queue holds.
bool InPostingOrder(const std::string& path, std::vector<TReplayLine>& lines) {
  std::stable_sort(lines.begin(), lines.end(),
                   [](const TReplayLine& a, const TReplayLine& b) { return a.Due < b.Due; });
  // The queue holds 50 messages; more due in one tick would be lost with its overflow warning.
  std::map<uint32_t, size_t> perTick;
  for (const TReplayLine& l : lines) {
    if (++perTick[l.Due] > static_cast<size_t>(kCommandSlots)) {
      std::fprintf(stderr, "sim_driver: replay: %s:%zu: more than %d messages are due at tick %u\n", path.c_str(),
                   l.LineNumber, kCommandSlots, l.Due);
      return false;
    }
  }
  return true;
}

// The messages of a file in posting order. False (after a message on standard error) when the file
// cannot be read or replayed.
bool ReadReplay(const std::string& path, std::vector<TReplayLine>& lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "sim_driver: replay: cannot read %s\n", path.c_str());
    return false;
  }
  std::string text;
  for (size_t number = 1; std::getline(in, text); ++number) {
    TReplayLine line;
    bool skip = false;
    std::string why;
    if (!ParseLine(text, line, skip, why)) {
      std::fprintf(stderr, "sim_driver: replay: %s:%zu: %s\n", path.c_str(), number, why.c_str());
      return false;
    }
    line.LineNumber = number;
    if (!skip) lines.push_back(line);
  }
  if (in.bad()) {
    std::fprintf(stderr, "sim_driver: replay: cannot read %s\n", path.c_str());
    return false;
  }
  return InPostingOrder(path, lines);
}

uint32_t g_warnings = 0;
void CountWarning(const std::string& text) {
  if (text.rfind("Warning: ", 0) == 0) ++g_warnings;
  std::fprintf(stderr, "%s\n", text.c_str());
}

int CountOf(uint32_t (*find)(uint32_t, uint32_t), uint32_t type) {
  int n = 0;
  for (uint32_t i = find(type, 0); i != 0; i = find(type, i)) ++n;
  return n;
}

// The first street whose chord crosses the segment from A to B in the ground plane; 0 none.
uint32_t StreetCrossed(const TVector& a, const TVector& b) {
  for (uint32_t i = FindInArrayerBW(kARTypeWay, 0); i != 0; i = FindInArrayerBW(kARTypeWay, i)) {
    TWay w{};
    w.A_Read(i);
    if (w.Waytype != kWaytypeStreet || w.ConnectionCounter < 2) continue;
    const uint32_t c1 = w.Connections[0], c2 = w.Connections[1];
    if (c1 == 0 || c2 == 0 || c1 > ConnectArrayCount || c2 > ConnectArrayCount) continue;
    TVector at{};
    float ta = 0, tb = 0;
    if (SegmentIntersectXZ(ConnectByIndex(c1).Position, ConnectByIndex(c2).Position, b, a, at, ta, tb) == 0) return i;
  }
  return 0;
}

// A message's late choice, made from the world as it stands when the message is posted; the
// payload keeps the guess it was drawn with when nothing fits.
void ChooseLate(TReplayLine& l) {
  if (l.Late == TLateChoice::StandingBuilding) {
    std::vector<uint32_t> standing;
    for (uint32_t i = FindInArrayerBW(kARTypeBuilding, 0); i != 0; i = FindInArrayerBW(kARTypeBuilding, i))
      standing.push_back(i);
    TRemoveArgs args = UnpackCommandArgs<TRemoveArgs>(l.Payload);
    if (!standing.empty()) args.Index = standing[l.Draw % standing.size()];
    l.Payload = PackCommandArgs(args);
  } else if (l.Late == TLateChoice::StreetCrossed) {
    TExtendWayArgs args = UnpackCommandArgs<TExtendWayArgs>(l.Payload);
    if (const uint32_t way = StreetCrossed(args.A, args.B); way != 0) args.Way = way;
    l.Payload = PackCommandArgs(args);
  }
  l.Late = TLateChoice::None;
}

// What a replay left behind.
struct TReplayCounts {
  int Pending = 0;
  int Ways = 0, Buildings = 0, Depots = 0, Signals = 0, Trees = 0;
};

// Runs the messages (in posting order) in a new calendar game on flat land, each making its late
// choice as it is posted and then handed to Posted when given. False when the world cannot be made.
bool RunReplay(std::vector<TReplayLine>& lines, TReplayCounts& counts, void (*posted)(const TReplayLine&) = nullptr) {
  if (!ResetSimulationWorld()) {
    std::fprintf(stderr, "sim_driver: the record store could not be allocated\n");
    return false;
  }
  std::memset(GroundMap, 5, sizeof(GroundMap));
  sample_world::StartCalendarGame();
  StartWorldDevelopment();
  TicksPerYear = CalendarTicksPerYear();
  uint8_t players = 1;
  for (const TReplayLine& l : lines) players = std::max(players, l.Player);
  PlayerCount = players;
  for (int p = 2; p <= players; ++p) Players[p].Finances[0] = Players[1].Finances[0];
  // Station tracks stand beside platforms of their own type.
  SpecialBuildingTypes[kPlatformTypeEntry] = kReplayPlatformType;
  SetBuildingTypePrice(BuildingTypes[kReplayPlatformType], 500);
  BuildingTypeCount = std::max<uint8_t>(BuildingTypeCount, kReplayPlatformType);
  // Depots are the rail line's.
  sample_economy::SetRailDepotType();

  g_warnings = 0;
  platform::SetDebuggerSink(CountWarning);
  const uint32_t last = lines.empty() ? 0 : lines.back().Due;
  size_t next = 0;
  while (GameTime < last) {
    bool planned[kMostPlayers + 1] = {};
    for (; next < lines.size() && lines[next].Due == CommandDueTick(CommandQueue); ++next) {
      TReplayLine& l = lines[next];
      ChooseLate(l);
      PostCommand(CommandQueue, l.Player, l.Command, l.Payload);
      if (posted != nullptr) posted(l);
      planned[l.Player] = true;
    }
    GameplayTick();
    // What a player planned goes under construction at once, as the build button would have it.
    for (uint8_t p = 1; p <= players; ++p)
      if (planned[p]) CompletePlannedConstructions(p, 0, false);
  }
  platform::SetDebuggerSink(nullptr);

  counts = TReplayCounts{};
  for (const TCommandSlot& s : CommandQueue.Slots) counts.Pending += s.Player != 0;
  counts.Ways = CountOf(FindInArrayerBW, kARTypeWay);
  counts.Buildings = CountOf(FindInArrayerBW, kARTypeBuilding);
  counts.Depots = CountOf(FindInArrayerOA, kARTypeDepot);
  counts.Signals = CountOf(FindInArrayerOA, kARTypeSignal);
  counts.Trees = CountOf(FindInArrayerOA, kARTypeTree);
  return true;
}

}  // namespace

int ReplayCommands(const std::vector<std::string>& args) {
  if (args.size() != 1) return 2;
  std::vector<TReplayLine> lines;
  if (!ReadReplay(args[0], lines)) return 2;
  TReplayCounts counts;
  if (!RunReplay(lines, counts)) return 1;
  std::printf("commands=%zu\n", lines.size());
  std::printf("pending=%d\n", counts.Pending);
  std::printf("ways=%d\n", counts.Ways);
  std::printf("buildings=%d\n", counts.Buildings);
  std::printf("depots=%d\n", counts.Depots);
  std::printf("signals=%d\n", counts.Signals);
  std::printf("trees=%d\n", counts.Trees);
  std::printf("warnings=%u\n", g_warnings);
  std::printf("tick=%u\n", GameTime);
  std::printf("hash=%s\n", WorldStateHashText().c_str());
  return 0;
}

// ---- The generator

namespace {

// The lattice the generated commands build on: rails in the one square, roads in the other.
constexpr float kLatticeStep = 300.0f;
constexpr int kLatticeSide = 12;
constexpr float kRailOrigin = 2000.0f, kRoadOriginZ = 6500.0f;

class ReplayMaker {
 public:
  explicit ReplayMaker(uint32_t seed) : random_(seed) {}

  // One message.
  TReplayLine Next() {
    TReplayLine line;
    const uint32_t kind = Below(106);
    uint16_t command = 0;
    TCommandPayload p{};
    if (kind < 27) {
      command = kCmdBuildCurveWay;
      const TVector a = RailStart(), b = Near(a);
      Remember(b);
      const uint16_t word = Below(4) == 0 ? 0x0100 : 0;
      if (word == 0 && segments_.size() < 400) segments_.push_back({a, b});
      p = PackCommandArgs(TCurveWayArgs{1, static_cast<uint8_t>(Below(6) == 0), word, a, b});
    } else if (kind < 39) {
      command = kCmdBuildCurveWay;
      const TVector a = RoadPoint(), b = Near(a);
      if (streets_.size() < 400) streets_.push_back({a, b});
      p = PackCommandArgs(TCurveWayArgs{0, 0, 0, a, b});
    } else if (kind < 49) {
      command = kCmdPlaceSignal;
      p = PackCommandArgs(TSignalArgs{FinishedRail()});
    } else if (kind < 53) {
      command = kCmdRemoveSignal;
      p = PackCommandArgs(TSignalArgs{FinishedRail()});
    } else if (kind < 65) {
      command = kCmdRemoveWay;
      p = PackCommandArgs(TRemoveArgs{1 + Below(WaysGuess()), static_cast<uint8_t>(Below(4) == 0)});
    } else if (kind < 68) {
      command = kCmdRemoveBuilding;
      p = PackCommandArgs(TRemoveArgs{1 + Below(WaysGuess()), static_cast<uint8_t>(Below(4) == 0)});
      line.Late = TLateChoice::StandingBuilding;
      line.Draw = static_cast<uint32_t>(random_());
    } else if (kind < 72) {
      command = kCmdBuildWay;
      const TVector a = RailStart(), b = Step(a, 1, 0), c = Step(b, 1, Below(2) == 0 ? 1 : -1);
      Remember(b);
      Remember(c);
      p = PackCommandArgs(TThreePointArgs{0, a, b, c});
    } else if (kind < 75) {
      command = kCmdBuildRouter;
      p = PackCommandArgs(RouterIntoTrack());
    } else if (kind < 78) {
      command = kCmdBuildWayedBuilding;
      const TVector at = RailStart();
      p = PackCommandArgs(TWayedBuildingArgs{sample_economy::kRailDepotType, static_cast<uint8_t>(Below(2)), at,
                                             Below(2) == 0 ? TVector{} : Near(at)});
    } else if (kind < 82) {
      const TVector m = RoadPoint();
      const TVector a = Step(m, -1, 0), b = Step(m, 1, 0), c = Step(m, 0, 1), d = Step(m, 0, -1);
      if (Below(2) == 0) {
        command = kCmdBuildXCrossing;
        p = PackCommandArgs(TXCrossingArgs{0, a, b, c, d});
      } else {
        command = kCmdBuildTCrossing;
        p = PackCommandArgs(TThreePointArgs{0, a, b, c});
      }
    } else if (kind < 86) {
      command = kCmdBuildStationTrack;
      const TVector a = RailStart(), b = Step(a, 0, 1 + static_cast<int>(Below(2)));
      Remember(b);
      p = PackCommandArgs(TStationTrackArgs{a, b, Below(3) == 0 ? 1 + Below(4) : 0});
    } else if (kind < 89) {
      command = kCmdRebuildWay;
      const TVector at = RailStart();
      p = PackCommandArgs(TRebuildWayArgs{0, {at.x, 400.0f, at.z - 300.0f}, {0.0f, -400.0f, 300.0f}});
    } else if (kind < 92) {
      command = kCmdConvertToStationTrack;
      p = PackCommandArgs(TConvertArgs{1 + Below(WaysGuess()), 0});
    } else if (kind < 96) {
      command = kCmdPlantTree;
      p = PackCommandArgs(TPlantTreeArgs{RoadPoint(), static_cast<uint8_t>(Below(4))});
    } else if (kind < 100) {
      command = kCmdRaiseLowerTerrain;
      const int32_t column = 20 + static_cast<int32_t>(Below(60)), row = 20 + static_cast<int32_t>(Below(80));
      p = PackCommandArgs(TTerrainArgs{column, row, Below(2) == 0 ? 5 : -5});
    } else {
      // A road from a point beside a street drawn before, ending on it or running on across it.
      TVector at, side;
      OnStreet(at, side);
      const TVector target = Beside(at, side, 1.0f);
      if (kind < 103) {
        command = kCmdExtendWayAtPick;
        p = PackCommandArgs(TPickTargetArgs{0, {at.x, 400.0f, at.z - 300.0f}, {0.0f, -400.0f, 300.0f}, target});
      } else {
        command = kCmdExtendWay;
        p = PackCommandArgs(TExtendWayArgs{0, Beside(at, side, -1.0f), target, 1 + Below(WaysGuess())});
        line.Late = TLateChoice::StreetCrossed;
      }
    }
    if (command == kCmdBuildCurveWay || command == kCmdBuildWay || command == kCmdBuildXCrossing ||
        command == kCmdBuildTCrossing || command == kCmdBuildStationTrack || command == kCmdBuildRouter ||
        command == kCmdBuildWayedBuilding || command == kCmdExtendWayAtPick || command == kCmdExtendWay)
      ++builds_;
    // A few messages a tick, a few ticks apart, sometimes a longer pause (what is built is
    // finished 100 ticks after it was started).
    if (inTick_ >= 4 || Below(3) == 0) {
      due_ += 1 + Below(4) + (Below(8) == 0 ? Below(50) : 0);
      inTick_ = 0;
    }
    ++inTick_;
    line.Player = Below(10) == 0 ? 2 : 1;
    line.Due = due_;
    line.Command = command;
    line.Payload = p;
    return line;
  }

  // A message as a line of a replay file.
  static std::string Text(const TReplayLine& l) {
    return std::to_string(l.Player) + " " + std::to_string(l.Due) + " " + std::to_string(l.Command) + " " +
           Hex(l.Payload);
  }

 private:
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(random_() % n); }

  TVector Lattice(float x0, float z0) {
    return {x0 + kLatticeStep * static_cast<float>(Below(kLatticeSide)), 0.0f,
            z0 + kLatticeStep * static_cast<float>(Below(kLatticeSide))};
  }
  TVector RoadPoint() { return Lattice(kRailOrigin, kRoadOriginZ); }
  // A rail point built on before (most of the time), else a new one on the lattice.
  TVector RailStart() {
    if (!rail_.empty() && Below(4) != 0) return rail_[Below(static_cast<uint32_t>(rail_.size()))].Point;
    const TVector p = Lattice(kRailOrigin, kRailOrigin);
    Remember(p);
    return p;
  }
  // A rail point whose ways may be finished by now (built on more than 100 ticks ago), else any.
  TVector FinishedRail() {
    std::vector<TVector> old;
    for (const TRailPoint& r : rail_)
      if (r.Due + 110 < due_) old.push_back(r.Point);
    if (old.empty()) return RailStart();
    return old[Below(static_cast<uint32_t>(old.size()))];
  }
  void Remember(const TVector& p) {
    if (rail_.size() < 400) rail_.push_back({p, due_});
  }
  static TVector Step(const TVector& p, int dx, int dz) {
    return {p.x + kLatticeStep * static_cast<float>(dx), p.y, p.z + kLatticeStep * static_cast<float>(dz)};
  }
  // A lattice point one to three steps from P, never P itself.
  TVector Near(const TVector& p) {
    for (;;) {
      const int dx = static_cast<int>(Below(7)) - 3, dz = static_cast<int>(Below(7)) - 3;
      if (dx != 0 || dz != 0) return Step(p, dx, dz);
    }
  }
  // A switch into the middle of a straight rail curve drawn before (the ray falls on it from above and
  // behind), branching off ahead to one side; any point when none was drawn yet.
  TRouterArgs RouterIntoTrack() {
    TVector a = RailStart(), b = Near(a);
    if (!segments_.empty()) {
      const TSegment& s = segments_[Below(static_cast<uint32_t>(segments_.size()))];
      a = s.A;
      b = s.B;
    }
    const float dx = b.x - a.x, dz = b.z - a.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    const float ux = dx / length, uz = dz / length, side = Below(2) == 0 ? 1.0f : -1.0f;
    const TVector middle{(a.x + b.x) / 2.0f, 0.0f, (a.z + b.z) / 2.0f};
    const TVector target{middle.x + 400.0f * ux - 200.0f * side * uz, 0.0f, middle.z + 400.0f * uz + 200.0f * side * ux};
    return TRouterArgs{0, {middle.x, 400.0f, middle.z - 300.0f}, {0.0f, -400.0f, 300.0f}, target,
                       static_cast<uint8_t>(Below(4) == 0)};
  }

  // A point on a street drawn before (any of nine along it; a lattice point when none was drawn)
  // and the unit vector across it in the ground plane, to either side.
  void OnStreet(TVector& at, TVector& side) {
    TSegment s{RoadPoint(), {}};
    s.B = Near(s.A);
    if (!streets_.empty()) s = streets_[Below(static_cast<uint32_t>(streets_.size()))];
    const float t = static_cast<float>(1 + Below(9)) / 10.0f;
    at = {s.A.x + (s.B.x - s.A.x) * t, 0.0f, s.A.z + (s.B.z - s.A.z) * t};
    const float dx = s.B.x - s.A.x, dz = s.B.z - s.A.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    const float sign = Below(2) == 0 ? 1.0f : -1.0f;
    side = {-dz / length * sign, 0.0f, dx / length * sign};
  }
  // A point on the Sign side of the street at At: 50 to 450 away across it, or now and then the
  // lattice point nearest to such a point, where a road may end already.
  TVector Beside(const TVector& at, const TVector& side, float sign) {
    const float distance = 50.0f * static_cast<float>(1 + Below(9)) * sign;
    TVector p{at.x + side.x * distance, 0.0f, at.z + side.z * distance};
    if (Below(3) == 0) {
      p.x = kRailOrigin + kLatticeStep * std::nearbyint((p.x - kRailOrigin) / kLatticeStep);
      p.z = kRoadOriginZ + kLatticeStep * std::nearbyint((p.z - kRoadOriginZ) / kLatticeStep);
    }
    return p;
  }

  // The ways there may be: a few per construction so far.
  uint32_t WaysGuess() const { return 4 + 3 * builds_; }

  // The payload's bytes up to its last non-zero one (at least one byte).
  static std::string Hex(const TCommandPayload& p) {
    size_t n = p.size();
    while (n > 1 && p[n - 1] == 0) --n;
    std::string text;
    char pair[3];
    for (size_t i = 0; i < n; ++i) {
      std::snprintf(pair, sizeof(pair), "%02x", p[i]);
      text += pair;
    }
    return text;
  }

  struct TRailPoint {
    TVector Point;
    uint32_t Due;
  };
  struct TSegment {
    TVector A, B;
  };
  std::mt19937 random_;
  std::vector<TRailPoint> rail_;
  std::vector<TSegment> segments_;
  std::vector<TSegment> streets_;
  uint32_t builds_ = 0;
  uint32_t due_ = 1;
  int inTick_ = 0;
};

// The two numbers that start a generator's arguments: SEED (any u32) and COUNT (0..100000).
bool ReadSeedAndCount(const std::string& seedText, const std::string& countText, uint32_t& seed, uint32_t& count) {
  uint64_t s = 0, c = 0;
  if (!ReadWhole(seedText, 0, UINT32_MAX, s) || !ReadWhole(countText, 0, 100000, c)) return false;
  seed = static_cast<uint32_t>(s);
  count = static_cast<uint32_t>(c);
  return true;
}

// The COUNT messages drawn from SEED, their late choices still to make.
std::vector<TReplayLine> Draw(uint32_t seed, uint32_t count) {
  ReplayMaker maker(seed);
  std::vector<TReplayLine> lines(count);
  for (uint32_t i = 0; i < count; ++i) {
    lines[i] = maker.Next();
    lines[i].LineNumber = i + 1;
  }
  return lines;
}

}  // namespace

int ReplaySeeds(const std::vector<std::string>& args) {
  uint32_t first = 0, last = 0, count = 0;
  if (args.size() != 3 || !ReadSeedAndCount(args[0], args[2], first, count) ||
      !ReadSeedAndCount(args[1], args[2], last, count) || last < first)
    return 2;
  for (uint32_t seed = first;; ++seed) {
    // The seed is out before its run, so a fatal stop names the seed that led there.
    std::printf("seed=%u\n", seed);
    std::fflush(stdout);
    std::vector<TReplayLine> lines = Draw(seed, count);
    TReplayCounts counts;
    if (!InPostingOrder("seed " + std::to_string(seed), lines)) return 1;
    if (!RunReplay(lines, counts)) return 1;
    std::printf("seed=%u commands=%u pending=%d ways=%d depots=%d signals=%d warnings=%u tick=%u\n", seed, count,
                counts.Pending, counts.Ways, counts.Depots, counts.Signals, g_warnings, GameTime);
    if (seed == last) break;
  }
  return 0;
}

int GenerateReplay(const std::vector<std::string>& args) {
  uint32_t seed = 0, count = 0;
  if (args.size() != 2 || !ReadSeedAndCount(args[0], args[1], seed, count)) return 2;
  // The late choices are made in a run of the messages; each line is out as it is posted, so a run
  // that stops leaves the file up to the message that stopped it.
  std::vector<TReplayLine> lines = Draw(seed, count);
  TReplayCounts counts;
  if (!InPostingOrder("seed " + std::to_string(seed), lines)) return 1;
  std::printf("# sim_driver replay-gen %s %s: PLAYER DUETICK COMMAND PAYLOAD\n", args[0].c_str(), args[1].c_str());
  return RunReplay(lines, counts, [](const TReplayLine& l) {
    std::printf("%s\n", ReplayMaker::Text(l).c_str());
    std::fflush(stdout);
  }) ? 0 : 1;
}
