/*
 * Matches planned way ends against the stored connect pool and keeps a working copy (TMetaconnect)
 * of each: the record image plus its pool index and direction. FindOrCreateConnect runs the tile
 * test, scans the pool, loads the chosen connect or starts an unstored copy, derives the direction
 * and then tests the place. A copy with index 0 must go through StoreConnect before AddWayToCon
 * can register ways on it, and WriteBackConnect copies an edited image back into its pool record.
 * MakeMetaconnectDir and RefreshMetaconnect both read a way mesh into one static buffer.
 */
#include "network/construction/connects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/diagnostics.h"
#include "engine/base/maths.h"
#include "engine/base/worldstate.h"
#include "engine/store/connectpool.h"

namespace {

// Index 0 means not stored and fails here, as does any index past the pool's count.
bool IsStoredConnect(uint32_t index) { return index >= 1 && index <= ConnectArrayCount; }

// A way index 0 never counts as gone, even when the list holds 0, so an empty field is never
// treated as removed.
bool IsGone(uint32_t way, std::span<const uint32_t> gone) {
  return way != 0 && std::find(gone.begin(), gone.end(), way) != gone.end();
}

// The connect's ways as they stand once the ways Gone are removed: way A filled first.
void WaysLeft(uint32_t& wayA, uint32_t& wayB, std::span<const uint32_t> gone) {
  // Way B is handled first so the shift below moves an already cleared B: A=7, B=9 with gone {9}
  // gives A=7, B=0; with gone {7} gives A=9, B=0; with gone {7, 9} gives both 0.
  if (IsGone(wayB, gone)) wayB = 0;
  if (IsGone(wayA, gone)) {
    wayA = wayB;
    wayB = 0;
  }
}

bool IsUsableWay(uint32_t way) {
  // Returning before the read keeps A_Read from being called with index 0.
  if (way == 0) return true;
  TWay w{};
  w.A_Read(way);
  return w.Owner == 0 || w.Owner == ActPlayer;
}

// A way mesh is large; construction reads one at a time.
TMesh2& MeshBuffer() {
  // Each caller reads a mesh into the buffer before use, and the next caller's read replaces it.
  static TMesh2 buffer;
  return buffer;
}

}  // namespace

TVector Rotate90(const TVector& v) { return {-v.z, v.y, v.x}; }

void ConnectToMeta(const TConnect& c, TMetaconnect& meta) {
  meta.Waytype = c.WayType;
  meta.ConnectUsed = c.Used;
  meta.ConnectBytes[0] = c.NetBytes[0];
  meta.ConnectBytes[1] = c.NetBytes[1];
  meta.Position = c.Position;
  // The four bytes are copied as they are rather than converted, so the value passes unchanged
  // between the two fields.
  std::memcpy(&meta.ArcStep, &c.NetValue, sizeof(float));
  meta.WayA = c.WayA;
  meta.WayB = c.WayB;
  meta.JunctionBuilding = c.JunctionBuilding;
}

void MetaToConnect(const TMetaconnect& meta, TConnect& c) {
  c.WayType = meta.Waytype;
  c.Used = meta.ConnectUsed;
  c.NetBytes[0] = meta.ConnectBytes[0];
  c.NetBytes[1] = meta.ConnectBytes[1];
  c.Position = meta.Position;
  std::memcpy(&c.NetValue, &meta.ArcStep, sizeof(float));
  c.WayA = meta.WayA;
  c.WayB = meta.WayB;
  c.JunctionBuilding = meta.JunctionBuilding;
}

void ConnectTile(const TVector& pos, int32_t& tileX, int32_t& tileZ) {
  // Example: pos.x 34,560 gives 345.6 and tile 346.
  tileX = RoundToInt(static_cast<long double>(pos.x) / 100.0L);
  tileZ = RoundToInt(static_cast<long double>(pos.z) / 100.0L);
}

bool TileOutsideMap(int32_t tileX, int32_t tileZ) {
  // Example: x 240 gives tile 2 and lies outside; x 310 gives tile 3 and lies inside.
  return !(tileX >= 3 && tileX < 1021 && tileZ >= 3 && tileZ < 1021);
}

// Only way A is tested, since a stored connect with any way has way A filled.
bool IsConnectUsable(uint32_t connect) { return IsUsableWay(ConnectByIndex(connect).WayA); }

