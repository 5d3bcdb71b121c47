#include "network/track/paths.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <typeinfo>
#include <vector>

#include "engine/base/diagnostics.h"
#include "engine/base/maths.h"
#include "engine/base/worldstate.h"
#include "engine/store/nodepool.h"
#include "network/track/stations.h"
#include "network/track/trackfields.h"

TNodeTargetEvaluator NodeTargetEvaluator;
TStationTargetEvaluator StationTargetEvaluator;
uint32_t PathSearchDeepestStack = 0;

namespace path_hooks {
uint8_t (*BlockStateAtNode)(uint32_t node) = [](uint32_t) -> uint8_t { return 0; };
void InstallDefaults() { BlockStateAtNode = [](uint32_t) -> uint8_t { return 0; }; }
}  // namespace path_hooks

namespace {

constexpr uint32_t kNoLimit = 0x7FFFFFFF;
constexpr uint32_t kBranchCost = 200;
constexpr uint32_t kRoadStopCost = 150, kRailStopCost = 800;
constexpr uint32_t kTurnCost = 2000, kTurnAfterStopCost = 200;
constexpr uint16_t kMostPathNodes = 1000;

bool Finished(const TNode& n) { return (n.Flags & kNodeFlagWayFinished) != 0; }
bool MarkedNow(uint32_t n) { return PFIDArray[n - 1] == PFIDMark; }

// The way of a node (0 none) read into W.
bool ReadNodeWay(const TNode& n, TWay& w) {
  if (n.Way == 0) return false;
  w.A_Read(n.Way);
  return true;
}

// Costs are summed in 64 bits: a 32-bit sum would wrap past 2^32 and make a long path look cheap.
uint64_t LengthCost(const TNode& n, int k) {
  const int32_t length = LinkLength(n, k);
  return length > 0 ? static_cast<uint64_t>(length) : 1;
}

// The extra cost of leaving a station stop node over its single link.
uint32_t StopCost(const TNode& n) {
  if ((n.Flags & kNodeFlagStation) == 0) return 0;
  TWay w;
  if (!ReadNodeWay(n, w)) return 0;
  if (w.Use == 0) return kRoadStopCost;
  if (w.Use == 1) return kRailStopCost;
  return 0;
}

uint64_t BranchStepCost(const TNode& n, int k) {
  return LengthCost(n, k) + kBranchCost + ((n.Flags & kNodeFlagStation) ? kBranchCost : 0);
}

// A capture or scripted node of a building way that belongs to another player is not passed.
bool OthersBuildingNode(const TNode& n) {
  if ((n.Flags & (kNodeFlagCapture | kNodeFlagScripted)) == 0) return false;
  TWay w;
  return ReadNodeWay(n, w) && w.Owner != ActPlayer;
}

void Reach(uint32_t next, uint32_t from, uint64_t cost) {
  PFIDArray[next - 1] = PFIDMark;
  TNode& n = NodeByIndex(next);
  SetSearchCost(n, static_cast<uint32_t>(cost));
  SetSearchFrom(n, from);
}

// A branch node on the search's own stack: the link it tries first (0 or 1) and how many of its
// two links it has tried.
struct TBranchFrame {
  uint32_t Node;
  uint8_t First;
  uint8_t Tried;
};
std::vector<TBranchFrame> BranchStack;

// A heap of node costs for a search whose costs never fall below the last one taken (Dijkstra's):
// entries sit in buckets by the highest bit in which their cost differs from the last one taken,
// so a push is an append and a pop moves each entry down at most 64 times.
class TRadixHeap {
 public:
  struct TEntry {
    uint64_t Cost;
    uint32_t Node;
  };
  void Clear() {
    for (auto& b : buckets_) b.clear();
    last_ = 0;
    size_ = 0;
  }
  bool Empty() const { return size_ == 0; }
  // Cost is never below the cost last taken.
  void Push(uint64_t cost, uint32_t node) {
    buckets_[Bucket(cost)].push_back({cost, node});
    ++size_;
  }
  TEntry Pop() {
    if (buckets_[0].empty()) {
      size_t i = 1;
      while (buckets_[i].empty()) ++i;
      uint64_t least = buckets_[i][0].Cost;
      for (const TEntry& x : buckets_[i]) least = std::min(least, x.Cost);
      last_ = least;
      for (const TEntry& x : buckets_[i]) buckets_[Bucket(x.Cost)].push_back(x);
      buckets_[i].clear();
    }
    const TEntry x = buckets_[0].back();
    buckets_[0].pop_back();
    --size_;
    return x;
  }

