/*
 * Builds a Boost compressed-sparse-row copy of the node pool's next links and answers
 * cheapest-cost queries on it with Dijkstra, so the engine's node search (SearchCost) can be
 * checked against an independent shortest path. It also runs a differential check in which Compare
 * runs CalcPathLiteral and then CalcPath on one evaluator, each on a freshly prefilled path
 * record, and compares the two records byte for byte along with the limit left in the evaluator.
 * CheckAll builds each network in turn, draws pairs with SeededPairs, feeds them to
 * CheckNodeSearches and CheckStationSearches, and tallies everything into one TDifference. The
 * world is reset through the caller's callback before each network is built, because node indices
 * and ways are read from the global node pool and store.
 */
#include "tools/path_check.h"

#include <boost/graph/compressed_sparse_row_graph.hpp>
#include <boost/graph/dijkstra_shortest_paths_no_color_map.hpp>
#include <boost/property_map/property_map.hpp>

#include <cstring>
#include <functional>
#include <limits>
#include <random>

#include "engine/base/worldstate.h"
#include "engine/store/nodepool.h"
#include "engine/world/records.h"
#include "network/construction/nodes.h"
#include "network/track/paths.h"
#include "network/track/trackfields.h"
#include "tools/sample_economy.h"
#include "tools/sample_world.h"

namespace path_check {

namespace {

// The bundled edge property; Dijkstra reads Cost through a member property map as the edge weight.
struct TWeight {
  uint32_t Cost;
};
using Graph = boost::compressed_sparse_row_graph<boost::directedS, boost::no_property, TWeight, boost::no_property,
                                                 uint32_t, uint32_t>;
using Vertex = boost::graph_traits<Graph>::vertex_descriptor;

// Serves as infinity in the distance map, and every entry must hold it between Cost calls.
constexpr uint64_t kUnreached = std::numeric_limits<uint64_t>::max();

// Thrown to leave the search once the target is taken from the queue.
struct TTargetTaken {};

// Records every vertex whose distance was set, so that only those are reset afterwards.
class TVisitor : public boost::default_dijkstra_visitor {
 public:
  TVisitor(Vertex target, std::vector<Vertex>& touched) : target_(target), touched_(&touched) {}
  void discover_vertex(Vertex v, const Graph&) { touched_->push_back(v); }
  // Called when v is popped from the queue, when its distance is already final, so throwing here
  // stops the search with the target's distance settled.
  void examine_vertex(Vertex v, const Graph&) {
    if (v == target_) throw TTargetTaken{};
  }