// The first usable connect within 5.0 is taken whatever its waytype; a later one replaces it only
// when it lies inside the square of the current best distance, has the requested waytype, and is
// nearer or the chosen one has a foreign waytype. Every stored connect is looked at, in pool order.
// With ways Gone, the connects are looked at as they will stand once those ways are removed: one
// that holds no other way is deleted with them and passed over.
void FindOrCreateConnect(uint8_t waytype, const TVector& pos, TMetaconnect& meta, TConstructResult& result,
                         std::span<const uint32_t> gone) {
  int32_t tileX, tileZ;
  ConnectTile(pos, tileX, tileZ);
  if (TileOutsideMap(tileX, tileZ)) {
    result.Assign(15);
    return;
  }
  // Best starts at the snap distance and shrinks to each chosen distance, so the per-axis box test
  // below gets tighter as nearer connects are taken.
  float best = kSnapDistance;
  uint32_t chosen = 0;
  uint8_t chosenType = 0;
  for (uint32_t c = FindNextConnect(0); c != 0; c = FindNextConnect(c)) {
    const TConnect& con = ConnectByIndex(c);
    // A square pre-filter on x and z: each axis must differ by less than best before the true
    // distance is computed.
    if (!(std::fabs(con.Position.x - pos.x) < best && std::fabs(con.Position.z - pos.z) < best)) continue;
    uint32_t wayA = con.WayA, wayB = con.WayB;
    WaysLeft(wayA, wayB, gone);
    // A connect whose ways are all gone would be deleted with them and is skipped; one that never
    // had a way stays a candidate.
    if (con.WayA != 0 && wayA == 0) continue;
    const long double d = VecDistance(con.Position, pos);
    // The true distance is tested against the fixed snap distance, not best; the box test above is
    // the only one that uses best.
    if (!(d < kSnapDistance)) continue;
    if (chosen != 0) {
      if (con.WayType != waytype) continue;
      // Example: type 1 chosen at 3.0 while asking for type 0; a type-0 connect at dx = dz = 2.8
      // passes the box, lies 3.96 away and still replaces it, because the chosen type is foreign.
      if (d >= best && chosenType == waytype) continue;
    }
    // A connect whose remaining way A belongs to another player is never chosen and does not
    // shrink best.
    if (IsUsableWay(wayA)) {
      chosen = c;
      chosenType = con.WayType;
      best = static_cast<float>(d);
    }
  }
  if (chosen == 0) {
    // No match: a fresh copy with index 0 that has only the waytype and position set.
    meta = TMetaconnect{};
    meta.Waytype = waytype;
    meta.Position = pos;
  } else {
    LoadConnect(meta, chosen);
    // The loaded copy drops the gone ways in the same way as the scan did.
    WaysLeft(meta.WayA, meta.WayB, gone);
  }
  MakeMetaconnectDir(meta, result, gone);
  // The place test runs only after a successful direction, so a {17} from MakeMetaconnectDir is
  // kept.
  if (result.Ok()) CheckConnectPlace(waytype, meta, result);
}

void CheckConnectPlace(uint8_t waytype, const TMetaconnect& meta, TConstructResult& result) {
  // Ground is tested only for a new connect; a stored one only has to match the waytype.
  if (meta.ConnectIndex == 0) {
    int32_t tileX, tileZ;
    ConnectTile(meta.Position, tileX, tileZ);
    if (TileOutsideMap(tileX, tileZ)) {
      result.Assign(15);
      return;
    }
    const uint8_t ground = GroundMap[tileX][tileZ];
    // Waytypes other than 0, 1 and 3 pass both ground tests.
    if ((waytype == 0 || waytype == 1) && ground <= 4) {
      result.Assign(9);
      return;
    }
    if (waytype == 3 && ground >= 5 && ground <= 12) {
      result.Assign(10);
      return;
    }
  } else if (meta.Waytype != waytype) {
    result.Assign(16);
    return;
  }
  result = TConstructResult::Success();
}