 private:
  size_t Bucket(uint64_t cost) const {
    return cost == last_ ? 0 : 64 - static_cast<size_t>(std::countl_zero(cost ^ last_));
  }
  std::vector<TEntry> buckets_[65];
  uint64_t last_ = 0;
  size_t size_ = 0;
};

constexpr uint64_t kNoStep = ~uint64_t{0};
constexpr uint64_t kNoTarget = uint64_t{1} << 62;

// The turn cost of a node where the walk cannot go on over a link: 200 after a station stop, else 2000.
uint64_t TurnCost(const TNode& n) {
  const bool afterStop = n.PrevLinkCount >= 1 && NodeInPool(n.PrevLinks[0]) &&
                         (NodeByIndex(n.PrevLinks[0]).Flags & kNodeFlagStation) != 0;
  return afterStop ? kTurnAfterStopCost : kTurnCost;
}

// How the walk may leave a node, as far as the node alone tells (the bounds read no record, so that
// they can stop no program): over both links (a branch), over link 1, by turning, or, at a capture
// or scripted node whose way's owner is not read, over link 1 or by turning.
enum class TStepKind : uint8_t { Branch, Single, Turn, SingleOrTurn };
TStepKind StepKind(const TNode& n) {
  if (n.NextLinkCount >= 2 && Finished(n)) return TStepKind::Branch;
  if (n.NextLinkCount >= 1 && Finished(n))
    return (n.Flags & (kNodeFlagCapture | kNodeFlagScripted)) != 0 ? TStepKind::SingleOrTurn : TStepKind::Single;
  return TStepKind::Turn;
}

// The least that U's steps over a link into V may cost (a station stop's extra cost, which needs its
// way, counted as nothing); kNoStep when none leads there.
uint64_t LinkStepInto(uint32_t u, uint32_t v) {
  const TNode& n = NodeByIndex(u);
  switch (StepKind(n)) {
    case TStepKind::Branch: {
      uint64_t best = kNoStep;
      for (int k = 0; k < 2; ++k)
        if (n.NextLinks[k] == v) best = std::min(best, BranchStepCost(n, k));
      return best;
    }
    case TStepKind::Single:
    case TStepKind::SingleOrTurn:
      return n.NextLinks[0] == v ? LengthCost(n, 0) : kNoStep;
    case TStepKind::Turn:
      break;
  }
  return kNoStep;
}

// Whether V names U among its previous links.
bool NamesPrevious(uint32_t v, uint32_t u) {
  const TNode& n = NodeByIndex(v);
  const int count = std::min<int>(n.PrevLinkCount, 2);
  for (int j = 0; j < count; ++j)
    if (n.PrevLinks[j] == u) return true;
  return false;
}

// Lower bounds of the cost from a node to the nearest node that may be a target, from one search
// backwards (Dijkstra's, over the previous links) that goes only as far as the questions need.
//
// The backward search counts every step the walk may take, at no more than the walk's costs (a
// station stop's extra cost left out; at a capture or scripted node both the link and the turn),
// every node that may be a target as one, and none of the refusals (edge acceptance, one-way
// signals, the marks), so its costs are never above what the walk pays from a node to a target:
// they are lower bounds, and consistent ones (a node's bound is at most a step's cost plus the
// bound of the node the step leads to). It reads the nodes only: a record it read could stop the
// program where the walk never goes. A turn goes on at a node
// that no link names, so a node where the walk turns starts the backward search with the turn's
// cost: whatever follows the turn costs at least nothing. A link that its next node does not name
// among its previous links (a network built by hand may hold one) is counted the same way, from its
// node with the link's cost.
class TTargetBound {
 public:
  // Sets up the backward search from E's possible targets; false when E's kind does not say which
  // nodes may be its targets.
  bool Start(TPathEvaluator& e) {
    const TTargetScope scope = e.TargetScope();
    if (scope == TTargetScope::Unknown) return false;
    const uint32_t count = NodeArrayCount;
    if (slots_.size() < static_cast<size_t>(count) + 1) slots_.resize(static_cast<size_t>(count) + 1);
    if (++stamp_ == 0) {
      for (TSlot& s : slots_) s = TSlot{};
      stamp_ = 1;
    }
    heap_.Clear();
    radius_ = 0;
    for (uint32_t u = 1; u <= count; ++u) {
      const TNode& n = NodeByIndex(u);
      // Every node that may be a target counts as one; the evaluator is not asked here.
      const bool target = scope == TTargetScope::Node           ? u == e.Target
                          : scope == TTargetScope::StationStops ? (n.Flags & kNodeFlagStation) != 0
                                                                : (n.Flags & kNodeFlagCapture) != 0;
      if (target) Offer(u, 0);
      const TStepKind kind = StepKind(n);
      if (kind == TStepKind::Branch) {
        for (int k = 0; k < 2; ++k) {
          const uint32_t v = n.NextLinks[k];
          if (NodeInPool(v) && !NamesPrevious(v, u)) Offer(u, BranchStepCost(n, k));
        }
      } else if (kind != TStepKind::Turn) {
        const uint32_t v = n.NextLinks[0];
        if (NodeInPool(v) && !NamesPrevious(v, u)) Offer(u, LengthCost(n, 0));
      }
      if (kind == TStepKind::Turn || kind == TStepKind::SingleOrTurn) Offer(u, TurnCost(n));
    }
    return true;
  }

