#include "network/track/cursor.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "engine/base/maths.h"
#include "engine/store/nodepool.h"
#include "engine/store/trainpool.h"
#include "engine/world/records.h"
#include "engine/world/waygeometry.h"
#include "network/track/trackfields.h"

TNodeCursor NodeCursor{};

namespace {

using LD = long double;

constexpr int kForwardSteps = 3;
constexpr int kBackwardSteps = 6;
constexpr LD kHalfPi = 1.5707963267948966L;
constexpr LD kRadToDeg = 57.29577951308232L;
// The word after a way's mesh field holds this for the ways a building declares invisible.
constexpr uint32_t kWayInvisibleMarker = 0xF0000000u;

float F(LD x) { return static_cast<float>(x); }


// VecDistance(B, A), remembered for the last pair of points while remembering is on. Placing a
// convoy's vehicles measures the link under its head once for the head and again for every vehicle
// end on that link. The points are compared bit for bit; the floating-point modes are not (reading
// them costs as much as measuring), so remembering is on only over stretches that run none but this
// code's own arithmetic, and every switch forgets what was remembered.
struct LastLength {
  bool On = false;
  bool Used = false;
  TVector B{}, A{};
  LD Length = 0;
};
thread_local LastLength lastLength;

// The same point to the bit (so also -0 apart from 0, and a NaN only as itself).
inline bool SameBits(const TVector& p, const TVector& q) {
  const auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
  return ((bits(p.x) ^ bits(q.x)) | (bits(p.y) ^ bits(q.y)) | (bits(p.z) ^ bits(q.z))) == 0;
}

// Measures and remembers; out of line, so that the check of the remembered pair stays small
// enough to be inlined where points are placed.
[[gnu::noinline]] LD MeasureAndRemember(LastLength& m, const TVector& b, const TVector& a) {
  m.Length = VecDistance(b, a);
  m.B = b;
  m.A = a;
  m.Used = true;
  return m.Length;
}

inline LD Distance(const TVector& b, const TVector& a) {
  LastLength& m = lastLength;
  if (!m.On) return VecDistance(b, a);
  if (m.Used && SameBits(m.B, b) && SameBits(m.A, a)) return m.Length;
  return MeasureAndRemember(m, b, a);
}

LD LinkLength(uint32_t a, uint32_t b) { return Distance(NodeByIndex(b).Position, NodeByIndex(a).Position); }

// The nodes ahead of the train that decide a branch; none without a train.
struct History {
  const uint32_t* List = nullptr;
  int High = -1;
};
History HistoryOf(uint32_t train) {
  if (train == 0 || !IsTrainUsed(train)) return {};
  return {TrainByIndex(train).NodesAhead, kTrainNodesAhead - 1};
}

uint8_t LinkOnPath(uint8_t count, uint32_t second, const uint32_t* list, int high) {
  switch (count) {
    case 1:
      return 1;
    case 2:
      for (int i = 0; i <= high; ++i)
        if (list[i] == second) return 2;
      return 1;
    default:
      return 0;
  }
}

// Out becomes the point at Dist from A toward B; two nodes at one position give A's position. The
// coordinates are rounded and stored into Out directly: a point returned by value passed through
// memory once more on its way there. Out may be A or B: each coordinate reads only its own
// coordinates of A and B, and the length is taken before any store.
void PointOnLink(const TVector& pa, const TVector& pb, float dist, TVector& out, const TNodeWalk* walk = nullptr) {
  const LD len = walk && walk->Distance ? walk->Distance(pb, pa) : Distance(pb, pa);
  if (len == 0) {
    out = pa;
    return;
  }
  const LD f = LD(dist) / len;
  out.x = F(pa.x + (LD(pb.x) - pa.x) * f);
  out.y = F(pa.y + (LD(pb.y) - pa.y) * f);
  out.z = F(pa.z + (LD(pb.z) - pa.z) * f);
}

LD CursorLinkLength(const TWalkCursor& c, const TNodeWalk& walk) {
  const TVector& a = c.Cur.Node.Position;
  const TVector& b = c.Prev.Node.Position;
  return walk.Distance ? walk.Distance(a, b) : Distance(a, b);
}

// Cuts the cursor's link with the sphere; takes the hit nearer the link's start (forward) or its
// end (backward) and sets Dist and Out from it.
bool TakeSphereHit(TWalkCursor& c, const TNodeWalk& walk, const TVector& p, float step, bool nearStart, TVector& out) {
  TLineHits hits{};
  LineSphereHits(p, c.Prev.Node.Position, c.Cur.Node.Position, step, hits);
  if (hits.Count == 0) return false;
  bool second = false;
  if (hits.Count == 2) second = nearStart ? hits.Param2 < hits.Param1 : hits.Param2 > hits.Param1;
  out = second ? hits.Point2 : hits.Point1;
  c.Dist = F(CursorLinkLength(c, walk) * (second ? hits.Param2 : hits.Param1));
  return true;
}

// The node reached over link K of the node's next (Forward) or previous links.
bool FollowLink(const TNodeWalk& walk, const TNodeRecord& from, bool forward, TNodeRecord& to) {
  const uint8_t k = walk.Choose(walk.Context, from, forward);
  if (k != 1 && k != 2) return false;
  to.Index = forward ? from.Node.NextLinks[k - 1] : from.Node.PrevLinks[k - 1];
  return walk.Read(walk.Context, to.Index, to.Node);
}

// The game's walk: the node pool, and at a branch the train's nodes ahead.
bool ReadPoolNode(const void*, uint32_t n, TNode& out) {
  if (!NodeInPool(n)) return false;
  out = NodeByIndex(n);
  return true;
}

uint8_t ChooseOnPath(const void* context, const TNodeRecord& node, bool forward) {
  const History& h = *static_cast<const History*>(context);
  const TNode& n = node.Node;
  return forward ? LinkOnPath(n.NextLinkCount, n.NextLinks[1], h.List, h.High)
                 : LinkOnPath(n.PrevLinkCount, n.PrevLinks[1], h.List, h.High);
}

// A step back of the pool's cursor that stays on its link (MovePoolCursor's first case below).
inline bool BackStaysOnLink(const TNodeCursor& c, float step) {
  return NodeInPool(c.PrevNode) && NodeInPool(c.CurNode) && step < c.Dist;
}

// Runs a move of the walk on the one cursor of the node pool.
template <bool Forward>
bool MovePoolCursor(const TVector& p, TVector& out, uint32_t train, float step) {
  TNodeCursor& c = NodeCursor;
  // A step back that stays on the cursor's link only moves along it, as WalkCursorBackward's first
  // case does; it needs neither the node records copied nor the train's history.
  if (!Forward && BackStaysOnLink(c, step)) {
    c.Dist = F(LD(c.Dist) - step);
    PointOnLink(NodeByIndex(c.PrevNode).Position, NodeByIndex(c.CurNode).Position, c.Dist, out);
    return true;
  }
  if (!NodeInPool(c.PrevNode) || !NodeInPool(c.CurNode)) return false;
  // The point is copied, as Out may be the place it is read from. The step along the link above
  // reads no point, so only a walk needs the copy (a copy of points just stored stalls).
  const TVector from = p;
  const History h = HistoryOf(train);
  const TNodeWalk walk{ReadPoolNode, ChooseOnPath, &h};
  TWalkCursor w{{c.PrevNode, NodeByIndex(c.PrevNode)}, {c.CurNode, NodeByIndex(c.CurNode)}, c.AheadNode, c.Dist};
  const bool moved =
      Forward ? WalkCursorForward(w, walk, from, out, step) : WalkCursorBackward(w, walk, from, out, step);
  c.PrevNode = w.Prev.Index;
  c.CurNode = w.Cur.Index;
  c.AheadNode = w.AheadIndex;
  c.Dist = w.Dist;
  return moved;
}

}  // namespace

