// The game's script commands. Every command takes all its arguments off the stack first; numbers
// that a script gives (parts, registers, list entries, trains, a distance reference) are checked,
// and a command given one outside its range does nothing (a function still leaves its result).
#include "script/gamecommands.h"

#include <cmath>
#include <cstring>
#include <string>

#include "engine/render/graphics.h"
#include "engine/base/worldstate.h"
#include "engine/store/nodepool.h"
#include "engine/store/recordstore.h"
#include "engine/store/trainpool.h"
#include "script/hostcommands.h"
#include "script/interpreter.h"
#include "script/sdatabase.h"

// Indexed by part number from 1 to kScriptParts; entry 0 is never reached, since PartValid and
// PlacedPart reject part 0.
TPlacement MeshPartTransforms[kScriptParts + 1];
// Upper bound for PlacedPart: parts above this count are refused even when below kScriptParts.
int32_t PartCount = 0;
TMesh2 PartMeshes[kScriptParts + 1];
TIndexList PartTextureLists[kScriptParts + 1];
int32_t NodeRegisters[kScriptRegisters + 1];
TVector CoordRegisters[kScriptRegisters + 1];
int32_t MipLevel = 0;
int32_t SParam1 = 0, SParam2 = 0, SParam3 = 0, SParam4 = 0;
uint32_t ScriptTime = 0;
// Only entries 1 to 4 are bound, to bvar1 to bvar4; entry 0 is untouched here.
int32_t BvarStorage[5];
TVehicle CurrentVehicle;
int32_t CurrentTrain = 0;
// Set by LoadTrain and read by the speed commands, while CurrentTrain steers the network lookups,
// so the two can name different trains.
int32_t CommandTrain = 0;
TDepot* CurrentDepot = nullptr;
TBuilding* CurrentBuilding = nullptr;
// Stays -1, and the BvarIndices stay -1, until RegisterGameHostNames runs; BindBuildingVars skips
// negative indices.
int32_t FrameVarIndex = -1;
int32_t BvarIndices[5] = {-1, -1, -1, -1, -1};

// ---- The network's defaults

namespace {

// Leaves the output point as the caller passed it.
void DefaultPointBetweenNodes(uint32_t, uint32_t, TVector&, float) {}

void DefaultPointOnWayCurve(uint32_t, uint32_t, int32_t, float, TVector&) {}
// Returning 0 means no branch, which GameNextNode treats as a failure.
uint8_t DefaultNextLinkOnPath(uint32_t, const uint32_t*, int) { return 0; }
bool DefaultCursorMove(TScriptCursor&, const TVector&, TVector&, uint32_t, float) { return false; }

// Takes the pose's position from the first point and ignores the second.
void DefaultOrientationFromPoints(TPlacement& pose, const TVector& front, const TVector&) {
  pose.X = front.x;
  pose.Y = front.y;
  pose.Z = front.z;
}

void DefaultReleaseTrain(TDepot&, uint32_t) {}

// PartValid accepts any part slot, while PlacedPart also requires the part to be within PartCount.
bool PartValid(int32_t part) { return part >= 1 && part <= kScriptParts; }
bool PlacedPart(int32_t part) { return part >= 1 && part <= PartCount && part <= kScriptParts; }

}  // namespace

namespace {
// Aggregate order must follow TScriptNetwork's fields; the one cursor default fills both the
// forward and the backward cursor entries.
constexpr TScriptNetwork kDefaultScriptNetwork = {
    DefaultPointBetweenNodes, DefaultPointOnWayCurve,       DefaultNextLinkOnPath, DefaultCursorMove,
    DefaultCursorMove,        DefaultOrientationFromPoints, DefaultReleaseTrain};
}  // namespace

TScriptNetwork ScriptNetwork = kDefaultScriptNetwork;

// Puts back the no-op defaults over whatever network was installed in ScriptNetwork.
void InstallDefaultScriptNetwork() { ScriptNetwork = kDefaultScriptNetwork; }

bool ScriptNodeValid(uint32_t n) { return MemNodeArray != nullptr && NodeInPool(n); }

// n < 1 is rejected before the cast, so a negative number cannot wrap to a large train index.
TTrain* ScriptTrain(int32_t n) {
  if (MemTraindataArray == nullptr || n < 1 || !IsTrainUsed(static_cast<uint32_t>(n))) return nullptr;
  return &TrainByIndex(static_cast<uint32_t>(n));
}

