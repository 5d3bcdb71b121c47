// The path search against the walk that takes every step the rules allow: on grids, random
// networks with one-way links, dead ends, unfinished ways, stops, other players' building nodes,
// signals and refusing evaluators, and on the rail-line scenario's network with station searches,
// both must give the same path record node for node, the same cost and the same refusals. A longer
// run of the same check: sim_driver pathcheck --pairs 10000.
#include <gtest/gtest.h>

#include "economy/goods/driver.h"
#include "economy/step/worldstate_hash.h"
#include "network/track/paths.h"
#include "tests/economy/economy_fixture.h"
#include "tools/path_check.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_economy_step_path_differential_test {

namespace {

class PathDifferential : public economy_test::EconomyTest {
 protected:
  void TearDown() override {
    path_hooks::InstallDefaults();
    economy_test::UninstallEconomyServices();
    ResetGoodsProcesses();
    ResetWorldState();
    EconomyTest::TearDown();
  }
};

bool Reset() { return ResetSimulationWorld(); }

TEST_F(PathDifferential, TheSearchGivesTheLiteralWalksPathOnEveryKindOfNetwork) {
  const path_check::TDifference d = path_check::CheckAll(420, 3, Reset);
  EXPECT_EQ(d.Searches, 420u);
  EXPECT_EQ(d.Differ, 0u) << (d.First.empty() ? "" : d.First.front());
  // The pairs are no walk-over: many find a path, many do not.
  EXPECT_GT(d.Found, d.Searches / 3);
  EXPECT_LT(d.Found, d.Searches);
}

}  // namespace

}  // namespace test_economy_step_path_differential_test