 private:
  Vertex target_;
  std::vector<Vertex>* touched_;
};

}  // namespace

struct TReferenceGraph::Impl {
  Graph graph;
  // Kept at kUnreached between queries because the no-init Dijkstra takes the map as given;
  // predecessor is written by the search but never read here.
  std::vector<uint64_t> distance;
  std::vector<Vertex> predecessor;
  std::vector<Vertex> touched;
};

TReferenceGraph::TReferenceGraph() : impl_(std::make_unique<Impl>()) {
  // Vertex n is node n; vertex 0 stays alone.
  std::vector<std::pair<uint32_t, uint32_t>> edges;
  std::vector<TWeight> weights;
  // Vertex indices equal node indices, so the loop starts at 1 and unused nodes remain isolated
  // vertices.
  for (uint32_t n = 1; n <= NodeArrayCount; ++n) {
    const TNode& node = NodeByIndex(n);
    if (node.Used == 0) continue;
    // Only the first two next links of a node are taken, each weighted by LinkStepCost for its
    // slot.
    for (int k = 0; k < node.NextLinkCount && k < 2; ++k) {
      edges.emplace_back(n, node.NextLinks[k]);
      weights.push_back({LinkStepCost(n, k)});
    }
  }
  const uint32_t vertices = NodeArrayCount + 1;
  // edges_are_sorted requires edges ordered by source; the ascending loop over n yields that
  // order, and weights stays parallel to edges.
  impl_->graph = Graph(boost::edges_are_sorted, edges.begin(), edges.end(), weights.begin(), vertices);
  impl_->distance.assign(vertices, kUnreached);
  impl_->predecessor.resize(vertices);
}

TReferenceGraph::~TReferenceGraph() = default;

bool TReferenceGraph::Cost(uint32_t from, uint32_t to, uint64_t& cost) {
  Impl& m = *impl_;
  m.touched.clear();
  // The source is given distance 0 by hand because the no-init variant does no initialisation of
  // its own.
  m.distance[from] = 0;
  try {
    boost::dijkstra_shortest_paths_no_color_map_no_init(
        m.graph, from, boost::make_iterator_property_map(m.predecessor.begin(), get(boost::vertex_index, m.graph)),
        boost::make_iterator_property_map(m.distance.begin(), get(boost::vertex_index, m.graph)),
        get(&TWeight::Cost, m.graph), get(boost::vertex_index, m.graph), std::less<uint64_t>(),
        std::plus<uint64_t>(), kUnreached, uint64_t{0}, TVisitor(to, m.touched));
  } catch (const TTargetTaken&) {
  }
  // If To is unreachable the search runs to the end without the throw, distance[to] stays
  // kUnreached and false comes back; when From equals To the first vertex examined is the target,
  // so the cost read is 0.
  cost = m.distance[to];
  // Resetting the source and each discovered vertex restores the all-kUnreached map at the cost of
  // the touched vertices only; the source is reset explicitly in case discover_vertex never
  // recorded it.
  m.distance[from] = kUnreached;
  for (const Vertex v : m.touched) m.distance[v] = kUnreached;
  return cost != kUnreached;
}

bool SearchCost(uint32_t from, uint32_t to, uint64_t& cost) {
  // One record is allocated on the first call and reused by every later one; Cost is copied out
  // even when the search fails, so it is meaningful only on a true return.
  static const std::unique_ptr<TPath> path = std::make_unique<TPath>();
  NodeSearch(NodeTargetEvaluator, from, to, path.get());
  cost = path->Cost;
  return path->Invalid == 0;
}

std::vector<std::pair<uint32_t, uint32_t>> SeededPairs(uint32_t count, uint32_t seed, uint32_t first,
                                                       uint32_t nodes) {
  std::mt19937 twister(seed);
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  // With fewer than two nodes no distinct pair exists and the loop below could not finish, so an
  // empty list is returned.
  if (nodes < 2) return pairs;
  pairs.reserve(count);
  // Draws with a == b are dropped and drawn again, two twister values per attempt, so equal seeds
  // give equal lists.
  while (pairs.size() < count) {
    const uint32_t a = first + static_cast<uint32_t>(twister() % nodes);
    const uint32_t b = first + static_cast<uint32_t>(twister() % nodes);
    if (a != b) pairs.emplace_back(a, b);
  }
  return pairs;
}


namespace {

// Whether the walk turns at N (player 1 searching): a dead end, a node off a finished way, or a
// capture node of player 2's way.
bool Turns(uint32_t n) {
  const TNode& node = NodeByIndex(n);
  if ((node.Flags & kNodeFlagWayFinished) == 0 || node.NextLinkCount == 0) return true;
  // A branch node, a node that is not a capture node, or one without a way goes on; only a
  // single-link capture node on a way decides by the way's owner, turning unless player 1 owns it.
  if (node.NextLinkCount >= 2 || (node.Flags & kNodeFlagCapture) == 0 || node.Way == 0) return false;
  TWay w{};
  w.A_Read(node.Way);
  return w.Owner != 1;
}

// Writes a new way with State 2 and four node slots and returns the index A_Write left in the
// record; use 1 gives plain rail, any other value a street.
uint32_t MakeWay(uint8_t use, uint8_t owner) {
  TWay w{};
  w.Init(use, use == 1 ? kWaytypePlainRail : kWaytypeStreet);
  w.Owner = owner;
  w.State = 2;
  w.NodesCounter = 4;
  w.A_Write();
  return w.Index;
}

// A node target that refuses the steps whose two nodes hash to a multiple of 17 (a question only).
class TRefusingNodeTarget : public TNodeTargetEvaluator {
 public:
  bool AcceptEdge(uint32_t next, uint32_t current) override {
    // About one step in seventeen is refused, fixed by the two node numbers, so both walks see the
    // same refusals.
    return ((next * 2654435761u) ^ (current * 40503u)) % 17 != 0;
  }
};
// These evaluators are shared by all checks; each search sets their start, target and target
// position again through its aim before running.
TRefusingNodeTarget RefusingNodeTarget;
TStationSearchEvaluator StationEvaluator;

using TCalc = void (*)(TPathEvaluator&, uint32_t);

// The path record after Calc ran with E (set up by Aim) on a record prefilled with Fill.
struct TAnswer {
  std::unique_ptr<TPath> Path = std::make_unique<TPath>();
  uint32_t Limit = 0;
};

template <class TAim>
void Run(TPathEvaluator& e, TCalc calc, uint32_t limit, TAim aim, TAnswer& a) {
  // The 0x5A fill makes fields that neither walk writes compare equal, while a field written by
  // only one walk shows up in the byte comparison; PathNodeCounter is preset to 3, so a walk that
  // never sets it leaves a visible count.
  std::memset(static_cast<void*>(a.Path.get()), 0x5A, sizeof(TPath));
  a.Path->PathNodeCounter = 3;
  e.Path = a.Path.get();
  aim(e);
  calc(e, limit);
  // The limit is read back from the evaluator because that is where the walk leaves it.
  a.Limit = e.Limit;
}

std::string Describe(const char* what, uint32_t from, uint32_t to, const TAnswer& ours, const TAnswer& literal) {
  const auto text = [](const TAnswer& a) {
    std::string t = "status " + std::to_string(a.Path->Invalid) + " cost " + std::to_string(a.Path->Cost) + " limit " +
                    std::to_string(a.Limit) + " nodes";
    // At most the first 12 node entries are printed.
    for (int i = 0; i < std::min<int>(a.Path->PathNodeCounter, 12); ++i) t += " " + std::to_string(a.Path->Nodes[i]);
    return t;
  };
  return std::string(what) + " " + std::to_string(from) + " -> " + std::to_string(to) + ": search " + text(ours) +
         "; literal " + text(literal);
}

template <class TAim>
void Compare(const char* what, uint32_t from, uint32_t to, TPathEvaluator& e, uint32_t limit, TAim aim,
             TDifference& d) {
  // Both answers are static and reused; each Run re-aims the evaluator, so the literal walk and
  // CalcPath start from the same input.
  static TAnswer ours, literal;
  Run(e, CalcPathLiteral, limit, aim, literal);
  Run(e, CalcPath, limit, aim, ours);
  ++d.Searches;
  if (literal.Path->Invalid == 0) ++d.Found;
  // Any byte difference in the record, or a different limit, counts as a difference; only the
  // first ten are described.
  if (std::memcmp(static_cast<const void*>(ours.Path.get()), static_cast<const void*>(literal.Path.get()),
                  sizeof(TPath)) != 0 ||
      ours.Limit != literal.Limit) {
    ++d.Differ;
    if (d.First.size() < 10) d.First.push_back(Describe(what, from, to, ours, literal));
  }
}

}  // namespace

uint8_t RandomBlockState(uint32_t node) {
  if (!NodeInPool(node) || NodeByIndex(node).Signal == 0) return 0;
  // A node in the pool with a signal gets (node * 7) % 3: node 5 gives 35 % 3 = 2, while node 3
  // gives 0, so some signalled nodes still read 0.
  return static_cast<uint8_t>((node * 7u) % 3);
}

TNetworkSpan BuildRandomNetwork(uint32_t seed, int columns, int rows) {
  std::mt19937 twister(seed);
  // chance(p) is true for p draws in a hundred; each call consumes one twister value, so the order
  // of calls fixes the network for a seed.
  const auto chance = [&twister](uint32_t inHundred) { return twister() % 100 < inHundred; };
  TNetworkSpan span;
  const auto at = [&span, columns](int c, int r) { return span.First + static_cast<uint32_t>(r * columns + c); };
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      float x = 1000.0f + 100.0f * static_cast<float>(c), z = 1000.0f + 100.0f * static_cast<float>(r);
      // About 85 nodes in 100 are moved by -30 to 30 in x and z; the rest stay exactly on the
      // lattice so that distances tie.
      if (!chance(15)) {
        x += static_cast<float>(static_cast<int>(twister() % 61) - 30);
        z += static_cast<float>(static_cast<int>(twister() % 61) - 30);
      }
      TNode n{};
      InitNode(n, {x, 0.0f, z});
      n.Flags = chance(95) ? kNodeFlagWayFinished : 0;
      if (chance(5)) n.Flags |= kNodeFlagStation;
      if (chance(3)) n.Flags |= kNodeFlagCapture;
      if (chance(5)) n.Signal = 1;
      const uint32_t index = AddNode(n);
      // at() assumes AddNode hands out consecutive indices starting with this first node.
      if (r == 0 && c == 0) span.First = index;
    }
  }
  span.Count = static_cast<uint32_t>(columns * rows);
  static const int32_t kLengths[] = {0, 50, 100, 100, 100, 150, 200};
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const uint32_t u = at(c, r);
      const std::pair<int, int> around[] = {{c + 1, r}, {c - 1, r}, {c, r + 1}, {c, r - 1}};
      for (const auto& [nc, nr] : around) {
        // Each in-range neighbour is linked with a chance of 45 in 100; out-of-range neighbours
        // are skipped before any value is drawn.
        if (nc < 0 || nr < 0 || nc >= columns || nr >= rows || !chance(45)) continue;
        const uint32_t v = at(nc, nr);
        TNode& from = NodeByIndex(u);
        const TNode& to = NodeByIndex(v);
        // Only slot 0 needs the duplicate test, because the source has exactly one next link at
        // that point.
        if (from.NextLinkCount >= 2 || to.PrevLinkCount >= 2) continue;
        if (from.NextLinkCount == 1 && from.NextLinks[0] == v) continue;
        LinkNodes(u, v);
        // After LinkNodes the new link sits in the last next slot; its length is drawn from
        // kLengths, where 100 appears three times in seven.
        SetLinkLength(from, from.NextLinkCount - 1, kLengths[twister() % std::size(kLengths)]);
      }
    }
  }
  // Ways: station stops and capture nodes on ways of their own; the node before a dead end on a
  // way whose second and fourth nodes are where a turn there goes on.
  for (uint32_t n = span.First; n < span.First + span.Count; ++n) {
    TNode& node = NodeByIndex(n);
    if ((node.Flags & (kNodeFlagStation | kNodeFlagCapture)) != 0 && node.Way == 0)
      node.Way = MakeWay(static_cast<uint8_t>(twister() % 2), static_cast<uint8_t>(1 + twister() % 2));
  }
  // For each turning node with a link into it, the way of its first previous node (created and
  // owned by player 1 if missing) records where the turn continues.
  for (uint32_t n = span.First; n < span.First + span.Count; ++n) {
    const TNode& node = NodeByIndex(n);
    if (!Turns(n) || node.PrevLinkCount == 0) continue;
    TNode& before = NodeByIndex(node.PrevLinks[0]);
    if (before.Way == 0) before.Way = MakeWay(static_cast<uint8_t>(twister() % 2), 1);
    TWay w{};
    w.A_Read(before.Way);
    if (w.Nodes[1] == 0) {
      // Where the turn goes on: a node where the walk can go on in its turn.
      uint32_t onto = span.First + static_cast<uint32_t>(twister() % span.Count);
      while (Turns(onto) && NodeByIndex(onto).PrevLinkCount == 0)
        onto = span.First + static_cast<uint32_t>(twister() % span.Count);
      w.Nodes[1] = n;
      w.Nodes[3] = onto;
    } else if (w.Nodes[1] != n) {
      w.Nodes[3] = n;  // the two turns of the node before go on at each other
    }
    w.A_Overwrite();
  }
  return span;
}

