/*
 * Turns the node grid's rows and the wayed settings into the node table the 3D view draws, and
 * finds the box around the loaded preview meshes. BuildPreviewNodes copies rows 1..100 into the
 * table. For a wayed building it then fills the waypoint entries -1 and -2, moves nodes 1 to 4 to
 * either side of the line between the waypoints and sets the strip's corners. AutoBound turns each
 * loaded block's vertices with RotateVectorDeg and then moves them by the block's row placement.
 */
#include "apps/brumin/preview.h"

#include <algorithm>
#include <cmath>

#include "engine/base/buildingmaths.h"

namespace brumin {

// Entry 0 is excluded here, while -2 and -1 count: a link of -1 reaches the first waypoint, and a
// link of 101 or -3 is not drawn.
bool LinkFollowed(int32_t link) { return link != 0 && TPreviewNodes::Has(link); }

namespace {

// A tolerance of 0.000001 on the absolute value, used only to tell an empty node row.
bool NearZero(float v) { return std::fabs(v) <= 0.000001f; }

// The inner half width (where the way nodes lie) and the outer one (the strip's corners).
void HalfWidths(int32_t wayType, float& inner, float& outer) {
  inner = 0.0f;
  outer = 0.0f;
  if (wayType == wtRail) outer = 15.0f;
  if (wayType == wtRoad) {
    inner = 20.0f;
    outer = 40.0f;
  }
}

// base + d with d's x and z scaled by `half`; its y is added unscaled.
TVector Beside(const TVector& base, const TVector& d, float half) {
  // For example, base (0, 0, 0), d (0, 0, 1) and half 20 give (0, 0, 20).
  return {base.x + d.x * half, base.y + d.y, base.z + d.z * half};
}

// Only the position and visibility change; Kind and the links copied from the grid row stay.
void SetNode(TPreviewNode& n, const TVector& p) {
  n.X = p.x;
  n.Y = p.y;
  n.Z = p.z;
  n.Visible = true;
}

}  // namespace

void BuildPreviewNodes(const std::array<TNodeRow, 101>& rows, const TWayedSettings& way, TPreviewNodes& nodes,
                       TWayPreview& strip) {
  for (int32_t k = 1; k <= 100; ++k) {
    const TNodeRow& r = rows[static_cast<size_t>(k)];
    TPreviewNode& n = nodes[k];
    n.X = r.X;
    n.Y = r.Y;
    n.Z = r.Z;
    n.Next1 = r.Next1;
    n.Next2 = r.Next2;
    // Kind adds the flags as bits: a station that is also scripted gets 1 + 4 = 5.
    n.Kind = (r.Station ? 1 : 0) + (r.Switcher ? 2 : 0) + (r.Scripted ? 4 : 0);
    // A row is hidden only when it has no links, no flags and all three coordinates within
    // 0.000001 of zero. So X = 0.0000005 with nothing else still counts as empty, while X = 0.5
    // shows the node.
    n.Visible = !(n.Next1 == 0 && n.Next2 == 0 && n.Kind == 0 && NearZero(n.X) && NearZero(n.Y) && NearZero(n.Z));
  }
  // Visibility is set on every build, before the early return; entry 0 is hidden whatever it
  // holds.
  nodes[-2].Visible = way.Wayed;
  nodes[-1].Visible = way.Wayed;
  nodes[0].Visible = false;
  strip.WayPreviewVisible = way.Wayed;
  // Without a way, nodes 1 to 4 stay exactly as the grid gives them.
  if (!way.Wayed) return;

  const TVector w1 = way.Waypoint1, w2 = way.Waypoint2;
  // Fields go in the order X, Y, Z, Kind, Next1, Next2, Visible. Waypoint 1 links to entry -2, so
  // the view draws a line between the two waypoints.
  nodes[-1] = {w1.x, w1.y, w1.z, kWaypointKind, -2, 0, true};
  nodes[-2] = {w2.x, w2.y, w2.z, kWaypointKind, 0, 0, true};

  float inner = 0.0f, outer = 0.0f;
  HalfWidths(way.WayType, inner, outer);
  TVector d;
  VecSub(w2, w1, d);
  TVector p = {d.z, d.y, d.x};  // across the line, in the ground plane
  Normalize(p);
  // a and b mirror each other in x and z. For d = (10, 0, 0), p is (0, 0, 10), scaled by Normalize
  // to (0, 0, 1), so a = (0, 0, 1) and b = (0, 0, -1). Both stay square to d in the ground plane,
  // because a's x and z are -d.z and d.x, scaled.
  const TVector a = {-p.x, p.y, p.z}, b = {p.x, p.y, -p.z};

  // Nodes 1 and 2 lie at the w2 end, and 3 and 4 at the w1 end. Nodes 1 and 4 are on side a, 2 and
  // 3 on side b, and the strip corners follow the same order at the outer width.
  SetNode(nodes[1], Beside(w2, a, inner));
  SetNode(nodes[2], Beside(w2, b, inner));
  SetNode(nodes[3], Beside(w1, b, inner));
  SetNode(nodes[4], Beside(w1, a, inner));
  strip.WayEdgePoints = {Beside(w2, a, outer), Beside(w2, b, outer), Beside(w1, b, outer), Beside(w1, a, outer)};
  // The two lanes: node 4 to node 1 and node 2 to node 3, unless the grid links them itself.
  const struct {
    int32_t node, next;
  } lanes[3] = {{2, 3}, {3, 0}, {4, 1}};
  for (const auto& lane : lanes) {
    TPreviewNode& n = nodes[lane.node];
    if (n.Next1 != 0) continue;
    if (lane.next != 0) n.Next1 = lane.next;
    n.Next2 = 0;
  }
}

// kRad is the degrees-to-radians factor. An angle of exactly 0 skips its turn, so it leaves the
// vector bit for bit. The cosine and sine are worked out in long double and narrowed to float
// before RotateZ, RotateX or RotateY gets them.
void RotateVectorDeg(const TVector& Src, TVector& Dst, float AngleX, float AngleY, float AngleZ) {
  Dst = Src;
  constexpr float kRad = 0.0174533f;
  auto turn = [&Dst](float angle, void (*rotate)(TVector&, float, float)) {
    if (angle == 0.0f) return;
    const long double a = static_cast<long double>(angle) * kRad;
    rotate(Dst, static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)));
  };
  turn(AngleZ, RotateZ);
  turn(AngleX, RotateX);
  turn(AngleY, RotateY);
}

// Covers blocks 1..10 only; vertex numbers run from 1 and are capped at kBlockMaxVertices. Nick
// goes to the x angle, Gier to y and Roll to z, so Roll turns first, and the row position is added
// after the turn.
TPointBox AutoBound(const TPreviewBlocks& blocks) {
  TPointBox box;
  for (int k = 1; k <= 10; ++k) {
    const TPreviewBlock& block = blocks[static_cast<size_t>(k)];
    if (!block.Loaded) continue;
    const TPreviewPlacement& at = block.RowPlacement;
    const int count = std::min<int>(block.Mesh.VertexCount, kBlockMaxVertices);
    for (int v = 1; v <= count; ++v) {
      TVector p;
      RotateVectorDeg(block.Mesh.Vertex(v), p, at.Nick, at.Gier, at.Roll);
      box.Add({p.x + at.X, p.y + at.Y, p.z + at.Z});
    }
  }
  return box;
}

}  // namespace brumin
