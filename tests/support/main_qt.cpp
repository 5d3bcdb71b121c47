#include <gtest/gtest.h>

#include <QApplication>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <csignal>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/test_support.h"

namespace {

// An X server of the program's own, for as long as the program runs. On a display that other
// programs share, what they do reaches the tests: a pointer moved (by a test's QTest move or the
// view's recentring) sends moves to whichever window lies under it, a popup grabs the pointer, the
// clipboard belongs to the last program that took it. Without Xvfb the display given stays.
class OwnDisplay {
 public:
  OwnDisplay() {
    // Numbers above those that xvfb-run and people pick, spread so that programs started one
    // after the other try numbers far apart.
    const int first = 1000 + static_cast<int>(static_cast<uint32_t>(getpid()) * 2654435761u % 30000u);
    for (int n = first; n < first + 50; ++n) {
      const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
      if (access(lock.c_str(), F_OK) == 0) continue;  // taken, or left by a server that was killed
      switch (Start(n)) {
        case Result::Started:
          setenv("DISPLAY", (":" + std::to_string(n)).c_str(), 1);
          return;
        case Result::Taken:
          continue;
        case Result::NoServer:
          return;
      }
    }
  }
  ~OwnDisplay() { Stop(pid_); }
  OwnDisplay(const OwnDisplay&) = delete;
  OwnDisplay& operator=(const OwnDisplay&) = delete;

 private:
  enum class Result { Started, Taken, NoServer };

  // Starts Xvfb on display `n`; it writes the number to the pipe once it takes connections.
  Result Start(int n) {
    int ready[2];
    if (pipe(ready) != 0) return Result::NoServer;
    // Made before the fork: the child only calls what is safe between a fork and an exec.
    const std::string display = ":" + std::to_string(n), fd = std::to_string(ready[1]);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
      close(ready[0]);
      close(ready[1]);
      return Result::NoServer;
    }
    if (pid == 0) {
      // The server ends with the program, also when the program is killed.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(1);
      // Nothing of the program's but the pipe: a test runner waits for the end of the files it
      // gave the program.
      close_range(3, static_cast<unsigned>(ready[1]) - 1, 0);
      close_range(static_cast<unsigned>(ready[1]) + 1, ~0u, 0);
      const int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, STDOUT_FILENO);
      dup2(quiet, STDERR_FILENO);
      execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
             "tcp", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    // The whole line: the server writes the number and the line's end apart, and stops when the
    // second write finds the pipe closed.
    std::string line;
    char c = 0;
    for (ssize_t got; (got = read(ready[0], &c, 1)) != 0 && c != '\n';) {
      if (got > 0) line += c;
      else if (errno != EINTR) break;
    }
    close(ready[0]);
    const bool started = c == '\n' && line == display.substr(1);
    // A server that could not listen where the display's clients look goes on all the same.
    if (started && Answers(n)) {
      pid_ = pid;
      return Result::Started;
    }
    int status = 0;
    if (started) {
      Stop(pid);
      return Result::Taken;
    }
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 127 ? Result::NoServer : Result::Taken;
  }

  // Whether the server of display `n` takes a connection at both of the addresses that clients
  // try (the abstract one first).
  static bool Answers(int n) {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
    for (const bool abstract : {true, false}) {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::memcpy(address.sun_path + (abstract ? 1 : 0), path.c_str(), path.size());
      const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 1 : 0));
      const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const bool connected = s >= 0 && connect(s, reinterpret_cast<const sockaddr*>(&address), length) == 0;
      if (s >= 0) close(s);
      if (!connected) return false;
    }
    return true;
  }

  // Ends the server. A termination that comes while the server is between its last look at it
  // and its wait for clients is seen only at the next event, so it is sent again until the server
  // ends (and, past a few seconds, the server is killed).
  static void Stop(pid_t pid) {
    if (pid <= 0) return;
    for (int i = 0; i < 300; ++i) {
      kill(pid, SIGTERM);
      if (waitpid(pid, nullptr, WNOHANG) == pid) return;
      usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }

  pid_t pid_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing_support::InstallTestSeams();
  // Without a runtime folder Qt makes one of its own in the system's temporary folder and leaves it
  // there: the program's own temporary folder takes its place and goes at the end.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); !runtime || !*runtime) {
    const std::string folder = testing_support::MakeTempFolder("runtime");
    setenv("XDG_RUNTIME_DIR", folder.substr(0, folder.size() - 1).c_str(), 1);
  }
  const OwnDisplay display;
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
