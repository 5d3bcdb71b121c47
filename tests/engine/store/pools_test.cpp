// The node, connection and train pools beside the record store.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/store/connectpool.h"
#include "engine/store/nodepool.h"
#include "engine/store/trainpool.h"
#include "tests/engine/store/store_fixture.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_engine_store_pools_test {

using namespace arrayer_testing;

namespace {

using NodePool = ArrayerTest;
using ConnectPool = ArrayerTest;
using TrainPool = ArrayerTest;
using Pools = ArrayerTest;

// Builds a node through InitNode at position (x, 0, 2x), so a test can recognise a stored node by
// its z: the node made from 2 reads back with z 4.
TNode MakeNode(float x) {
  TNode n{};
  InitNode(n, {x, 0.0f, 2.0f * x});
  return n;
}

// The pool starts with room for 1000 nodes and numbers them from 1. The 1001st add grows the count
// by one step of 1000 to 2000, and the block keeps its 32-byte aligned base. Node 1002 lies in the
// new room and is still unused.
TEST_F(NodePool, NodesAreNumberedFromOneAndThePoolGrowsByOneStep) {
  EXPECT_EQ(NodeArrayCount, 1000u);
  EXPECT_EQ(AddNode(MakeNode(1)), 1u);
  EXPECT_EQ(AddNode(MakeNode(2)), 2u);
  EXPECT_EQ(AddNode(MakeNode(3)), 3u);
  EXPECT_EQ(NodeByIndex(2).Position.z, 4.0f);
  TNode* const base = MemNodeArray;
  // Fills the first 1000 places exactly, so the next add is the one that must grow the pool.
  for (uint32_t i = 4; i <= 1000; ++i) ASSERT_EQ(AddNode(MakeNode(static_cast<float>(i))), i);
  EXPECT_EQ(NodeArrayCount, 1000u);
  EXPECT_EQ(AddNode(MakeNode(1001)), 1001u);
  EXPECT_EQ(NodeArrayCount, 2000u);
  EXPECT_EQ(MemNodeArray, base);  // the block never moves
  EXPECT_EQ(NodeByIndex(1002).Used, 0);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(MemNodeArray) % 32, 0u);
}

// DeleteNode only clears the used marker. The search for a free node goes on from where it
// stopped: 11 is handed out next, not 5. The freed 5 comes back only after 12 to 1000 are taken
// and the search wraps to the start.
TEST_F(NodePool, FreedNodeIsReusedOnlyOnceTheSearchWraps) {
  for (uint32_t i = 1; i <= 10; ++i) AddNode(MakeNode(static_cast<float>(i)));
  DeleteNode(5);
  EXPECT_EQ(NodeByIndex(5).Used, 0);
  EXPECT_EQ(NodeByIndex(5).Position.x, 5.0f);  // only the marker is cleared
  EXPECT_EQ(AddNode(MakeNode(11)), 11u);
  for (uint32_t i = 12; i <= 1000; ++i) AddNode(MakeNode(static_cast<float>(i)));
  // Places 1 to 1000 are all in use except 5, so the wrapped search lands on 5; the add after it
  // has to grow the pool.
  EXPECT_EQ(AddNode(MakeNode(-5)), 5u);
  EXPECT_EQ(NodeByIndex(5).Position.x, -5.0f);
  EXPECT_EQ(AddNode(MakeNode(1001)), 1001u);
  EXPECT_EQ(FatalOf([] { DeleteNode(0); }), Fatal("Error: UTNode: DeleteNode: The Index is invalid! Index : 0"));
}