// ---- The game's view of the world: the node pool and the network, by node numbers

namespace {

TPlacement* GamePlacedPart(int32_t part) { return PlacedPart(part) ? &MeshPartTransforms[part] : nullptr; }
// Orientation only needs a valid slot, not a placed part.
TPlacement* GameOrientedPart(int32_t part) { return PartValid(part) ? &MeshPartTransforms[part] : nullptr; }

// No slot check here; the stored int is cast as is, and ScriptNodeValid judges the result where it
// matters.
uint32_t RegisterNode(int32_t slot) { return static_cast<uint32_t>(NodeRegisters[slot]); }

void GameReadNode(int32_t node, int32_t slot) { NodeRegisters[slot] = node; }

// The next node on the current train's way: the train's nodes ahead decide a branch.
bool GameNextNode(int32_t slot, int32_t target) {
  // A register holding an invalid node fails before any network lookup.
  const uint32_t node = RegisterNode(slot);
  if (!ScriptNodeValid(node)) return false;
  const TTrain* t = ScriptTrain(CurrentTrain);
  // With no current train the lookup gets a null list and a count of -1.
  const uint8_t link = ScriptNetwork.NextLinkOnPath(node, t ? t->NodesAhead : nullptr, t ? kTrainNodesAhead - 1 : -1);
  if (link != 1 && link != 2) return false;
  // Link 1 takes NextLinks[0] and link 2 takes NextLinks[1]; the target register is written only
  // on success.
  NodeRegisters[target] = static_cast<int32_t>(NodeByIndex(node).NextLinks[link - 1]);
  return true;
}

void GamePointBetween(int32_t a, int32_t b, float dist, TVector& out) {
  ScriptNetwork.PointBetweenNodes(RegisterNode(a), RegisterNode(b), out, dist);
}

void GameCurvePoint(int32_t a, int32_t b, int32_t segments, float dist, TVector& out) {
  ScriptNetwork.PointOnWayCurve(RegisterNode(a), RegisterNode(b), segments, dist, out);
}

void GameCopyNode(int32_t from, int32_t to) { NodeRegisters[to] = NodeRegisters[from]; }

bool GameMoveCursor(bool forward, int32_t a, int32_t b, float& dist, const TVector& p, float step, TVector& out) {
  // Static, so any cursor fields besides PrevNode, CurNode and Dist carry over from the previous
  // call.
  static TScriptCursor cursor{};
  cursor.PrevNode = RegisterNode(a);
  cursor.CurNode = RegisterNode(b);
  cursor.Dist = dist;
  bool moved = false;
  // If either node is invalid nothing moves, but dist and both registers are still written back
  // unchanged.
  if (ScriptNodeValid(cursor.PrevNode) && ScriptNodeValid(cursor.CurNode)) {
    // Train 0 stands for no train when none is current.
    const uint32_t train = CurrentTrain > 0 ? static_cast<uint32_t>(CurrentTrain) : 0;
    moved = forward ? ScriptNetwork.NodeCursorForward(cursor, p, out, train, step)
                    : ScriptNetwork.NodeCursorBackward(cursor, p, out, train, step);
  }
  dist = cursor.Dist;
  NodeRegisters[a] = static_cast<int32_t>(cursor.PrevNode);
  NodeRegisters[b] = static_cast<int32_t>(cursor.CurNode);
  return moved;
}

void GameOrient(TPlacement& pose, const TVector& a, const TVector& b) { ScriptNetwork.OrientationFromPoints(pose, a, b); }

// Aggregate order must follow TScriptWorldView's fields, and World's command rows are built from
// this view.
constexpr TScriptWorldView kGameWorldView = {
    GamePlacedPart, GameOrientedPart, CoordRegisters, kScriptRegisters, kScriptRegisters, GameReadNode, GameNextNode,
    GamePointBetween, GameCurvePoint, GameCopyNode, GameMoveCursor, GameOrient};
using World = TScriptWorldCommands<kGameWorldView>;

// ---- Animated textures

void SetTexture() {
  // All three arguments come off the stack before any check, so a refused call still leaves the
  // stack balanced.
  const int32_t part = PopInt(), entry = PopInt(), frame = PopInt();
  if (!PartValid(part)) return;
  TMesh2& mesh = PartMeshes[part];
  TIndexList& list = PartTextureLists[part];
  // Caps the polygon walk at the mesh's fixed polygon room even if PolygonCount is larger.
  const int polygons = std::min<int>(mesh.PolygonCount, kMeshMaxPolygons);
  // The part's texture list is built once, on its first call: each distinct non-zero texture, in
  // polygon order. Flag then marks it as built.
  if (list.Flag == 0) {
    for (int i = 1; i <= polygons; ++i) {
      if (mesh.Polygon(i).Texture != 0) AddUniqueIndex(list, mesh.Polygon(i).Texture);
    }
    list.Flag = 1;
  }
  // Entries are 1-based, so entry 1 is Entries[0].
  if (entry < 1 || entry > list.Count || entry > kIndexListRoom) return;
  const uint16_t slot = list.Entries[entry - 1];
  if (slot > kTextureSlots) return;
  const TTextureEntry& texture = TextureTable[slot];
  if (texture.FrameCount == 0 || texture.FirstFrame == 0) return;
  // The remainder of truncated division, as the game computes it: frame 1 is the first frame,
  // N + 1 the first again, and frame 0 (or -N) the entry just before the first frame, which is
  // what the game shows for it. Only an entry outside the frame table (1 to its room) changes
  // nothing: the game would read memory beside the table there.
  const int64_t n = texture.FrameCount;
  // With FirstFrame 10 and FrameCount 4, frame 6 gives 10 + 5 % 4 = 11, frame 5 gives 10, and
  // frame 0 gives 10 + (-1) = 9.
  const int64_t at = texture.FirstFrame + (static_cast<int64_t>(frame) - 1) % n;
  if (at < 1 || at > kTextureFrameSlots) return;
  const uint16_t shown = TextureFrames[at];
  // Every polygon using the entry's slot is switched to the chosen frame's texture.
  for (int i = 1; i <= polygons; ++i) {
    if (mesh.Polygon(i).Texture == slot) mesh.Polygon(i).Texture = shown;
  }
}

// ---- Trains and depots

void LoadTrain() { CommandTrain = PopInt(); }

// Sets both current and target speed, so the change takes effect at once.
void SetTrainSpeed() {
  const float speed = PopFloat();
  if (TTrain* t = ScriptTrain(CommandTrain)) {
    t->Speed = speed;
    t->TargetSpeed = speed;
  }
}

void SetTrainSollSpeed() {
  const float speed = PopFloat();
  if (TTrain* t = ScriptTrain(CommandTrain)) t->TargetSpeed = speed;
}

// Only the target speed is set, to 3.0; the current speed is left as it is.
void SetTrainSpeedNormal() {
  if (TTrain* t = ScriptTrain(CommandTrain)) t->TargetSpeed = 3.0f;
}

// Sets (or clears) a flag of the run's depot and stores the depot.
template <uint8_t Flag, bool Set>
void DepotFlag() {
  // Without a run depot the flag change and the store are both skipped.
  if (CurrentDepot == nullptr) return;
  if (Set) {
    CurrentDepot->Flags = static_cast<uint8_t>(CurrentDepot->Flags | Flag);
  } else {
    CurrentDepot->Flags = static_cast<uint8_t>(CurrentDepot->Flags & ~Flag);
  }
  CurrentDepot->A_Overwrite();
}

void SaveBuilding() {
  if (CurrentBuilding) CurrentBuilding->A_Overwrite();
}

// ---- Building nodes and productivity

constexpr uint8_t kNodeFlagScriptLock = 32;

template <bool Lock>
void LockBuildingNode() {
  // The number is popped even when there is no building, keeping the stack balanced.
  const int32_t number = PopInt();
  // Only the building's second way (Ways[1]) is searched, so a building needs at least two ways.
  if (CurrentBuilding == nullptr || CurrentBuilding->BuildingWayCounter < 2 || CurrentBuilding->Ways[1] == 0) return;
  TWay way{};
  way.A_Read(CurrentBuilding->Ways[1]);
  // At most the first 100 nodes of the way are examined.
  const int count = std::min<int>(way.NodesCounter, 100);
  for (int i = 0; i < count; ++i) {
    const uint32_t n = way.Nodes[i];
    if (!ScriptNodeValid(n) || NodeByIndex(n).Used != number) continue;
    TNode& node = NodeByIndex(n);
    node.Flags = Lock ? static_cast<uint8_t>(node.Flags | kNodeFlagScriptLock)
                      : static_cast<uint8_t>(node.Flags & ~kNodeFlagScriptLock);
    // Only the first node whose Used equals the number is changed; the node itself is not stored
    // here.
    return;
  }
}

void GetProducity() {
  // Productivity stays 1.0 when there is no building or station, or when the station's object is
  // not an industry.
  float result = 1.0f;
  if (CurrentBuilding != nullptr && CurrentBuilding->Station != 0) {
    TStation station{};
    station.A_Read(CurrentBuilding->Station);
    if (station.StationObjectOf != 0 && GetArrayerType(station.StationObjectOf) == kARTypeIndustry) {
      TIndustry industry{};
      industry.A_Read(station.StationObjectOf);
      result = industry.Productivity;
    }
  }
  PushFloat(result);
}

}  // namespace

