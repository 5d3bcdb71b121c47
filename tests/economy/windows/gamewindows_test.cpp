// The windows the simulation opens are the game's own windows in the engine's window tree: the end
// of the game opens the message box as the modal window, the bank's message opens centred in the
// view, a newspaper page waits while a modal window is open and shows once it closes, the year
// report opens on its page at a new year, and a deleted depot closes the window that shows it.
#include <gtest/gtest.h>

#include <string>

#include "economy/messages/newspaper.h"
#include "economy/money/bank.h"
#include "economy/step/tick.h"
#include "economy/step/worldstate_hash.h"
#include "economy/windows/gamewindows.h"
#include "engine/base/diagnostics.h"
#include "engine/base/worldstate.h"
#include "engine/files/languages.h"
#include "engine/gui/windows.h"
#include "engine/world/records.h"
#include "tests/economy/economy_fixture.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_economy_windows_gamewindows_test {

namespace {

class GameWindows : public economy_test::EconomyTest {
 protected:
  void SetUp() override {
    EconomyTest::SetUp();
    ASSERT_TRUE(ResetSimulationWorld());
    ViewportSize[0] = 800;
    ViewportSize[1] = 600;
    GameRunning = 1;
    GameSettings.TicksPerDay = 1;
    GameSettings.Level = 2;
    PlayerCount = 1;
    LocalPlayer = 1;
    GameYear = 1950;
    NextGimmickTick = 1 << 30;  // no gags in the way
  }
  void TearDown() override {
    ViewportSize[0] = ViewportSize[1] = 0;
    economy_test::UninstallEconomyServices();
    ResetWorldState();
    EconomyTest::TearDown();
  }
  // A tick that is the first of a new month.
  static void NewMonthTick(int32_t month) {
    GameDay = 31;
    GameMonth = month;
    GameplayTick();
  }
};

TEST_F(GameWindows, TheEndDateWithoutAWinnerOpensTheGameOverBoxAsTheModalWindowCentred) {
  GameSettings.EndYear = 1950;
  GameSettings.EndMonth = 2;
  MessageBox3D.Width = 300;
  MessageBox3D.Height = 200;
  BringToFront(BankMessageWindow);  // another window in front before
  NewMonthTick(1);
  EXPECT_EQ(MessageBox3D.Visible, 1);
  EXPECT_EQ(MessageBox3D.Title.str(), "GAMEOVER");
  EXPECT_EQ(MessageBox3D.Kind, 1);
  EXPECT_EQ(MessageBox3D.Code, 116);
  EXPECT_EQ(MessageBox3D.Value, 0u);
  EXPECT_EQ(ModalWindow, &MessageBox3D);
  EXPECT_EQ(FocusWindow, &MessageBox3D);
  EXPECT_EQ(GameRootWindow.LastChild, &MessageBox3D);
  EXPECT_EQ(MessageBox3D.X, 250);
  EXPECT_EQ(MessageBox3D.Y, 200);
  // Closing the box ends the modal state.
  MessageBox3D.Close();
  EXPECT_EQ(ModalWindow, nullptr);
}

TEST_F(GameWindows, TheLocalPlayersWinOpensTheOkBoxAsTheModalWindow) {
  GameSettings.WinConditionCount = 1;
  GameSettings.WinConditions[0].Kind = 0;      // a threshold
  GameSettings.WinConditions[0].Quantity = 2;  // the balance
  GameSettings.WinConditions[0].Threshold = 1000.0L;
  Players[1].Finances[0].Balance = 5000.0L;
  NewMonthTick(3);
  EXPECT_EQ(TakeMessageBox(), "%OK% 0");
}

TEST_F(GameWindows, ARefusedCreditOpensTheBankMessageCentredInTheView) {
  TYearFinance& y = Players[1].Finances[0];
  y.Balance = -10000.0L;
  y.Credit = 990000.0f;
  y.BuildingValue = 1000000.0f + 10000.0f + 990000.0f;  // a company value of 1,000,000
  NewMonthTick(4);
  EXPECT_EQ(BankMessageWindow.Visible, 1);
  EXPECT_EQ(BankMessageWindow.Kind, kBankCreditRefused);
  EXPECT_EQ(BankMessageWindow.Caption, Translate("WARNING"));
  EXPECT_EQ(BankMessageWindow.Parent, &GameRootWindow);
  EXPECT_EQ(BankMessageWindow.X, (800 - kBankMessageWidth) / 2);
  EXPECT_EQ(BankMessageWindow.Y, (600 - kBankMessageHeight) / 2);
  EXPECT_EQ(ModalWindow, nullptr);  // the bank's message is no modal window
}

TEST_F(GameWindows, ANewspaperPageWaitsWhileAModalWindowIsOpenAndShowsWhenItCloses) {
  ShowGameOver(111);
  EXPECT_FALSE(ShowNewspaper("EXTRA", ""));
  GameDay = 5;
  for (int i = 0; i < 3; ++i) GameplayTick();  // the page goes round the queue
  EXPECT_EQ(NewspaperWindow.Visible, 0);
  EXPECT_EQ(NewspaperQueue.Count, 1);
  MessageBox3D.Close();
  GameplayTick();
  EXPECT_EQ(NewspaperWindow.Visible, 1);
  EXPECT_EQ(NewspaperWindow.Headline, "EXTRA");
  EXPECT_EQ(NewspaperQueue.Count, 0);
  EXPECT_EQ(ModalWindow, nullptr);  // the newspaper is no modal window
}

TEST_F(GameWindows, TheYearReportOpensOnItsPageAtANewYearWhenTheOptionIsOn) {
  const uint8_t option = GameOptions[283];
  GameOptions[283] = 0;
  NewMonthTick(12);
  EXPECT_EQ(YearReportWindow.Visible, 0);
  GameOptions[283] = 1;
  GameYear = 1951;
  NewMonthTick(12);
  EXPECT_EQ(YearReportWindow.Visible, 1);
  EXPECT_EQ(YearReportWindow.Page, 2);
  EXPECT_EQ(GameRootWindow.LastChild, &YearReportWindow);
  GameOptions[283] = option;
}

TEST_F(GameWindows, DeletingADepotClosesTheDepotWindowThatShowsIt) {
  TDepot shown{}, other{};
  shown.A_Write();
  other.A_Write();
  DepotWindow.Depot = shown.Index;
  ShowWindow3D(DepotWindow, false);
  TDestroyResult r{};
  other.Destroy(kDestroyForced, r);
  EXPECT_EQ(DepotWindow.Visible, 1);
  shown.Destroy(kDestroyForced, r);
  EXPECT_EQ(DepotWindow.Visible, 0);
}

}  // namespace

}  // namespace test_economy_windows_gamewindows_test
