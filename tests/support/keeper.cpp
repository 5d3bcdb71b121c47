#include "tests/support/keeper.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

namespace {

// Closes every file of the process above standard error but those named.
void CloseFilesBut(std::initializer_list<int> kept) {
  std::vector<int> keep(kept);
  std::sort(keep.begin(), keep.end());
  unsigned from = 3;
  for (const int fd : keep) {
    if (fd < 3 || static_cast<unsigned>(fd) < from) continue;
    if (static_cast<unsigned>(fd) > from) close_range(from, static_cast<unsigned>(fd) - 1, 0);
    from = static_cast<unsigned>(fd) + 1;
  }
  close_range(from, ~0u, 0);
}

void QuietOutput() {
  const int quiet = open("/dev/null", O_RDWR);
  dup2(quiet, STDIN_FILENO);
  dup2(quiet, STDOUT_FILENO);
  dup2(quiet, STDERR_FILENO);
  if (quiet > STDERR_FILENO) close(quiet);
}

// Reads up to a line's end; false when the file ends or fails before it.
bool ReadLine(int fd, std::string& line) {
  for (char c = 0;;) {
    const ssize_t got = read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    if (c == '\n') return true;
    line += c;
  }
}

// Whether the server of display `n` takes a connection at both of the addresses that clients
// try (the abstract one first).
bool Answers(int n) {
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

// Ends a process. A termination that comes while a server is between its last look at it and its
// wait for clients is seen only at the next event, so it is sent again until the server ends
// (and, past a few seconds, the server is killed).
void Stop(pid_t pid) {
  if (pid <= 0) return;
  for (int i = 0; i < 300; ++i) {
    kill(pid, SIGTERM);
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

enum class Start { Started, Taken, NoServer };

// Starts Xvfb on display `n`; it writes the number to the pipe once it takes connections.
Start StartOn(int n, pid_t& started) {
  int ready[2];
  if (pipe(ready) != 0) return Start::NoServer;
  // Made before the fork: the child only calls what is safe between a fork and an exec.
  const std::string display = ":" + std::to_string(n), fd = std::to_string(ready[1]);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    close(ready[0]);
    close(ready[1]);
    return Start::NoServer;
  }
  if (pid == 0) {
    // The server ends with the process that started it, also when that one is killed. In a
    // session of its own: a kill sent to the starter's process group (a test run stopped whole
    // by SIGKILL) would end the server at once, before it removes its socket; so it ends by the
    // termination its starter's end sends it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(1);
    setsid();
    // Nothing of the starter's but the pipe: a test runner waits for the end of the files it
    // gave the program.
    CloseFilesBut({ready[1]});
    QuietOutput();
    // -noreset: by default the server resets whenever its last client leaves and drops every
    // connection that arrives during the reset, which fails a test program that starts then.
    execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ready[1]);
  // The whole line: the server writes the number and the line's end apart, and stops when the
  // second write finds the pipe closed.
  std::string line;
  const bool listening = ReadLine(ready[0], line) && line == display.substr(1);
  close(ready[0]);
  // A server that could not listen where the display's clients look goes on all the same.
  if (listening && Answers(n)) {
    started = pid;
    return Start::Started;
  }
  if (listening) {
    Stop(pid);
    return Start::Taken;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 127 ? Start::NoServer : Start::Taken;
}

// The program's end of its connection to the keeper, whose end tells the keeper that the program
// ended.
int keeper = -1;

// The keeper's life: a server on the program's first request, until the program's end closes.
[[noreturn]] void Keep(int program, const std::string& folder) {
  XServer server;
  for (char c = 0;;) {
    const ssize_t got = recv(program, &c, 1, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (server.pid < 0) server = StartXServer();
    const std::string line = std::to_string(server.display) + "\n";
    if (send(program, line.data(), line.size(), MSG_NOSIGNAL) < 0) break;
  }
  StopXServer(server);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  _exit(0);
}

}  // namespace

XServer StartXServer(int first) {
  // Numbers above those that xvfb-run and people pick, spread so that processes started one after
  // the other try numbers far apart.
  if (first < 0) first = 1000 + static_cast<int>(static_cast<uint32_t>(getpid()) * 2654435761u % 30000u);
  for (int n = first; n < first + 50; ++n) {
    // A server started the usual way (by xvfb-run, by hand) holds a lock file; those started with
    // -displayfd, as here, make none, and a display they hold fails the start below.
    const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
    if (access(lock.c_str(), F_OK) == 0) continue;
    pid_t pid = -1;
    switch (StartOn(n, pid)) {
      case Start::Started:
        return {n, pid};
      case Start::Taken:
        continue;
      case Start::NoServer:
        return {};
    }
  }
  return {};
}

void StopXServer(const XServer& server) { Stop(server.pid); }

void StartKeeper(const std::string& folder) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
  const pid_t middle = fork();
  if (middle == 0) {
    // The keeper's parent ends at once, so the keeper is no longer below the program; a session of
    // its own keeps it from an interrupt typed at the program's terminal.
    if (fork() != 0) _exit(0);
    setsid();
    CloseFilesBut({ends[1]});
    QuietOutput();
    Keep(ends[1], folder);
  }
  close(ends[1]);
  if (middle < 0) {
    close(ends[0]);
    return;
  }
  waitpid(middle, nullptr, 0);
  keeper = ends[0];
}

int KeeperXServer() {
  std::string line;
  if (keeper < 0 || send(keeper, "X", 1, MSG_NOSIGNAL) != 1 || !ReadLine(keeper, line) || line.empty()) return -1;
  return std::stoi(line);
}

}  // namespace testing_support