void MakeMetaconnectDir(TMetaconnect& meta, TConstructResult& result, std::span<const uint32_t> gone) {
  // Success is set first, so every early return below, including the one with no way left, reports
  // {0}.
  result = TConstructResult::Success();
  if (meta.ConnectIndex == 0) {
    meta.HasDirection = 0;
    meta.JunctionBuilding = 0;
    meta.ArcStep = 0.0f;
    return;
  }
  TWay wayA{}, wayB{};
  uint8_t ways = GetConnectWays(meta.ConnectIndex, wayA, wayB);
  for (TWay* w : {&wayA, &wayB}) {
    // The count is lowered only for a filled field, since IsGone passes over index 0.
    if (IsGone(w->Index, gone)) {
      *w = TWay{};
      --ways;
    }
  }
  if (ways == 2) {
    result.Assign(17);
    meta.HasDirection = 0;
    return;
  }
  // A stored connect with no way left keeps whatever HasDirection it had.
  if (ways == 0) return;
  // After the gone ways are removed, the single remaining way may sit in either field.
  const TWay& way = wayA.Index != 0 ? wayA : wayB;
  const uint8_t end = ConnectEnd(way, meta.ConnectIndex);
  if (way.Mesh == 0)
    SYS_BREAKPROGRAM("Error in gp_ways.MakeMetaconnectDir - way has no mesh (tried to connect to virtual way?)");
  TMesh2& mesh = MeshBuffer();
  mesh.A_Read(way.Mesh);
  // End 2 (the way's first connect) takes vertex 2; end 1 and end 0 both take vertex 4.
  const TMeshVertex& v = mesh.Vertex(end == 2 ? 2 : 4);
  TVector corner{v.x, v.y, v.z}, d;
  VecSub(corner, meta.Position, d);
  // Example: corner (10, 0, 3) and position (10, 0, 0) give d (0, 0, 3) and direction (-3, 0, 0).
  meta.Direction = Rotate90(d);
  meta.HasDirection = 1;
}

void MetaconnectDirFromMesh(TMetaconnect& meta, const TMesh2& mesh, uint8_t end) {
  const TMeshVertex& a = mesh.Vertex(end == 1 ? 1 : 3);
  const TMeshVertex& b = mesh.Vertex(end == 1 ? 2 : 4);
  TVector d{b.x - a.x, b.y - a.y, b.z - a.z};
  // Example: a (0, 0, 0) and b (4, 0, 0) give d (4, 0, 0), rotated (0, 0, 4), halved (0, 0, 2).
  VecScale(Rotate90(d), meta.Direction, 0.5f);
  meta.HasDirection = 1;
}

void RefreshMetaconnect(TMetaconnect& meta, uint32_t way1, uint32_t way2, uint32_t way3) {
  // Cleared first, so every early return below leaves the copy without a direction.
  meta.HasDirection = 0;
  if (meta.ConnectIndex == 0) return;
  for (uint32_t* field : {&meta.WayA, &meta.WayB}) {
    // A way no longer stored went too (removed along with the replaced ones, or since the copy was
    // taken).
    if (*field == way1 || *field == way2 || *field == way3 || !ArrayerHolds(kTWayDesc, *field)) *field = 0;
  }
  // Way B moves into A so that way A stays the one that is filled first.
  if (meta.WayA == 0) {
    meta.WayA = meta.WayB;
    meta.WayB = 0;
  }
  if (meta.WayA == 0) {
    meta.ConnectIndex = 0;
    return;
  }
  TWay way{};
  way.A_Read(meta.WayA);
  if (way.Mesh == 0) return;
  TMesh2& mesh = MeshBuffer();
  mesh.A_Read(way.Mesh);
  // Entry i - 1 gives end i, so Connections[0] gives end 1 and Connections[1] end 2; when several
  // entries match, the last one sets the direction.
  const int count = way.ConnectionCounter < 10 ? way.ConnectionCounter : 10;
  for (int i = 1; i <= count; ++i) {
    if (way.Connections[i - 1] == meta.ConnectIndex) MetaconnectDirFromMesh(meta, mesh, static_cast<uint8_t>(i));
  }
}

uint8_t ConnectEnd(const TWay& way, uint32_t connect) {
  if (way.Connections[0] == connect) return 2;
  if (way.Connections[1] == connect) return 1;
  return 0;
}

uint8_t GetConnectWays(uint32_t connect, TWay& wayA, TWay& wayB) {
  TConnect c;
  GetConnect(c, connect);
  wayA = TWay{};
  wayB = TWay{};
  if (c.WayA != 0) wayA.A_Read(c.WayA);
  if (c.WayB != 0) wayB.A_Read(c.WayB);
  // Each field counts 1 when it is non-zero, so the result is 0, 1 or 2.
  const int count = (c.WayA != 0) + (c.WayB != 0);
  return static_cast<uint8_t>(count);
}

