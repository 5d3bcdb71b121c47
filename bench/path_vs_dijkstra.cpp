// The path search (CalcPath, to a node) against Dijkstra's algorithm of the Boost Graph Library on
// the same grid networks.
//
// Each network is a grid of nodes 100 apart (sample_world::BuildNodeGrid: a ring around inner rows
// and columns of alternating direction, every link 100 long, no dead ends): 25 x 40 = 1,000,
// 100 x 100 = 10,000 and 250 x 400 = 100,000 nodes. The reference graph holds the same nodes and
// links with the weights the search counts (link length plus 200 at a branch node); Dijkstra runs
// from the start until it takes the target from its queue and resets only the vertices it touched,
// so neither side pays for the size of the network beyond what it visits. 200 seeded pairs per
// grid; an iteration of either side searches all 200 pairs, so both sides do the same work. The
// program checks that both sides find the same cost for every pair before it times them, and on the
// two smaller grids that the search gives the literal walk's path record for every pair.
//
// Cases are named grid<nodes>/ours and grid<nodes>/vs_boost_dijkstra; grid<nodes>/literal (the two
// smaller grids) times the literal walk, every step the rules allow taken, over the same pairs: the
// search as it was before its bounds. Ours reports two counters from the check: deepest_stack, the
// deepest branch stack of its searches over all pairs, and ratio_vs_dijkstra, ours / Dijkstra over
// the check's one pass of each side. The table at the end gives the time per search (an
// iteration's time / 200) of the timed cases, their ratio and the depth.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/base/worldstate.h"
#include "engine/store/recordstore.h"
#include "network/track/paths.h"
#include "tools/path_check.h"
#include "tools/sample_world.h"

namespace {

struct Grid {
  int columns, rows;
  std::string name;
};
const Grid kGrids[] = {{25, 40, "grid1000"}, {100, 100, "grid10000"}, {250, 400, "grid100000"}};
constexpr uint32_t kPairs = 200, kSeed = 7;

// The grid in the node pool, its reference graph and its pairs; built once per grid, the pool
// rebuilt when another grid was built since.
struct Network {
  const Grid* grid = nullptr;
  std::unique_ptr<path_check::TReferenceGraph> reference;
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
};
Network g_network;

Network& Build(const Grid& grid) {
  if (g_network.grid == &grid) return g_network;
  ResetWorldState();
  if (!ArrayerReady() && !ArrayerInit()) std::abort();
  ArrayerReset();
  const sample_world::TNodeGrid g = sample_world::BuildNodeGrid(grid.columns, grid.rows, 100.0f, {1000, 0, 1000});
  g_network.grid = &grid;
  g_network.reference = std::make_unique<path_check::TReferenceGraph>();
  g_network.pairs = path_check::SeededPairs(kPairs, kSeed, g.First, g.Count());
  return g_network;
}

// What the check of each grid found: the deepest branch stack of the searches and the time of
// each side's pass over all pairs (nanoseconds).
struct Checked {
  uint32_t deepest = 0;
  double ours = 0, theirs = 0;
};
Checked g_checked[std::size(kGrids)];

double Since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

// The literal walk's cost between From and To; false when it finds nothing.
bool LiteralCost(uint32_t from, uint32_t to, uint64_t& cost) {
  static const std::unique_ptr<TPath> path = std::make_unique<TPath>();
  NodeTargetEvaluator.Path = path.get();
  NodeTargetEvaluator.StartNode = from;
  NodeTargetEvaluator.Target = to;
  NodeTargetEvaluator.TargetPos = NodeByIndex(to).Position;
  CalcPathLiteral(NodeTargetEvaluator, 0x7FFFFFFF);
  cost = path->Cost;
  return path->Invalid == 0;
}

// The grids the literal walk is timed on (it takes minutes per pass on the largest).
bool TimesLiteral(const Grid& g) { return g.columns * g.rows <= 10000; }

// Both sides over every pair of every grid: the same cost each time, or the program stops. On the
// grids the literal walk is timed on, the search's path record equals the literal walk's too.
bool Agree() {
  for (size_t k = 0; k < std::size(kGrids); ++k) {
    const Grid& grid = kGrids[k];
    Network& n = Build(grid);
    std::vector<uint64_t> ours(n.pairs.size()), theirs(n.pairs.size());
    std::vector<char> found(n.pairs.size());
    Checked& c = g_checked[k];
    auto t0 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < n.pairs.size(); ++i) {
      found[i] = path_check::SearchCost(n.pairs[i].first, n.pairs[i].second, ours[i]);
      c.deepest = std::max(c.deepest, PathSearchDeepestStack);
    }
    c.ours = Since(t0);
    t0 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < n.pairs.size(); ++i) {
      if (n.reference->Cost(n.pairs[i].first, n.pairs[i].second, theirs[i]) != static_cast<bool>(found[i]) ||
          ours[i] != theirs[i]) {
        std::fprintf(stderr, "%s: %u -> %u: search %llu, dijkstra %llu\n", grid.name.c_str(), n.pairs[i].first,
                     n.pairs[i].second, static_cast<unsigned long long>(ours[i]),
                     static_cast<unsigned long long>(theirs[i]));
        return false;
      }
    }
    c.theirs = Since(t0);
    if (!TimesLiteral(grid)) continue;
    path_check::TDifference d;
    path_check::CheckNodeSearches(n.pairs, d);
    if (d.Differ != 0) {
      std::fprintf(stderr, "%s: %s\n", grid.name.c_str(), d.First.front().c_str());
      return false;
    }
  }
  return true;
}