  // Whether the backward search has settled N, and then its exact cost to a target.
  bool Settled(uint32_t n, uint64_t& cost) const {
    if (slots_[n].Settled != stamp_) return false;
    cost = slots_[n].Cost;
    return true;
  }

  // A lower bound of the cost from N to a target, exact once the backward search has settled N.
  // The search goes on until it settles N or every node it has not settled lies farther than Need
  // (then the bound is above Need).
  uint64_t Below(uint32_t n, uint64_t need) {
    for (;;) {
      const TSlot& s = slots_[n];
      if (s.Settled == stamp_) return s.Cost;
      if (radius_ > need) return radius_;
      if (heap_.Empty()) return kNoTarget;  // no target can be reached from N
      const TRadixHeap::TEntry x = heap_.Pop();
      TSlot& u = slots_[x.Node];
      if (u.Settled == stamp_ || u.Cost != x.Cost) continue;  // settled already, or offered cheaper since
      u.Settled = stamp_;
      radius_ = x.Cost;
      const TNode& node = NodeByIndex(x.Node);
      const int prev = std::min<int>(node.PrevLinkCount, 2);
      for (int j = 0; j < prev; ++j) {
        const uint32_t p = node.PrevLinks[j];
        if (!NodeInPool(p) || slots_[p].Settled == stamp_) continue;
        const uint64_t step = LinkStepInto(p, x.Node);
        if (step != kNoStep) Offer(p, x.Cost + step);
      }
    }
  }

 private:
  struct TSlot {
    uint32_t Seen = 0;     // the stamp of the search that offered Cost
    uint32_t Settled = 0;  // the stamp of the search that settled Cost
    uint64_t Cost = 0;
  };
  void Offer(uint32_t n, uint64_t cost) {
    TSlot& s = slots_[n];
    if (s.Seen == stamp_ && s.Cost <= cost) return;
    s.Seen = stamp_;
    s.Cost = cost;
    heap_.Push(cost, n);
  }