// With vars null the four variables point back at BvarStorage[1..4]; otherwise bvar1 to bvar4
// point at vars[0] to vars[3].
void BindBuildingVars(int32_t* vars) {
  // Twice for every building run: the registry's entries are read straight from its list.
  const int32_t count = ExtVarCount();
  for (int i = 1; i <= 4; ++i) {
    // Indices outside the registry, including -1 before registration, are skipped.
    if (BvarIndices[i] < 0 || BvarIndices[i] >= count) continue;
    static_cast<TQzVariantP*>(ExtVariables->Items[BvarIndices[i]])->HostPtr = vars ? &vars[i - 1] : &BvarStorage[i];
  }
}

namespace {

// RegisterGameHostNames computes its bvar offsets from this order: frame first, then miplevel,
// then bvar1 to bvar4.
const TScriptHostVar kGameHostVars[] = {
    {"frame", 0, &ScriptTime},      {"miplevel", 0, &MipLevel},     {"bvar1", 0, &BvarStorage[1]},
    {"bvar2", 0, &BvarStorage[2]},  {"bvar3", 0, &BvarStorage[3]},  {"bvar4", 0, &BvarStorage[4]},
    {"SParam1", 0, &SParam1},       {"SParam2", 0, &SParam2},       {"SParam3", 0, &SParam3},
    {"SParam4", 0, &SParam4},
};

// Each row gives a name, a handler, a result type, a parameter count and a result count;
// GetProducity is the only row here with a result.
const TScriptHostProc kGameOwnRows[] = {
    {"SetTexture", SetTexture, "", 3, 0},
    // Registered with three parameters, they take nothing off the stack.
    {"WaggonStandardPosition", DoNothing, "", 3, 0},
    {"CalcBulk", DoNothing, "", 3, 0},
    {"CalcParcel", DoNothing, "", 3, 0},
    {"LoadTrain", LoadTrain, "", 1, 0},
    {"SaveTrain", DoNothing, "", 0, 0},
    {"ActivateDepotScript", DepotFlag<1, true>, "", 0, 0},
    {"DisableDepotScript", DepotFlag<1, false>, "", 0, 0},
    {"SetTrainSpeed", SetTrainSpeed, "", 1, 0},
    {"SetTrainSollSpeed", SetTrainSollSpeed, "", 1, 0},
    {"SetTrainSpeedNormal", SetTrainSpeedNormal, "", 0, 0},
    {"DebugProc", TakeArguments<1>, "", 1, 0},
    {"Savebuilding", SaveBuilding, "", 0, 0},
    {"AllowLeave", DepotFlag<2, true>, "", 0, 0},
    {"ForbidLeave", DepotFlag<2, false>, "", 0, 0},
    {"AllowEnter", DepotFlag<4, true>, "", 0, 0},
    {"ForbidEnter", DepotFlag<4, false>, "", 0, 0},
    {"LockNode", LockBuildingNode<true>, "", 1, 0},
    {"UnLockNode", LockBuildingNode<false>, "", 1, 0},
    {"GetProducity", GetProducity, "FLOAT", 0, 1},
};

// The world view's command rows come first, then this file's own rows.
const std::vector<TScriptHostProc> kGameHostProcs = JoinHostRows({World::kRows, kGameOwnRows});

}  // namespace

std::span<const TScriptHostVar> GameHostVars() { return kGameHostVars; }
std::span<const TScriptHostProc> GameHostProcs() { return kGameHostProcs; }

void RegisterGameHostNames() {
  // frame takes the next free registry index, miplevel the one after, so bvar1 to bvar4 get
  // FrameVarIndex + 2 to + 5.
  FrameVarIndex = ExtVarCount();
  for (int i = 1; i <= 4; ++i) BvarIndices[i] = FrameVarIndex + 1 + i;
  RegisterHostTables(kGameHostVars, kGameHostProcs);
}