void RememberLinkLengths(bool on) {
  lastLength.On = on;
  lastLength.Used = false;
}

void PointBetweenNodes(uint32_t a, uint32_t b, TVector& out, float dist) {
  if (!NodeInPool(a) || !NodeInPool(b)) return;
  PointOnLink(NodeByIndex(a).Position, NodeByIndex(b).Position, dist, out);
}

uint8_t NextLinkOnPath(uint32_t node, const uint32_t* list, int high) {
  if (!NodeInPool(node)) return 0;
  const TNode& n = NodeByIndex(node);
  return LinkOnPath(n.NextLinkCount, n.NextLinks[1], list, high);
}

uint8_t PrevLinkOnPath(uint32_t node, const uint32_t* list, int high) {
  if (!NodeInPool(node)) return 0;
  const TNode& n = NodeByIndex(node);
  return LinkOnPath(n.PrevLinkCount, n.PrevLinks[1], list, high);
}

bool WalkCursorForward(TWalkCursor& c, const TNodeWalk& walk, const TVector& p, TVector& out, float step) {
  if (step < CursorLinkLength(c, walk) - c.Dist) {
    c.Dist = F(LD(c.Dist) + step);
    PointOnLink(c.Prev.Node.Position, c.Cur.Node.Position, c.Dist, out, &walk);
    return true;
  }
  for (int i = 0; i < kForwardSteps; ++i) {
    TNodeRecord next;
    if (!FollowLink(walk, c.Cur, true, next)) return false;
    c.Prev = c.Cur;
    c.Cur = next;
    if (TakeSphereHit(c, walk, p, step, true, out)) return true;
  }
  return false;
}