  std::vector<TSlot> slots_;
  uint32_t stamp_ = 0;
  TRadixHeap heap_;
  uint64_t radius_ = 0;  // every node not yet settled lies at least this far from a target
};
TTargetBound TargetBound;

// Link 1 first when next node 1 is nearer to the target position in the ground plane than next
// node 2 (the distances as VecDistanceXZ gives them, rounded to float), else link 2. The squared
// distances in double decide when they differ by more than a factor of 1 + 2^-20 within the range
// where the rounded distances are normal floats: each distance then differs from the other by more
// than the rounding can close (sqrt keeps half the factor, above 1 + 2^-23, and the two roundings
// move each by at most 2^-24), so they order the same. Ties, near ties, zero and out-of-range
// distances, and links outside the pool, take the distances themselves.
uint8_t FirstLink(const TNode& node, const TVector& target) {
  const uint32_t a = node.NextLinks[0], b = node.NextLinks[1];
  if (NodeInPool(a) && NodeInPool(b)) {
    const TVector& pa = NodeByIndex(a).Position;
    const TVector& pb = NodeByIndex(b).Position;
    const double ax = double(pa.x) - target.x, az = double(pa.z) - target.z;
    const double bx = double(pb.x) - target.x, bz = double(pb.z) - target.z;
    const double sa = ax * ax + az * az, sb = bx * bx + bz * bz;
    constexpr double kLow = 1e-70, kHigh = 1e70, kApart = 1.0 + 0x1p-20;
    if (sa >= kLow && sa <= kHigh && sb >= kLow && sb <= kHigh) {
      if (sb > sa * kApart) return 0;
      if (sa > sb * kApart) return 1;
    }
  }
  // A link to no node of the pool counts as the farther one; the step over it is refused.
  const auto distance = [&target](uint32_t next) {
    return NodeInPool(next) ? VecDistanceXZ(NodeByIndex(next).Position, target) : HUGE_VALF;
  };
  return distance(a) < distance(b) ? 0 : 1;
}

constexpr uint64_t kNoCeiling = ~uint64_t{0};

// At least the cost of the path the walk finds (kNoCeiling when not known): the cost of one path
// from the start to the target node that the walk may take. It is known for the node-target
// evaluator itself, whose steps are refused by one-way signals only, none by the cost at which a
// node is reached: the walk then finds the cheapest path over the steps it may take (it follows
// every step from every node as soon as it reaches the node at that node's least cost, until the
// limit, itself the cost of a path found, stops it), so any path over such steps costs at least as
// much. The path here goes from the start down the exact bounds (a step whose cost plus the next
// node's bound is the node's bound) over plain nodes only (no station stop, capture or scripted
// node, whose costs need their way records, and no turn), each step one the walk may take.
uint64_t PathCeiling(TPathEvaluator& e) {
  if (typeid(e) != typeid(TNodeTargetEvaluator)) return kNoCeiling;
  const uint32_t start = e.StartNode, target = e.Target;
  if (!NodeInPool(target) || start == target || TargetBound.Below(start, kNoTarget) >= kNoTarget) return kNoCeiling;
  uint64_t total = 0;
  uint32_t u = start;
  for (uint32_t steps = 0; steps <= NodeArrayCount; ++steps) {
    if (u == target) return total;
    const TNode& n = NodeByIndex(u);
    uint64_t here = 0;
    if (!TargetBound.Settled(u, here) ||
        (n.Flags & (kNodeFlagStation | kNodeFlagCapture | kNodeFlagScripted)) != 0)
      return kNoCeiling;
    const TStepKind kind = StepKind(n);
    if (kind == TStepKind::Single && n.Signal != 0 && path_hooks::BlockStateAtNode(u) == 2) return kNoCeiling;
    uint32_t onto = 0;
    uint64_t step = 0;
    const int links = kind == TStepKind::Branch ? 2 : kind == TStepKind::Single ? 1 : 0;
    for (int k = 0; k < links && onto == 0; ++k) {
      const uint32_t v = n.NextLinks[k];
      uint64_t there = 0;
      const uint64_t cost = kind == TStepKind::Branch ? BranchStepCost(n, k) : LengthCost(n, 0);
      if (NodeInPool(v) && TargetBound.Settled(v, there) && cost + there == here) {
        onto = v;
        step = cost;
      }
    }
    if (onto == 0) return kNoCeiling;
    total += step;
    u = onto;
  }
  return kNoCeiling;
}
uint64_t SearchCeiling = kNoCeiling;

// The depth-first walk: every link the rules allow is followed until the limit stops it. The
// literal walk (kBounded false) is the rule as it stands and the reference of the tests; the bounded
// walk is the same walk with one more reason to stop: a step into a node from which no target
// can be reached at a cost within the limit (its cost plus its lower bound above the limit). Such
// a step and everything below it could neither reach a target (the limit would refuse it), nor
// change the cost or predecessor of any node that a later step within the limit reaches (each of
// its costs lies above every such step's cost at that node, so none of them stops one), nor the
// limit: the walk without it takes every other step in the same order with the same outcome, and
// its path is the same. Steps whose cost plus bound equals the limit are still taken: a later path
// of equal cost replaces the earlier one over single links. The steps it leaves out leave their
// nodes' search values as they were. The same holds for the steps whose cost plus bound lies above
// a path cost that the walk's result cannot exceed (PathCeiling): everything below them lies above
// the cost of the path the walk ends with, so any target they reach is replaced later, and they
// stop no step that leads to that path. The bounded walk never visits (see CalcPath).
template <bool kBounded>
class TDepthFirstSearch {
 public:
  explicit TDepthFirstSearch(TPathEvaluator& e) : e_(e) {}
  uint32_t LastTarget() const { return lastTarget_; }

