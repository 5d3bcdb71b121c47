#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <string>

#include "tests/support/test_support.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing_support::InstallTestSeams();
  // Without a runtime folder Qt makes one of its own in the system's temporary folder and leaves it
  // there: the program's own temporary folder takes its place and goes at the end.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); !runtime || !*runtime) {
    const std::string folder = testing_support::MakeTempFolder("runtime");
    setenv("XDG_RUNTIME_DIR", folder.substr(0, folder.size() - 1).c_str(), 1);
  }
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