bool WalkCursorBackward(TWalkCursor& c, const TNodeWalk& walk, const TVector& p, TVector& out, float step) {
  if (step < c.Dist) {
    c.Dist = F(LD(c.Dist) - step);
    PointOnLink(c.Prev.Node.Position, c.Cur.Node.Position, c.Dist, out, &walk);
    return true;
  }
  for (int i = 0; i < kBackwardSteps; ++i) {
    TNodeRecord prev;
    if (!FollowLink(walk, c.Prev, false, prev)) return false;
    c.AheadIndex = c.Cur.Index;
    c.Cur = c.Prev;
    c.Prev = prev;
    if (TakeSphereHit(c, walk, p, step, false, out)) return true;
  }
  return false;
}

bool NodeCursorForward(const TVector& p, TVector& out, uint32_t train, float step) {
  return MovePoolCursor<true>(p, out, train, step);
}

bool NodeCursorBackward(const TVector& p, TVector& out, uint32_t train, float step) {
  return MovePoolCursor<false>(p, out, train, step);
}

bool NodeCursorBackStaysOnLink(float step) { return BackStaysOnLink(NodeCursor, step); }

void OrientationFromPoints(TPlacement& pose, const TVector& front, const TVector& rear) {
  TVector d;
  VecSub(front, rear, d);
  pose.X = front.x;
  pose.Y = front.y;
  pose.Z = front.z;
  // Points one above the other give no direction on the ground. Heading, as every other heading
  // here is taken, reads such a vector as facing -z and gives Gier 0, the part's own unturned
  // facing; ArcTan2(D.z, D.x) itself would read ArcTan2(0, 0) = 0 and turn the part to Gier -90.
  pose.Gier = F((-kHalfPi - Heading(d)) * kRadToDeg);
  pose.Nick = F(Pitch(d) * kRadToDeg);
  pose.Roll = 0.0f;
}

void PointOnWayCurve(uint32_t a, uint32_t b, int32_t segments, float dist, TVector& out) {
  if (segments <= 0 || !NodeInPool(a) || !NodeInPool(b)) return;
  const uint32_t w = NodeByIndex(a).Way;
  if (w == 0) return;
  TWay way;
  way.A_Read(w);
  if (way.Mesh == 0) return;
  uint32_t marker;
  static_assert(sizeof(way.Reserved28) == sizeof(marker));
  std::memcpy(&marker, way.Reserved28, sizeof(marker));
  switch (way.Waytype) {
    case 0:
    case 2:
      if (marker == kWayInvisibleMarker) return;
      break;
    case 1:
    case 5:
    case 6:
      return;
    case 3:
      if (WayPart(way) == kRouterCentrePart) return;
      break;
    default:
      break;
  }
  LD target = LinkLength(a, b);
  TCurveLineGeometry& g = CurveGeometry;
  if (!CurveLineFromWay(g, segments, way, a)) return;
  if (a == way.Nodes[0])
    target = dist;
  else if (a == way.Nodes[2])
    target = target - dist;

  PointAlongCurveLine(g.EdgeB, g.SegmentLength, segments, target, out);
}