  // Depth first from Start: single links are walked in a loop; at a branch node both links are
  // tried in turn, and each walk from a link runs to its end (with every branch below it) before
  // the next link is tried.
  void Explore(uint32_t start) {
    BranchStack.clear();
    uint32_t n = start;
    bool walking = true;
    for (;;) {
      if (walking) Walk(n);
      walking = false;
      if (BranchStack.empty()) return;
      TBranchFrame& f = BranchStack.back();
      if (f.Tried == 2) {
        BranchStack.pop_back();
        continue;
      }
      const int k = f.Tried == 0 ? f.First : 1 - f.First;
      ++f.Tried;
      const uint32_t b = f.Node;
      const TNode& node = NodeByIndex(b);
      const uint32_t next = node.NextLinks[k];
      const uint64_t cost = BranchStepCost(node, k) + SearchCost(node);
      if (cost >= e_.Limit || !NodeInPool(next)) continue;
      if (e_.UseAccept && !e_.AcceptEdge(next, b)) {
        BranchStack.pop_back();  // a refused link ends the branch step
        continue;
      }
      if (MarkedNow(next) && SearchCost(NodeByIndex(next)) <= cost) continue;
      if (Hopeless(next, cost)) continue;
      Reach(next, b, cost);
      if (e_.IsTarget(next)) {
        Found(next, cost);
        BranchStack.pop_back();
        continue;
      }
      n = next;
      walking = true;
    }
  }

 private:
  // The single links from N until the walk ends or reaches a branch node, which goes on the stack.
  void Walk(uint32_t n) {
    for (;;) {
      if (!kBounded && e_.UseVisit) e_.Visit(n);
      const TNode& node = NodeByIndex(n);
      if (node.NextLinkCount >= 2 && Finished(node)) {
        PushBranch(n, node);
        return;
      }
      uint32_t next;
      uint64_t cost = SearchCost(node);
      if (node.NextLinkCount >= 1 && Finished(node) && !OthersBuildingNode(node)) {
        next = node.NextLinks[0];
        cost += LengthCost(node, 0) + StopCost(node);
      } else {
        // A dead end, an unfinished way or another player's building: the search turns.
        next = OppositeNode(n, 1);
        cost += TurnCost(node);
      }
      if (cost > e_.Limit || !NodeInPool(next)) return;
      if (e_.UseAccept && !e_.AcceptEdge(next, n)) return;
      // A one-way signal forbids entering the block beyond it.
      if (node.Signal != 0 && path_hooks::BlockStateAtNode(n) == 2) return;
      if (MarkedNow(next) && SearchCost(NodeByIndex(next)) < cost) return;
      if (Hopeless(next, cost)) return;
      Reach(next, n, cost);
      if (e_.IsTarget(next)) {
        Found(next, cost);
        return;
      }
      n = next;
    }
  }