TVector ConnectPosition(uint32_t connect) {
  TConnect c{};
  GetConnect(c, connect);
  return c.Position;
}

void LoadConnect(TMetaconnect& meta, uint32_t connect) {
  TConnect c;
  GetConnect(c, connect);
  // ConnectToMeta does not write ConnectIndex, HasDirection, Direction or HeightAboveGround; those
  // keep their earlier values apart from the index set here.
  meta.ConnectIndex = connect;
  ConnectToMeta(c, meta);
}

void WriteBackConnect(const TMetaconnect& meta) {
  if (!IsStoredConnect(meta.ConnectIndex))
    SYS_BREAKPROGRAM("Error in gp_ways.WriteBackConnect: This Con is not stored");
  MetaToConnect(meta, ConnectByIndex(meta.ConnectIndex));
}

uint32_t StoreConnect(TMetaconnect& meta) {
  // An already stored copy just returns its index, and nothing is written.
  if (meta.ConnectIndex == 0) {
    if (meta.WayA != 0) SYS_BREAKPROGRAM("Error: a not-stored connect cannot have a way");
    TConnect c{};
    MetaToConnect(meta, c);
    meta.ConnectIndex = AddConnect(c);
    meta.ConnectUsed = ConnectByIndex(meta.ConnectIndex).Used;  // the copy stays the image of the record
  }
  return meta.ConnectIndex;
}

void AddWayToCon(uint32_t way, TMetaconnect& meta) {
  if (meta.ConnectIndex == 0) SYS_BREAKPROGRAM("Error in gp_ways.AddWayToCon: This Con is not stored");
  TConnect c;
  // The checks run on a copy of the record, but the write goes to the pool record by reference.
  GetConnect(c, meta.ConnectIndex);
  if (c.WayB != 0) SYS_BREAKPROGRAM("Error in gp_ways.AddWayToCon: This Con has already 2 Ways");
  // The same way cannot be added twice, even while way B is empty.
  if (c.WayA == way)
    SYS_BREAKPROGRAM("Error in gp_ways.AddWayToCon: This Con has already Way nr " + std::to_string(way));
  TConnect& stored = ConnectByIndex(meta.ConnectIndex);
  if (stored.WayA != 0)
    stored.WayB = way;
  else
    stored.WayA = way;
  // Reloading refreshes the image so the copy names the new way; its direction fields are left as
  // they were.
  LoadConnect(meta, meta.ConnectIndex);
}

bool FindNearConnect(TMetaconnect& meta, const TVector& avoid, float range) {
  const TVector from = meta.Position;
  const uint8_t waytype = meta.Waytype;
  bool found = false;
  for (uint32_t c = FindNextConnect(0); c != 0; c = FindNextConnect(c)) {
    const TConnect& con = ConnectByIndex(c);
    if (con.WayType != waytype || ConnectWayCount(con) >= 2) continue;
    const long double d = VecDistance(con.Position, from);
    // Range shrinks to each accepted distance, so a later connect must be strictly nearer; on a
    // tie the earlier one in pool order stays.
    if (!(d < range) || VecDistance(con.Position, avoid) < 1.0L || !IsConnectUsable(c)) continue;
    // The copy is overwritten by each better candidate, while from keeps the original position.
    LoadConnect(meta, c);
    TConstructResult ignored;
    // The result code is dropped; only the direction is wanted.
    MakeMetaconnectDir(meta, ignored);
    range = static_cast<float>(d);
    found = true;
  }
  return found;
}

void TConnectRoom::Add(const TMetaconnect& point) {
  // A point with index 0 becomes a new connect, so it is not counted.
  if (point.ConnectIndex == 0) return;
  Entry* entry = nullptr;
  for (int i = 0; i < count_; ++i) {
    if (entries_[i].Connect == point.ConnectIndex) entry = &entries_[i];
  }
  if (entry == nullptr) {
    // Once all 24 entries are in use, an unseen connect cannot be tracked, so the plan is refused.
    if (count_ == kRoom) {
      fits_ = false;
      return;
    }
    entry = &entries_[count_++];
    entry->Connect = point.ConnectIndex;
    // The first sighting seeds the count with the ways the copy already names, and the increment
    // below adds the new way. A copy naming one way reaches 2; a second Add for the same connect
    // reaches 3 and clears fits_.
    entry->Ways = static_cast<uint8_t>((point.WayA != 0) + (point.WayB != 0));
  }
  if (++entry->Ways > 2) fits_ = false;
}