void CheckNodeSearches(const std::vector<std::pair<uint32_t, uint32_t>>& pairs, TDifference& d) {
  // The random block-state hook is in force only during these searches; InstallDefaults restores
  // the default hooks afterwards.
  path_hooks::BlockStateAtNode = RandomBlockState;
  for (size_t i = 0; i < pairs.size(); ++i) {
    const uint32_t from = pairs[i].first, to = pairs[i].second;
    // Even-indexed pairs use the plain node target and odd ones the refusing target.
    TNodeTargetEvaluator& e = i % 2 == 0 ? NodeTargetEvaluator : RefusingNodeTarget;
    e.UseAccept = 1;
    const auto aim = [from, to](TPathEvaluator& ev) {
      ev.StartNode = from;
      ev.Target = to;
      // A target outside the pool gets a zero position instead of a read of a node that is not
      // there.
      ev.TargetPos = NodeInPool(to) ? NodeByIndex(to).Position : TVector{};
    };
    Compare(i % 2 == 0 ? "node search" : "refusing node search", from, to, e, 0x7FFFFFFF, aim, d);
  }
  path_hooks::InstallDefaults();
}

void CheckStationSearches(const std::vector<uint32_t>& starts, const std::vector<uint32_t>& stations, TDifference& d) {
  static const uint32_t kRadii[] = {0, 300, 100000};
  static const uint32_t kLimits[] = {0x7FFFFFFF, 5000, 1000};
  auto station = std::make_unique<TStation>();
  size_t k = 0;
  for (const uint32_t start : starts) {
    for (const uint32_t s : stations) {
      station->A_Read(s);
      // The radius changes with every search and the limit every third, so nine consecutive
      // searches cover all nine pairings: k = 0..2 use 0x7FFFFFFF with radii 0, 300 and 100000, k
      // = 3..5 use 5000, and k = 6..8 use 1000.
      const uint32_t radius = kRadii[k % std::size(kRadii)], limit = kLimits[(k / 3) % std::size(kLimits)];
      ++k;
      const TVector position = station->Position;
      // The lambda sets StationEvaluator directly rather than ev; Compare is handed that same
      // object, so the two coincide.
      const auto aim = [&, start, s, radius](TPathEvaluator& ev) {
        StationEvaluator.StartNode = start;
        StationEvaluator.Target = s;
        StationEvaluator.AcceptRadius = radius;
        StationEvaluator.UseAccept = radius != 0 ? 1 : 0;
        StationEvaluator.TargetPos = position;
        (void)ev;
      };
      Compare("station search", start, s, StationEvaluator, limit, aim, d);
    }
  }
}

