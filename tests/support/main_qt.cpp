#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QScreen>

#include <cstdlib>
#include <string>

#include "tests/support/keeper.h"
#include "tests/support/test_support.h"

namespace {

// The display a test runner handed to this program alone while it runs ("id:<display>,slots:1" of
// the runner's "displays"), or -1.
int HandedDisplay() {
  const char* group = std::getenv("CTEST_RESOURCE_GROUP_0_DISPLAYS");
  if (!group || std::string(group).rfind("id:", 0) != 0) return -1;
  char* end = nullptr;
  const long display = std::strtol(group + 3, &end, 10);
  return end != group + 3 && (*end == ',' || *end == '\0') && display >= 0 ? static_cast<int>(display) : -1;
}

}  // namespace

// Every window test runs on an X server that no other program uses while it runs. On a display that
// other programs share, what they do reaches the tests: a pointer moved (by a test's QTest move or
// the view's recentring) sends moves to whichever window lies under it, a popup grabs the pointer,
// the clipboard belongs to the last program that took it. The test command starts a server per
// parallel job and hands each to one test at a time; run otherwise, the program starts one of its
// own. Without Xvfb the display given stays.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing_support::InstallTestSeams();
  // A list of the tests needs no display.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  // Without a runtime folder Qt makes one of its own in the system's temporary folder and leaves it
  // there: the program's own temporary folder takes its place and goes at the end.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); !runtime || !*runtime) {
    const std::string folder = testing_support::MakeTempFolder("runtime");
    setenv("XDG_RUNTIME_DIR", folder.substr(0, folder.size() - 1).c_str(), 1);
  }
  const int handed = HandedDisplay();
  if (const int display = handed >= 0 ? handed : testing_support::KeeperXServer(); display >= 0)
    setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
  QApplication app(argc, argv);
  // A display used by a test before starts where a fresh server does: the pointer at the middle of
  // the screen.
  if (handed >= 0) QCursor::setPos(QGuiApplication::primaryScreen()->geometry().center());
  return RUN_ALL_TESTS();
}