  // Link 1 first when its node is nearer to the target position in the ground plane, else link 2.
  void PushBranch(uint32_t n, const TNode& node) {
    uint8_t first;
    if constexpr (kBounded) {
      first = FirstLink(node, e_.TargetPos);
    } else {
      // A link to no node of the pool counts as the farther one; the step over it is refused.
      const auto distance = [this](uint32_t next) {
        return NodeInPool(next) ? VecDistanceXZ(NodeByIndex(next).Position, e_.TargetPos) : HUGE_VALF;
      };
      first = distance(node.NextLinks[0]) < distance(node.NextLinks[1]) ? 0 : 1;
    }
    BranchStack.push_back({n, first, 0});
    PathSearchDeepestStack = std::max<uint32_t>(PathSearchDeepestStack, static_cast<uint32_t>(BranchStack.size()));
  }

  // No target within the limit can be reached from Next when it is reached at Cost (not above the
  // limit); the literal walk never gives up a step.
  bool Hopeless(uint32_t next, uint64_t cost) {
    if constexpr (!kBounded) {
      return false;
    } else {
      const uint64_t top = std::min<uint64_t>(e_.Limit, SearchCeiling);
      if (cost > top) return true;
      const uint64_t room = top - cost;
      return TargetBound.Below(next, room) > room;
    }
  }

  void Found(uint32_t node, uint64_t cost) {
    e_.Limit = static_cast<uint32_t>(cost);
    lastTarget_ = node;
    e_.Path->Invalid = 0;
  }

  TPathEvaluator& e_;
  uint32_t lastTarget_ = 0;
};
using TLiteralSearch = TDepthFirstSearch<false>;
using TBoundedSearch = TDepthFirstSearch<true>;

// A node at which a vehicle decides something: a branch, the first node after a branch, a merge.
bool IsDecisionNode(const TNode& n) {
  return n.NextLinkCount >= 2 || n.PrevLinkCount >= 2 ||
         (n.PrevLinkCount >= 1 && NodeInPool(n.PrevLinks[0]) && NodeByIndex(n.PrevLinks[0]).NextLinkCount >= 2);
}

const char* const kNoFrom = "Error in CalcPath: endnode has no from!";

template <class TSearch>
void RunCalcPath(TPathEvaluator& e, uint32_t limit) {
  PathSearchDeepestStack = 0;
  TPath& path = *e.Path;
  path.Invalid = 2;
  const uint32_t start = e.StartNode;
  if (!NodeInPool(start) || !Finished(NodeByIndex(start))) return;
  SetSearchCost(NodeByIndex(start), 0);
  if (PFIDMark == 255)
    ClearPFIDArray();
  else
    ++PFIDMark;
  e.Limit = limit;
  PFIDArray[start - 1] = PFIDMark;
  // The branch stack never holds a node twice, so room for every node is room enough.
  if (BranchStack.capacity() < NodeArrayCount) BranchStack.reserve(NodeArrayCount);

  TSearch search(e);
  search.Explore(start);
  if (path.Invalid != 0) return;

  const uint32_t end = search.LastTarget();
  if (end == 0) SYS_BREAKPROGRAM("Error in CalcPath: found \"valid\" path without endnode!");
  if (SearchFrom(NodeByIndex(end)) == 0) SYS_BREAKPROGRAM(kNoFrom);
  path.Cost = e.Limit;
  std::memset(path.Nodes, 0, sizeof(path.Nodes));
  path.PathNodeCounter = 1;
  path.Nodes[0] = end;
  // Back along the predecessors; the end node is looked at like any other and may stand twice.
  for (uint32_t n = end;;) {
    if (path.PathNodeCounter == kMostPathNodes) {
      path.Invalid = 2;
      return;
    }
    const TNode& node = NodeByIndex(n);
    if (n == start || IsDecisionNode(node)) path.Nodes[path.PathNodeCounter++] = n;
    if (n == start) return;
    n = SearchFrom(node);
    if (!NodeInPool(n)) SYS_BREAKPROGRAM(kNoFrom);
  }
}

}  // namespace

