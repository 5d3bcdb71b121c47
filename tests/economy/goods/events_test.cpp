// Goods events: a boom or slack drawn at its tick lasts until its end tick, only normal goods types
// are drawn, a boom or a slack follows the parity of a draw from every player's value, and the
// yearly industry offer collects at most 20 industries, by their productivity and, in the goods-way
// economy, by what their scheduled and their direct goods ways carry.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "economy/goods/events.h"
#include "economy/goods/records.h"
#include "engine/base/maths.h"
#include "engine/base/worldstate.h"
#include "engine/files/languages.h"
#include "engine/world/records.h"
#include "tests/engine/store/store_fixture.h"
#include "tests/support/test_support.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_economy_goods_events_test {

namespace {

class GoodsEvents : public arrayer_testing::ArrayerTest {
 protected:
  void SetUp() override {
    ArrayerTest::SetUp();
    ResetWorldState();
    ResetGoodsEvent();
    testing_support::Warnings().clear();
    TicksPerYear = 36000;
    GoodsTypeCount = 2;
    GoodsTypes[1].NameKey = "COAL";
    GoodsTypes[2].NameKey = "GRAIN";
    GoodsTypes[1].ConsumerValue = GoodsTypes[2].ConsumerValue = 1.0f;
    GameTime = 5000;
  }
  void TearDown() override {
    ResetWorldState();
    ArrayerTest::TearDown();
  }

  static uint32_t Industry(float productivity) {
    auto i = std::make_unique<TIndustry>();
    *i = TIndustry{};
    i->Productivity = productivity;
    i->A_Write();
    return i->Index;
  }
  static const std::vector<std::string>& Warnings() { return testing_support::Warnings(); }
};

TEST_F(GoodsEvents, ABoomOrSlackLastsUntilItsEndTick) {
  GoodsEventStep(GoodsEvent);
  EXPECT_GT(GoodsEvent.NextEventTick, GameTime + 1000);
  EXPECT_LE(GoodsEvent.NextEventTick, GameTime + 1000 + 4 * 36000);
  GoodsTypes[2].GoodsAttractivity = 1;  // already booming: only type 1 can be drawn
  GameTime = GoodsEvent.NextEventTick;
  GoodsEventStep(GoodsEvent);
  const TGoodsType& coal = GoodsTypes[1];
  ASSERT_NE(coal.GoodsAttractivity, 0);
  const std::string state = coal.GoodsAttractivity == 1 ? " is now booming." : " is now slack.";
  EXPECT_EQ(Warnings().back(), "Missing Feature: Goods_Event: The Good: " + Translate("COAL") + state);
  EXPECT_GE(coal.BoomEnd, GameTime + 36000);
  EXPECT_LT(coal.BoomEnd, GameTime + 36000 + 18000);
  EXPECT_EQ(GoodsEvent.NextEventTick, 0u);

  const uint32_t end = coal.BoomEnd;
  GameTime = end - 1;
  GoodsEventStep(GoodsEvent);
  EXPECT_NE(coal.GoodsAttractivity, 0);
  GameTime = end;
  GoodsEventStep(GoodsEvent);
  EXPECT_EQ(coal.GoodsAttractivity, 0);
  EXPECT_EQ(Warnings().back(), "Missing Feature: Goods_Event: The Boomtime of Good: " + Translate("COAL") + " is over.");
  // A boom whose end tick went by without a step stays.
  GoodsTypes[2].BoomEnd = GameTime - 1;
  GameTime += 1;
  GoodsEventStep(GoodsEvent);
  EXPECT_EQ(GoodsTypes[2].GoodsAttractivity, 1);
}

TEST_F(GoodsEvents, AnEventWithoutANormalGoodsTypePassesAndRunModeFourStopsEverything) {
  GoodsTypes[1].GoodsAttractivity = 2;
  GoodsTypes[2].ConsumerValue = 0.0f;  // towns do not buy it: not drawn in the goods-way economy
  GoodsEvent.NextEventTick = GameTime;
  GoodsEventStep(GoodsEvent);
  EXPECT_EQ(GoodsTypes[2].GoodsAttractivity, 0);
  EXPECT_EQ(GoodsEvent.NextEventTick, 0u);
  EXPECT_TRUE(Warnings().empty());
  RunMode = 4;
  GoodsEventStep(GoodsEvent);
  EXPECT_EQ(GoodsEvent.NextEventTick, 0u);
}

TEST_F(GoodsEvents, BoomOrSlackFollowsTheParityOfATenthOfTheDrawFromEveryPlayersValue) {
  // s is the sum of the second value of every player 1..10, whatever PlayerCount says, divided by 10
  // while above 100,000; the type booms when (HashRandom(Trunc(s), 10000) div 10) is odd.
  struct Case {
    const char* name;
    std::vector<std::pair<int, float>> values;  // player, value
    int32_t seed;
  };
  const Case cases[] = {
      {"one player", {{1, 5000.0f}}, 5000},
      {"the tenth player counts too", {{1, 2000.0f}, {10, 3001.0f}}, 5001},
      {"exactly 100,000 stays", {{2, 100000.0f}}, 100000},
      {"above 100,000 is divided until below", {{1, 1234567.0f}}, 12345},
      {"no value", {}, 0},
      {"a value of 77", {{4, 77.0f}}, 77},
      {"a value of 78", {{4, 78.0f}}, 78},
      {"a value of 79", {{4, 79.0f}}, 79},
  };
  PlayerCount = 1;
  std::set<int> seen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int p = 1; p <= 10; ++p) Players[p].Finances[0].GoodsValueB = 0.0f;
    for (const auto& [p, v] : c.values) Players[p].Finances[0].GoodsValueB = v;
    GoodsTypes[1].GoodsAttractivity = 0;
    GoodsTypes[2].GoodsAttractivity = 1;  // only type 1 can be drawn
    GoodsEvent.NextEventTick = GameTime;
    GoodsEventStep(GoodsEvent);
    const int draw = HashRandom(c.seed, 10000);
    const int expected = (draw / 10) % 2 != 0 ? 1 : 2;
    EXPECT_EQ(GoodsTypes[1].GoodsAttractivity, expected) << "draw " << draw;
    seen.insert(expected);
  }
  EXPECT_EQ(seen, (std::set<int>{1, 2}));  // the cases meet both a boom and a slack
}

