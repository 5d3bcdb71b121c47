// Fills the building program's record store for tests: one writer per record shape that the
// program itself only reads, and small builders of linked nodes and ways.
#pragma once

#include <cstring>

#include "apps/brumin/recordstore.h"

namespace store_testing {

inline uint32_t Write(brumin::TRecordStore& s, const TNodeRecord& r) {
  return s.WriteEntry(brumin::kStoreNodeKind, brumin::PackRecord(r));
}
inline uint32_t Write(brumin::TRecordStore& s, const brumin::TStoreWay& r) {
  return s.WriteEntry(brumin::kStoreWayKind, brumin::PackRecord(r));
}
inline uint32_t Write(brumin::TRecordStore& s, const brumin::TStoreWayGeometry& r) {
  return s.WriteEntry(brumin::kStoreGeometryKind, brumin::PackRecord(r));
}
inline uint32_t Write(brumin::TRecordStore& s, const brumin::TStoreWayEnd& r) {
  return s.WriteEntry(brumin::kStoreWayEndKind, brumin::PackRecord(r));
}

template <class T>
T Cleared() {
  T r;
  std::memset(&r, 0, sizeof(r));
  return r;
}

// A node at the position with the given links (0: none) and way.
inline TNodeRecord Node(TVector position, uint32_t prev1 = 0, uint32_t prev2 = 0, uint32_t next1 = 0,
                        uint32_t next2 = 0, uint32_t way = 0) {
  TNodeRecord r = Cleared<TNodeRecord>();
  r.Node.Position = position;
  r.Node.PrevLinks[0] = prev1;
  r.Node.PrevLinks[1] = prev2;
  r.Node.NextLinks[0] = next1;
  r.Node.NextLinks[1] = next2;
  r.Node.PrevLinkCount = static_cast<uint8_t>((prev1 != 0) + (prev2 != 0));
  r.Node.NextLinkCount = static_cast<uint8_t>((next1 != 0) + (next2 != 0));
  r.Node.Way = way;
  r.Node.Used = 255;
  return r;
}

// A straight road from x = 0 to x = 100 on z = 0, ten wide, into the empty store: nodes 1 (first)
// and 3 (third) at its ends (node 2 the one between, linked to neither), the end records of its
// curve (4 and 5), its geometry (6) and the way (7). False when a record took another index.
inline bool WriteStraightWay(brumin::TRecordStore& s) {
  using namespace brumin;
  TStoreWayEnd start = Cleared<TStoreWayEnd>(), end = Cleared<TStoreWayEnd>();
  start.Left = {0, 0, -5};
  start.Right = {0, 0, 5};
  end.Left = {100, 0, -5};
  end.Right = {100, 0, 5};
  TStoreWayGeometry g = Cleared<TStoreWayGeometry>();
  g.Ends[0] = 4;
  g.Ends[1] = 5;
  TStoreWay w = Cleared<TStoreWay>();
  w.Geometry = 6;
  w.NodeCount = 3;
  w.Nodes[0] = 1;
  w.Nodes[2] = 3;
  return Write(s, Node({0, 0, 0}, 0, 0, 3, 0, 7)) == 1 && Write(s, Node({50, 0, 0})) == 2 &&
         Write(s, Node({100, 0, 0}, 1, 0, 0, 0, 7)) == 3 && Write(s, start) == 4 && Write(s, end) == 5 &&
         Write(s, g) == 6 && Write(s, w) == 7;
}

}  // namespace store_testing
