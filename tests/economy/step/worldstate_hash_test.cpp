// The world reset and the world's hash: the particle table, a part of the world that the economy's
// services register, is reset with the world, counts in its hash, and moves with the step; the
// news, the game's windows and the sky's cloud offsets count in the hash field by field.
#include <gtest/gtest.h>

#include "economy/messages/news.h"
#include "economy/messages/newspaper.h"
#include "economy/money/bank.h"
#include "economy/step/commands.h"
#include "economy/step/tick.h"
#include "economy/step/worldstate_hash.h"
#include "engine/base/worldstate.h"
#include "engine/gui/mousemode.h"
#include "engine/gui/windows.h"
#include "engine/world/hooks.h"
#include "network/construction/buildings.h"
#include "network/world/particles.h"
#include "tests/economy/economy_fixture.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_economy_step_worldstate_hash_test {

namespace {

class WorldReset : public economy_test::EconomyTest {
 protected:
  void TearDown() override {
    economy_test::UninstallEconomyServices();
    ResetParticles();
    ResetWorldState();
    EconomyTest::TearDown();
  }
};

TEST_F(WorldReset, ParticlesMoveOnEvenTicksAndCountInTheHash) {
  ASSERT_TRUE(ResetSimulationWorld());
  const uint64_t fresh = WorldStateHash();
  ParticlesOn = 1;
  ASSERT_EQ(NewParticle(5, 0.0f, 0.0f, 0.0f), 1);
  EXPECT_NE(WorldStateHash(), fresh);
  GameRunning = 1;
  GameTime = 10;
  GameplayTick();  // tick 11
  EXPECT_EQ(Particles[0].Life, 100.0f);
  GameplayTick();  // tick 12
  EXPECT_EQ(Particles[0].Life, 101.0f);
  ASSERT_TRUE(ResetSimulationWorld());
  EXPECT_EQ(WorldStateHash(), fresh);
}

TEST_F(WorldReset, EveryPartOfTheNewsTheWindowsAndTheSkyCountInTheHash) {
  struct Change {
    const char* what;
    void (*change)();
  };
  const Change changes[] = {
      {"a remembered event", [] { RememberNewsEvent(kNewsFirstBus, 1, 2, 3, 4, 5); }},
      {"a remembered event's parameter",
       [] {
         RememberNewsEvent(kNewsFirstBus, 1, 2, 3, 4, 5);
         NewsEventList[0]->Entries[0].P[4] = 6;
       }},
      {"the next gag's tick", [] { NextGimmickTick = 18000; }},
      {"the last news day", [] { LastNewsDay = 7; }},
      {"a date event code",
       [] {
         DateEventCodes.Codes[0] = 1960050 + 1;
         DateEventCodes.Count = 1;
       }},
      {"the news file", [] { NewsFileName = "newspaper\\other.ini"; }},
      {"a ticker line", [] { AddTickerLine("FOG"); }},
      {"the ticker's first arrival", [] { TickerLines.FirstArrived = 9; }},
      {"a queued page", [] {
         NewspaperQueue.Pages[0].Headline = "EXTRA";
         NewspaperQueue.Count = 1;
       }},
      {"the newspaper shown", [] { ShowNewspaper("EXTRA", ""); }},
      {"the newspaper's picture flag", [] { NewspaperWindow.PictureFlag = 1; }},
      {"the bank message", [] { ShowBankMessage(kBankCreditRefused, 0, 0, 1, 2, 3); }},
      {"the bank message's amount", [] { BankMessageWindow.Amount = 5.0f; }},
      {"the game over box", [] { ShowGameOver(116); }},
      {"a modal window", [] { ModalWindow = &BankMessageWindow; }},
      {"the cloud offsets", [] { SkyScroll[2] = 0.25f; }},
      {"the mouse mode", [] { SetMouseMode(9); }},
      {"a placed point", [] { PlacementPoints[1] = {1, 0, 0}; }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(ResetSimulationWorld());
    const uint64_t fresh = WorldStateHash();
    c.change();
    EXPECT_NE(WorldStateHash(), fresh);
    ASSERT_TRUE(ResetSimulationWorld());
    EXPECT_EQ(WorldStateHash(), fresh);
  }
}

}  // namespace

}  // namespace test_economy_step_worldstate_hash_test