TEST_F(GoodsEvents, AnIndustryThatProducesIsOfferedWhenItsScheduledWaysCarryLessThanHalfOfItsDirectOnes) {
  // Goods ways of the industry's output list: over schedules (no flag 1) and direct (flag 1).
  const auto industry = [](float productivity, float scheduled, float direct) {
    auto i = std::make_unique<TIndustry>();
    *i = TIndustry{};
    i->Productivity = productivity;
    for (const auto& [amount, flags] : {std::pair{scheduled, uint8_t{0}}, std::pair{direct, kGoodswayByTransfer}}) {
      auto w = std::make_unique<TGoodsway>();
      *w = TGoodsway{};
      w->GoodsWayAmount = amount;
      w->GoodsWayFlags = flags;
      w->A_Write();
      i->Output[i->IndustryOutputCounter++].Target = w->Index;
    }
    i->A_Write();
    return i->Index;
  };
  struct Case {
    const char* name;
    uint8_t economy;
    float productivity, scheduled, direct;
    bool offered;
  };
  const Case cases[] = {
      {"hardly producing", 0, 0.09f, 0, 0, true},
      {"hardly producing, simple economy", 1, 0.09f, 0, 0, true},
      {"producing, nothing over schedules", 0, 0.1f, 0, 10, false},
      {"producing, less than half", 0, 0.1f, 4.9f, 10, true},
      {"producing, exactly half", 0, 0.1f, 5, 10, false},
      {"producing, no direct way", 0, 0.5f, 4, 0, false},
      {"producing, less than half, simple economy", 1, 0.1f, 4, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArrayerReset();
    ResetGoodsEvent();
    GameSettings.EconomyMode = c.economy;
    const uint32_t index = industry(c.productivity, c.scheduled, c.direct);
    GoodsEvent.NextEventTick = 0xFFFFFFFF;  // no boom in the way
    NewYear = 1;
    GoodsEventStep(GoodsEvent);
    NewYear = 0;
    GoodsEventStep(GoodsEvent);  // the industry
    GoodsEventStep(GoodsEvent);  // the end of the industries
    EXPECT_EQ(GoodsEvent.Phase, 2);
    EXPECT_EQ(GoodsEvent.CandidateCount, c.offered ? 1 : 0);
    if (c.offered) {
      EXPECT_EQ(GoodsEvent.Candidates[0], index);
    }
  }
}

TEST_F(GoodsEvents, TheYearlyOfferTakesTheFirstTwentyIndustriesThatNeedHelp) {
  std::vector<uint32_t> weak;
  Industry(0.5f);
  for (int i = 0; i < 25; ++i) weak.push_back(Industry(0.05f));
  GoodsEvent.NextEventTick = 0xFFFFFFFF;  // no boom in the way
  GoodsEventStep(GoodsEvent);
  EXPECT_EQ(GoodsEvent.Phase, 0);
  NewYear = 1;
  GoodsEventStep(GoodsEvent);
  NewYear = 0;
  EXPECT_EQ(GoodsEvent.Phase, 1);
  for (int i = 0; i < 21; ++i) GoodsEventStep(GoodsEvent);  // the strong one and twenty weak ones
  EXPECT_EQ(GoodsEvent.Phase, 2);
  EXPECT_EQ(std::vector<uint32_t>(GoodsEvent.Candidates, GoodsEvent.Candidates + GoodsEvent.CandidateCount),
            std::vector<uint32_t>(weak.begin(), weak.begin() + 20));
  // Outside phase 0 a removed industry leaves the list, which closes up.
  EventIndustryDeleted(GoodsEvent, weak[3]);
  EXPECT_EQ(GoodsEvent.CandidateCount, 19);
  EXPECT_EQ(GoodsEvent.Candidates[3], weak[4]);
  GoodsEventStep(GoodsEvent);
  EXPECT_EQ(GoodsEvent.Phase, 0);
  ASSERT_FALSE(Warnings().empty());
  const std::string& offer = Warnings().back();
  EXPECT_EQ(offer.rfind("Missing Feature: Goods_Event: The Industry with Index: ", 0), 0u) << offer;
  EXPECT_NE(offer.find(" wants to work with the Player."), std::string::npos);
  EventIndustryDeleted(GoodsEvent, weak[4]);
  EXPECT_EQ(GoodsEvent.CandidateCount, 19);
}

}  // namespace

}  // namespace test_economy_goods_events_test