int THaltCandidates::Find(uint32_t halt, uint32_t node) const {
  if (halt < 1 || halt > 20) return 0;
  const int count = std::min<int>(Count[halt], kHaltCandidateRoom);
  for (int i = 0; i < count; ++i) {
    if (Nodes[halt][i] == node) return i + 1;
  }
  return 0;
}

bool TPathEvaluator::AcceptEdge(uint32_t, uint32_t) { return true; }
TTargetScope TPathEvaluator::TargetScope() const { return TTargetScope::Unknown; }
void TPathEvaluator::Visit(uint32_t) {}

bool TNodeTargetEvaluator::IsTarget(uint32_t node) { return node == Target; }
TTargetScope TNodeTargetEvaluator::TargetScope() const { return TTargetScope::Node; }

TTargetScope TStationTargetEvaluator::TargetScope() const { return TTargetScope::StationStops; }

bool TStationTargetEvaluator::IsTarget(uint32_t node) {
  const TNode& n = NodeByIndex(node);
  if ((n.Flags & kNodeFlagStation) == 0) return false;
  TWay w;
  return ReadNodeWay(n, w) && w.Station == Target;
}

bool TStationSearchEvaluator::AcceptEdge(uint32_t next, uint32_t current) {
  if (SearchCost(NodeByIndex(current)) >= AcceptRadius) return true;
  return path_hooks::BlockStateAtNode(next) != 1;
}

bool TOpenHaltCandidateEvaluator::IsTarget(uint32_t node) {
  if (!TStationTargetEvaluator::IsTarget(node) || !Candidates) return false;
  const int i = Candidates->Find(Halt, node);
  return i != 0 && Candidates->Marks[Halt][i - 1] != kCandidateDead;
}

bool TGoodHaltCandidateEvaluator::IsTarget(uint32_t node) {
  if (!TStationTargetEvaluator::IsTarget(node) || !Candidates) return false;
  const int i = Candidates->Find(Halt, node);
  return i != 0 && Candidates->Marks[Halt][i - 1] == kCandidateGood;
}

uint32_t LinkStepCost(uint32_t node, int k) {
  const TNode& n = NodeByIndex(node);
  const uint64_t cost = n.NextLinkCount >= 2 ? BranchStepCost(n, k) : LengthCost(n, k) + StopCost(n);
  return static_cast<uint32_t>(std::min<uint64_t>(cost, 0xFFFFFFFFu));
}

void CalcPath(TPathEvaluator& e, uint32_t limit) {
  // The bounds need to know where the targets can be; a search that visits (tells the evaluator
  // every node it stands on) runs plain, so that it stands on the same nodes.
  if (e.UseVisit == 0 && NodeInPool(e.StartNode) && Finished(NodeByIndex(e.StartNode)) && TargetBound.Start(e)) {
    SearchCeiling = PathCeiling(e);
    RunCalcPath<TBoundedSearch>(e, limit);
  } else {
    RunCalcPath<TLiteralSearch>(e, limit);
  }
}

void CalcPathLiteral(TPathEvaluator& e, uint32_t limit) { RunCalcPath<TLiteralSearch>(e, limit); }

void NodeSearch(TPathEvaluator& e, uint32_t start, uint32_t targetNode, TPath* path) {
  e.Path = path;
  e.StartNode = start;
  e.Target = targetNode;
  e.TargetPos = NodeInPool(targetNode) ? NodeByIndex(targetNode).Position : TVector{};
  CalcPath(e, kNoLimit);
}

void StationSearch(TStationSearchEvaluator& e, uint32_t start, uint32_t station, uint32_t radius, uint32_t limit,
                   TPath* path, TSchedule* schedule, uint32_t halt) {
  e.StartNode = start;
  e.Target = station;
  e.Halt = halt;
  e.Schedule = schedule;
  e.Path = path;
  e.AcceptRadius = radius;
  e.UseAccept = radius != 0 ? 1 : 0;
  static const std::unique_ptr<TStation> s = std::make_unique<TStation>();
  s->A_Read(station);
  e.TargetPos = s->Position;
  CalcPath(e, limit);
}
