#include "tests/support/test_support.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <algorithm>

#include "engine/base/diagnostics.h"
#include "platform/platform.h"

namespace testing_support {

std::string SourceFolder() {
  static const std::string folder = [] {
    const std::filesystem::path file =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "source-folder.txt";
    std::ifstream in(file);
    std::string text;
    if (!std::getline(in, text) || text.empty()) throw std::runtime_error("cannot read " + file.string());
    return text;
  }();
  return folder;
}

namespace {
void ThrowFatal(const std::string& text) { throw FatalError(text); }
}  // namespace

namespace {
// A fresh folder from the pattern (ending in XXXXXX), with a trailing '/'.
std::string MakeUniqueFolder(std::string pattern) {
  char* made = mkdtemp(pattern.data());
  if (!made) throw std::runtime_error("cannot make a temporary folder");
  return std::string(made) + "/";
}

// The environment variable that hands a test program's folder to the processes it starts.
constexpr const char* kParentFolderVariable = "CORVANE_TESTS_PARENT_FOLDER";

// Every temporary folder of one test program lies in one folder of its own, removed when the
// program ends, so runs leave nothing behind and the system's temporary folder stays small.
// A process the program starts (a death test runs the program again, and that run ends by
// std::_Exit, without exit handlers) makes its folder inside the starting program's, which goes
// with it.
const std::string& ProgramTempFolder() {
  // Never destroyed, so the removal at exit can still read it.
  static const std::string* const root = [] {
    std::string made;
    if (const char* parent = std::getenv(kParentFolderVariable); parent && *parent) {
      std::string pattern = std::string(parent) + "/child-XXXXXX";
      if (mkdtemp(pattern.data())) made = pattern + "/";
    }
    if (made.empty())
      made = MakeUniqueFolder((std::filesystem::temp_directory_path() / "corvane-tests-XXXXXX").string());
    setenv(kParentFolderVariable, made.substr(0, made.size() - 1).c_str(), 1);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ProgramTempFolder(), ignored);
    });
    return new std::string(std::move(made));
  }();
  return *root;
}
}  // namespace

std::string MakeTempFolder(const std::string& tag) { return MakeUniqueFolder(ProgramTempFolder() + tag + "-XXXXXX"); }

void InstallTestSeams() {
  sys_test::SetFatalSink(ThrowFatal);
  sys_test::SetFatalWait(0);
  sys_test::SetLogFolder(MakeTempFolder("log"));
}

std::vector<std::string>& DebuggerLines() {
  static std::vector<std::string> lines;
  return lines;
}

std::vector<std::string>& Warnings() {
  static std::vector<std::string> warnings;
  return warnings;
}

void CaptureDebugger() {
  DebuggerLines().clear();
  Warnings().clear();
  platform::SetDebuggerSink([](const std::string& text) {
    DebuggerLines().push_back(text);
    // The engine's warnings and the building program's.
    for (const char* prefix : {"Warning: ", "ErrorMessage: "}) {
      const std::string p = prefix;
      if (text.rfind(p, 0) == 0) Warnings().push_back(text.substr(p.size()));
    }
  });
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string LfOnly(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

size_t OpenFileCount() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool KillSaveHalfWay(const std::string& path, size_t size) {
  const std::string bytes(size, 'k');
  const pid_t child = fork();
  if (child == 0) {
    // The file size limit ends the process with SIGXFSZ at the write that passes it.
    const rlim_t half = static_cast<rlim_t>(size / 2);
    const rlimit fileSize{half, half}, noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    signal(SIGXFSZ, SIG_DFL);
    if (setrlimit(RLIMIT_FSIZE, &fileSize) == 0) platform::SaveFileReplacing(path, {{bytes.data(), bytes.size()}});
    _exit(0);  // never the test program's exit handlers
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

bool EndsWithoutWaitingOnPipe(const std::string& fifo, const std::function<void()>& run) {
  std::packaged_task<void()> task(run);
  std::future<void> done = task.get_future();
  std::thread worker(std::move(task));
  bool waited = false;
  while (done.wait_for(waited ? std::chrono::milliseconds(100) : std::chrono::milliseconds(60000)) !=
         std::future_status::ready) {
    waited = true;
    const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) close(fd);
  }
  worker.join();
  done.get();
  return !waited;
}

FileSizeLimit::FileSizeLimit(size_t bytes) {
  handler_ = signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  before_ = limit.rlim_cur;
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = static_cast<rlim_t>(before_);
  setrlimit(RLIMIT_FSIZE, &limit);
  signal(SIGXFSZ, handler_);
}

}  // namespace testing_support
