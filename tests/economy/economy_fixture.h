// The economy's tests start from the unit-start state of the world, the store, the news, the
// names and the game's windows; the windows the economy opens are read from the windows themselves.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "economy/messages/news.h"
#include "economy/messages/newspaper.h"
#include "economy/money/bank.h"
#include "economy/step/commands.h"
#include "economy/step/tick.h"
#include "economy/town/randomnames.h"
#include "economy/windows/gamewindows.h"
#include "engine/base/diagnostics.h"
#include "engine/base/worldstate.h"
#include "engine/gui/windows.h"
#include "engine/store/recordstore.h"
#include "engine/world/hooks.h"
#include "network/construction/buildings.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace economy_test {

// The hooks that the economy's services fill in back at their defaults, for the tests that ran a
// world with the services installed (ResetSimulationWorld).
inline void UninstallEconomyServices() {
  step_hooks::InstallDefaults();
  world_hooks::InstallDefaults();
  building_hooks::InstallDefaults();
  command_handlers::InstallDefaults();
}

inline uint32_t g_ticks = 0;
// Advances by one a call, so a fatal stop's wait ends.
inline uint32_t Ticks() { return g_ticks++; }

class EconomyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWorldState();
    if (!ArrayerReady()) {
      ASSERT_TRUE(ArrayerInit());
    }
    ArrayerReset();
    ResetNews();
    ResetNewspaper();
    ResetBankMessage();
    ResetGameWindows();
    InitNameTables();
    g_ticks = 1000;
    platform::SetTickSource(Ticks);
    testing_support::CaptureDebugger();
  }
  void TearDown() override {
    ResetGameWindows();
    platform::SetTickSource(nullptr);
    platform::SetDebuggerSink(nullptr);
  }

  // The kind of the bank message on show, which is then closed; -1 when none shows.
  static int TakeBankMessage() {
    if (BankMessageWindow.Visible == 0) return -1;
    BankMessageWindow.Close();
    return BankMessageWindow.Kind;
  }
  // The message box on show as its title and code ("GAMEOVER 109") or, for the OK box, its title
  // and value ("%OK% 0"), read and then closed, which ends its modal state; "" when none shows. It
  // shows as the modal window.
  static std::string TakeMessageBox() {
    if (MessageBox3D.Visible == 0) return "";
    EXPECT_EQ(ModalWindow, &MessageBox3D);
    const std::string box = MessageBox3D.Title.str() + " " +
                            std::to_string(MessageBox3D.Kind == 1 ? MessageBox3D.Code : MessageBox3D.Value);
    MessageBox3D.Close();
    return box;
  }
};

}  // namespace economy_test