// The 0xAB fill shows which fields InitNode sets: position, way, signal, both link counts and
// flags, with Used at 255. The link arrays keep their old bytes. AddNode stores a Used value the
// caller has set instead of replacing it.
TEST_F(NodePool, InitNodeSetsTheCreationFieldsAndKeepsTheRest) {
  TNode n;
  std::memset(&n, 0xAB, sizeof(n));
  InitNode(n, {1.0f, 2.0f, 3.0f});
  EXPECT_EQ(n.Position.y, 2.0f);
  EXPECT_EQ(n.Way, 0u);
  EXPECT_EQ(n.Signal, 0u);
  EXPECT_EQ(n.PrevLinkCount, 0);
  EXPECT_EQ(n.NextLinkCount, 0);
  EXPECT_EQ(n.Used, 255);
  EXPECT_EQ(n.Flags, 0);
  EXPECT_EQ(n.NextLinks[1], 0xABABABABu);
  n.Used = 3;  // a node inside a building carries its number there
  const uint32_t i = AddNode(n);
  EXPECT_EQ(NodeByIndex(i).Used, 3);
  EXPECT_EQ(NodeByIndex(i).LinkValues[3], 0xABABABABu);
}

// ClearPFIDArray zeroes the marks of the first NodeArrayCount nodes and moves PFIDMark from 0 to
// 1.
TEST_F(NodePool, ClearPFIDArrayClearsTheMarksOfEveryCountedNode) {
  EXPECT_EQ(PFIDMark, 0);
  for (uint32_t i = 0; i < NodeArrayCount; ++i) PFIDArray[i] = 7;
  ClearPFIDArray();
  EXPECT_EQ(PFIDMark, 1);
  for (uint32_t i = 0; i < NodeArrayCount; ++i) ASSERT_EQ(PFIDArray[i], 0);
}

// ConnectWayCount counts way B only when way A is set. With A 8 and B 9 it gives 2, with A 8 and B
// 0 it gives 1, and with A 0 it gives 0 whatever B holds. AddConnect marks the stored connection
// as used (Used 1). GetConnect stops on an index past the pool.
TEST_F(ConnectPool, ConnectionsAreAddedInUseAndCountTheirWays) {
  TConnect c;
  std::memset(&c, 0x11, sizeof(c));
  ClearConnect(c, 1);
  EXPECT_EQ(c.WayType, 1);
  EXPECT_EQ(c.WayA, 0u);
  EXPECT_EQ(ConnectWayCount(c), 0u);
  c.WayB = 9;
  EXPECT_EQ(ConnectWayCount(c), 0u);  // way B counts only with way A
  c.WayA = 8;
  EXPECT_EQ(ConnectWayCount(c), 2u);
  c.WayB = 0;
  EXPECT_EQ(ConnectWayCount(c), 1u);
  c.Position = {5, 6, 7};
  EXPECT_EQ(AddConnect(c), 1u);
  TConnect got{};
  GetConnect(got, 1);
  EXPECT_EQ(got.Used, 1);
  EXPECT_EQ(got.WayA, 8u);
  EXPECT_EQ(got.Position.z, 7.0f);
  EXPECT_EQ(FatalOf([&] { GetConnect(got, 101001); }),
            Fatal("Error: UTConnect: GetConnect: The Index is invalid! Index : 101001"));
}

// The hook is given a lambda that captures nothing, so it reports the buildings it is asked to
// destroy into this global.
std::vector<uint32_t> g_unconnected;

// Deleting a connection calls the hook only when its JunctionBuilding is nonzero, here 42 for
// connection 2. With the hook null, only the used marker is cleared. FindNextConnect returns the
// next connection in use after the given index, skipping deleted 4. It returns 0 past the last one
// and for an index beyond the pool.
TEST_F(ConnectPool, DeletingAJunctionAsksForItsBuildingAndTheWalkSkipsIt) {
  TConnect c{};
  ClearConnect(c, 0);
  AddConnect(c);
  c.JunctionBuilding = 42;
  AddConnect(c);
  AddConnect(c);
  g_unconnected.clear();
  // The installed hook is kept and put back afterwards, so the tests that follow see the store as
  // the fixture set it up.
  const auto installed = connect_hooks::DestroyUnconnectedBuilding;
  connect_hooks::DestroyUnconnectedBuilding = [](uint32_t b) { g_unconnected.push_back(b); };
  DeleteConnect(1);
  EXPECT_TRUE(g_unconnected.empty());
  DeleteConnect(2);
  EXPECT_EQ(g_unconnected, std::vector<uint32_t>{42});
  connect_hooks::DestroyUnconnectedBuilding = nullptr;
  DeleteConnect(3);  // without the hook only the marker goes
  connect_hooks::DestroyUnconnectedBuilding = installed;

  AddConnect(c);  // 4
  AddConnect(c);  // 5
  DeleteConnect(4);
  EXPECT_EQ(FindNextConnect(0), 5u);
  EXPECT_EQ(FindNextConnect(5), 0u);
  EXPECT_EQ(FindNextConnect(0xFFFFFFFFu), 0u);
  // Each of the three FindNextConnect calls is counted in the pool-walk row, column 0, in counter
  // sets 0 and 3.
  EXPECT_EQ(ArrayerCounterOf(0, kArrayerPoolWalkRow, 0), 3u);
  EXPECT_EQ(ArrayerCounterOf(3, kArrayerPoolWalkRow, 0), 3u);
}

