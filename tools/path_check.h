// The network's path search beside Dijkstra's algorithm of the Boost Graph Library on the same
// node graph, for the simulation driver's check and the path search benchmark.
//
// The reference graph holds every node of the pool that is in use and its next links, each
// weighted as the path search counts the step (LinkStepCost: the link's length, at least 1, plus
// the branch and station stop costs). Turns at dead ends and the owner test of building nodes are
// not in it, so the two agree on networks without dead ends, whose nodes all lie on finished ways
// and whose two links at a branch node are equally long: there the search's early stop at a target
// behind the first link of a branch cannot miss a cheaper one behind the second.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace path_check {

class TReferenceGraph {
 public:
  // The graph of the node pool as it is now.
  TReferenceGraph();
  ~TReferenceGraph();
  // The cheapest cost from From to To (the search stops when To is taken from the queue); false
  // when To cannot be reached. From = To costs 0.
  bool Cost(uint32_t from, uint32_t to, uint64_t& cost);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The path search from From to the node To (NodeSearch with the node-target evaluator); false
// when it finds nothing (or a path of more than 1000 decision nodes). Cost is the found path's
// cost.
bool SearchCost(uint32_t from, uint32_t to, uint64_t& cost);

// Count pairs of distinct nodes First .. First + Nodes - 1 drawn by a Mersenne twister seeded with
// Seed, the same on every machine; none when Nodes is below 2.
std::vector<std::pair<uint32_t, uint32_t>> SeededPairs(uint32_t count, uint32_t seed, uint32_t first,
                                                       uint32_t nodes);

// The differential check of the path search: CalcPath against CalcPathLiteral, the walk that takes
// every step the rules allow, on the same evaluator and input. Both must give the same path record
// (status, cost, node count and every node entry) and leave the same limit in the evaluator.

// A random network of Columns x Rows nodes on a jittered lattice 100 apart (some nodes exactly on
// it, so that distances tie), drawn by a Mersenne twister seeded with Seed: one-way links of 0 to
// 200 between lattice neighbours, at most two out of and two into a node, so that some nodes are
// dead ends; about one node in twenty not on a finished way, one in twenty a station stop on a
// road or rail way, one in thirty a capture node of player 1's or player 2's building way, one in
// twenty with a signal. A dead end turns onto another dead end or onto a random node through the
// way of the node before it. The store and the node pool must be empty; the nodes are First ..
// First + Count - 1.
struct TNetworkSpan {
  uint32_t First = 0, Count = 0;
};
TNetworkSpan BuildRandomNetwork(uint32_t seed, int columns, int rows);

// The block state the random networks give their signals (installed as the search's hook while a
// check runs): red or one-way against by the node's number.
uint8_t RandomBlockState(uint32_t node);

// What the differential check found.
struct TDifference {
  uint32_t Searches = 0;  // pairs searched with both
  uint32_t Found = 0;     // of them, with a path found
  uint32_t Differ = 0;    // of them, with different answers
  std::vector<std::string> First;  // the first few differences, described
};

// Node searches between Pairs on the network as it is, with the node-target evaluator and, for
// every other pair, with a node target that refuses steps by their two nodes.
void CheckNodeSearches(const std::vector<std::pair<uint32_t, uint32_t>>& pairs, TDifference& d);
// Station searches from Starts to each of Stations, with radius 0, a small and a large radius and
// limits with and without room.
void CheckStationSearches(const std::vector<uint32_t>& starts, const std::vector<uint32_t>& stations,
                          TDifference& d);

// The full check on three kinds of network: grids (sample_world::BuildNodeGrid), random networks
// (above) and the rail-line scenario's network (sample_economy::BuildRailLine), Pairs searches
// shared among them, seeded with Seed. ResetWorld sets up an empty world before each network.
TDifference CheckAll(uint32_t pairs, uint32_t seed, bool (*resetWorld)());

}  // namespace path_check