TDifference CheckAll(uint32_t pairs, uint32_t seed, bool (*resetWorld)()) {
  TDifference d;
  // A third of the pairs on grids, a third on random networks, a third on the rail line.
  const uint32_t third = pairs / 3, last = pairs - 2 * third;
  const std::pair<int, int> grids[] = {{12, 9}, {31, 20}, {60, 50}};
  for (size_t g = 0; g < std::size(grids); ++g) {
    // A failed reset returns the tallies gathered so far.
    if (!resetWorld()) return d;
    const auto grid = sample_world::BuildNodeGrid(grids[g].first, grids[g].second, 100.0f, {1000, 0, 1000});
    // The first grid also takes third % 3; for third = 33 each grid gets 11 pairs.
    const uint32_t share = third / 3 + (g == 0 ? third % 3 : 0);
    CheckNodeSearches(SeededPairs(share, seed + static_cast<uint32_t>(g), grid.First, grid.Count()), d);
  }
  const std::pair<int, int> networks[] = {{8, 8}, {20, 15}, {40, 40}, {25, 30}};
  for (size_t g = 0; g < std::size(networks); ++g) {
    if (!resetWorld()) return d;
    const TNetworkSpan span = BuildRandomNetwork(seed * 31 + static_cast<uint32_t>(g), networks[g].first,
                                                 networks[g].second);
    // Turns judges capture nodes as player 1 searching, so the acting player is set to match.
    ActPlayer = 1;
    // Likewise across four networks: third = 33 gives 9, 8, 8 and 8.
    const uint32_t share = third / 4 + (g == 0 ? third % 4 : 0);
    // A start where the walk would turn with no link into it has no way to turn onto: such a
    // network stops the program in either walk, so those starts are drawn again.
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    // Each round draws with a seed offset of 1000 times the round and keeps acceptable pairs until
    // share is filled.
    for (uint32_t round = 0; pairs.size() < share; ++round) {
      for (const auto& p : SeededPairs(share, seed + 100 + static_cast<uint32_t>(g) + 1000 * round, span.First,
                                       span.Count)) {
        if (pairs.size() < share && !(Turns(p.first) && NodeByIndex(p.first).PrevLinkCount == 0)) pairs.push_back(p);
      }
    }
    CheckNodeSearches(pairs, d);
  }
  if (!resetWorld()) return d;
  const sample_economy::TRailLine line = sample_economy::BuildRailLine();
  std::vector<uint32_t> used;
  for (uint32_t n = 1; n <= NodeArrayCount; ++n)
    if (NodeByIndex(n).Used != 0) used.push_back(n);
  if (used.size() < 2) return d;
  // Station searches go from each start to both stations.
  const uint32_t stationStarts = (last - last / 2) / 2, nodeShare = last - 2 * stationStarts;
  std::vector<std::pair<uint32_t, uint32_t>> nodePairs;
  // Pairs are drawn over positions in used and mapped to node numbers, so only nodes in use are
  // paired.
  for (const auto& [a, b] : SeededPairs(nodeShare, seed + 200, 0, static_cast<uint32_t>(used.size())))
    nodePairs.emplace_back(used[a], used[b]);
  CheckNodeSearches(nodePairs, d);
  std::vector<uint32_t> starts;
  // Only the first node of each drawn pair is kept as a start.
  for (const auto& [a, b] : SeededPairs(stationStarts, seed + 300, 0, static_cast<uint32_t>(used.size()))) {
    (void)b;
    starts.push_back(used[a]);
  }
  CheckStationSearches(starts, {line.Stations[0], line.Stations[1]}, d);
  return d;
}

}  // namespace path_check