// NewTrain hands out 1 to 7 in order and sets each train's Index. A train counts as used only once
// its VBT_Type is set, so the walk finds only 3 and 7. IsTrainUsed is false for index 0 and for
// 101, which lies past the initial count of 100. The four walks are counted in column 1.
TEST_F(TrainPool, NewTrainsAndTheWalkOverTrainsInUse) {
  EXPECT_EQ(FindNextTrain(0), 0u);
  EXPECT_EQ(TraindataArrayCount, 100u);
  for (uint32_t i = 1; i <= 7; ++i) {
    ASSERT_EQ(NewTrain(), i);
    EXPECT_EQ(TrainByIndex(i).Index, i);
    if (i == 3 || i == 7) TrainByIndex(i).VBT_Type = kTrainRail;  // the others are left free
  }
  EXPECT_EQ(FindNextTrain(0), 3u);
  EXPECT_EQ(FindNextTrain(3), 7u);
  EXPECT_EQ(FindNextTrain(7), 0u);
  EXPECT_TRUE(IsTrainUsed(7));
  EXPECT_FALSE(IsTrainUsed(6));
  EXPECT_FALSE(IsTrainUsed(0));
  EXPECT_FALSE(IsTrainUsed(101));
  EXPECT_EQ(ArrayerCounterOf(0, kArrayerPoolWalkRow, 1), 4u);
}

// For each pool: fill it to capacity with ArrayerOverflow still 0. One more add grows the count by
// one step and raises the flag. The rest of that step fits, and the next add stops with the pool's
// full text without growing the count.
TEST_F(Pools, GrowingPastCapacityRaisesTheFlagAndPastTheReserveIsFatal) {
  struct Case {
    const char* name;
    std::function<void()> add;
    uint32_t* count;
    uint32_t capacity;
    uint32_t step;
    const char* text;
  };
  const Case cases[] = {
      {"nodes", [] { AddNode(MakeNode(0)); }, &NodeArrayCount, 100000, 1000,
       "Error: UTNode: NodeArrayGrow: The node pool is full!"},
      {"connections",
       [] {
         TConnect c{};
         AddConnect(c);
       },
       &ConnectArrayCount, 100000, 1000, "Error: UTConnect: ConnectArrayGrow: The connection pool is full!"},
      {"trains", [] { TrainByIndex(NewTrain()).VBT_Type = kTrainRoad; }, &TraindataArrayCount, 10000, 100,
       "Error: UTTrainData: TraindataArrayGrow: The train pool is full!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a reset store, so its counts begin at their initial sizes.
    ArrayerReset();
    for (uint32_t i = 0; i < c.capacity; ++i) c.add();
    EXPECT_EQ(*c.count, c.capacity);
    EXPECT_EQ(ArrayerOverflow, 0);
    c.add();
    EXPECT_EQ(*c.count, c.capacity + c.step);
    EXPECT_EQ(ArrayerOverflow, 1);
    // Together with the add that grew the pool, this fills the whole step. For nodes that is
    // 100000 + 1 + 999 = 101000 entries, so the following add has no room left.
    for (uint32_t i = 1; i < c.step; ++i) c.add();
    EXPECT_EQ(FatalOf(c.add), Fatal(c.text));
    EXPECT_EQ(*c.count, c.capacity + c.step);
  }
}

}  // namespace

}  // namespace test_engine_store_pools_test