// Every pair of the grid, searched by Search; the sum of the costs found.
template <class TSearch>
uint64_t AllPairs(const Network& n, TSearch search) {
  uint64_t sum = 0;
  for (const auto& [from, to] : n.pairs) {
    uint64_t cost = 0;
    if (search(from, to, cost)) sum += cost;
  }
  return sum;
}

void BM_Ours(benchmark::State& state, const Grid* grid) {
  Network& n = Build(*grid);
  for (auto _ : state) benchmark::DoNotOptimize(AllPairs(n, path_check::SearchCost));
  const Checked& c = g_checked[grid - kGrids];
  state.counters["deepest_stack"] = c.deepest;
  state.counters["ratio_vs_dijkstra"] = bench::RatioReporter::Ratio(c.ours, c.theirs);
}

void BM_Literal(benchmark::State& state, const Grid* grid) {
  Network& n = Build(*grid);
  for (auto _ : state) benchmark::DoNotOptimize(AllPairs(n, LiteralCost));
}

void BM_Dijkstra(benchmark::State& state, const Grid* grid) {
  Network& n = Build(*grid);
  const auto dijkstra = [&n](uint32_t from, uint32_t to, uint64_t& cost) { return n.reference->Cost(from, to, cost); };
  for (auto _ : state) benchmark::DoNotOptimize(AllPairs(n, dijkstra));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!Agree()) return 1;
  for (const Grid& g : kGrids) {
    benchmark::RegisterBenchmark((g.name + "/ours").c_str(), BM_Ours, &g)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((g.name + "/vs_boost_dijkstra").c_str(), BM_Dijkstra, &g)
        ->Unit(benchmark::kMicrosecond);
    if (TimesLiteral(g))
      benchmark::RegisterBenchmark((g.name + "/literal").c_str(), BM_Literal, &g)->Unit(benchmark::kMicrosecond);
  }
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nTime per search between seeded pairs of a grid network:\n");
  std::printf("  %-11s %12s %12s %10s %14s\n", "grid", "ours", "dijkstra", "ours/dij", "deepest stack");
  for (const Grid& g : kGrids) {
    const std::string ours = g.name + "/ours", theirs = g.name + "/vs_boost_dijkstra";
    if (!reporter.Has(ours) || !reporter.Has(theirs)) continue;
    const double a = reporter.Nanoseconds(ours) / kPairs, b = reporter.Nanoseconds(theirs) / kPairs;
    std::printf("  %-11s %9.1f us %9.1f us %10.3f %14.0f\n", g.name.c_str(), a / 1000.0, b / 1000.0,
                bench::RatioReporter::Ratio(a, b), reporter.Counter(ours, "deepest_stack"));
  }
  benchmark::Shutdown();
  return 0;
}
