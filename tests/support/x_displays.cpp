// x_displays <count>: starts <count> X servers (Xvfb), each on a display of its own, prints their
// numbers a line each, and ends them when its standard input ends. The test command runs the
// window tests on them, one test to a display at a time.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <unistd.h>

#include "tests/support/keeper.h"

int main(int argc, char** argv) {
  const int count = argc == 2 ? std::atoi(argv[1]) : 0;
  if (count < 1) {
    std::fprintf(stderr, "usage: x_displays <count>\n");
    return 2;
  }
  std::vector<testing_support::XServer> servers;
  for (int i = 0, next = -1; i < count; ++i) {
    const testing_support::XServer server = testing_support::StartXServer(next);
    if (server.display < 0) break;
    servers.push_back(server);
    next = server.display + 1;
  }
  int status = 0;
  if (static_cast<int>(servers.size()) < count) {
    std::fprintf(stderr, "x_displays: no X server could start\n");
    status = 1;
  } else {
    for (const testing_support::XServer& server : servers) std::printf("%d\n", server.display);
    std::fflush(stdout);
    char buffer[256];
    for (ssize_t got; (got = read(STDIN_FILENO, buffer, sizeof buffer)) != 0;)
      if (got < 0 && errno != EINTR) break;
  }
  for (const testing_support::XServer& server : servers) testing_support::StopXServer(server);
  return status;
}
