#include "tests/support/test_support.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <algorithm>

#include "engine/base/diagnostics.h"
#include "platform/platform.h"
#include "tests/support/keeper.h"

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
// program ends, so runs leave nothing behind and the system's temporary folder stays small (the
// keeper removes it when the program is killed).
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
    if (made.empty()) {
      made = MakeUniqueFolder((std::filesystem::temp_directory_path() / "corvane-tests-XXXXXX").string());
      StartKeeper(made);
    }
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

std::string MakeDeepFolder(size_t length) {
  std::string folder = MakeTempFolder("deep");
  if (length < folder.size() + 2) throw std::invalid_argument("MakeDeepFolder: " + std::to_string(length) + " is too short");
  while (folder.size() < length) {
    // Each name takes at most 200 characters and leaves none or at least two for the next ("d/").
    size_t name = std::min<size_t>(length - folder.size() - 1, 200);
    if (length - folder.size() - 1 - name == 1) --name;
    folder += std::string(name, 'd') + "/";
    std::filesystem::create_directory(folder);
  }
  return folder;
}

std::string EnterDeepFolder(size_t length) {
  std::string folder = MakeTempFolder("deep");
  if (length < folder.size() + 2) throw std::invalid_argument("EnterDeepFolder: " + std::to_string(length) + " is too short");
  if (chdir(folder.c_str()) != 0) throw std::runtime_error("EnterDeepFolder: cannot enter " + folder);
  while (folder.size() < length) {
    size_t name = std::min<size_t>(length - folder.size() - 1, 200);
    if (length - folder.size() - 1 - name == 1) --name;
    const std::string part(name, 'd');
    if (mkdir(part.c_str(), 0777) != 0 || chdir(part.c_str()) != 0)
      throw std::runtime_error("EnterDeepFolder: cannot make or enter a folder at " + std::to_string(folder.size()));
    folder += part + "/";
  }
  return folder;
}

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

std::string FileState(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return "missing";
  return std::to_string(st.st_ino) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_mode) + " " + ReadFileBytes(path);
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
  // The run goes on the calling thread (a window's clicks belong to it), the guard on a thread of
  // its own.
  std::mutex m;
  std::condition_variable ended;
  bool done = false, waited = false;
  std::thread guard([&] {
    std::unique_lock<std::mutex> lock(m);
    if (ended.wait_for(lock, std::chrono::seconds(60), [&] { return done; })) return;
    waited = true;
    int reader = -1;  // held until the run ends: a writer let go would otherwise write into a closed pipe
    while (!done) {
      lock.unlock();
      const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) close(fd);
      if (reader < 0) reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      char taken[4096];
      while (reader >= 0 && read(reader, taken, sizeof taken) > 0) {
      }
      lock.lock();
      ended.wait_for(lock, std::chrono::milliseconds(100), [&] { return done; });
    }
    if (reader >= 0) close(reader);
  });
  const auto finish = [&] {
    {
      const std::lock_guard<std::mutex> lock(m);
      done = true;
    }
    ended.notify_all();
    guard.join();
  };
  try {
    run();
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return !waited;
}

OtherThanFiles::OtherThanFiles(const std::string& folder, const std::string& extension) {
  namespace fs = std::filesystem;
  const auto name = [&](const char* kind) { return std::string(kind) + extension; };
  const auto made = [](bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error("cannot make " + what);
  };
  made(mkfifo((folder + name("pipe")).c_str(), 0600) == 0, name("pipe"));
  const std::string socketPath = folder + name("socket");
  socket_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  made(socket_ >= 0 && socketPath.size() < sizeof(address.sun_path), socketPath);
  std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
  made(bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0, socketPath);
  fs::create_directory(folder + name("folder"));
  const std::string outside = MakeTempFolder("outside");
  made(mkfifo((outside + "elsewhere.pipe").c_str(), 0600) == 0, outside + "elsewhere.pipe");
  // A device of the folder's own, the null device's twin: a save that went wrong would replace it,
  // never the system's. Where no device can be made, a process without privileges cannot replace
  // /dev/null either, and a link to it stands in; with privileges no device is tried.
  const bool device = mknod((folder + name("device")).c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  if (device) {
    nodes_.push_back({"a device", name("device")});
    fs::create_symlink(name("device"), folder + name("todevice"));
    nodes_.push_back({"a link to a device", name("todevice")});
  } else if (geteuid() != 0) {
    fs::create_symlink("/dev/null", folder + name("todevice"));
    nodes_.push_back({"a link to /dev/null", name("todevice")});
  }
  fs::create_symlink(name("pipe"), folder + name("topipe"));
  fs::create_symlink(name("socket"), folder + name("tosocket"));
  fs::create_symlink(folder + name("folder"), folder + name("tofolder"));
  fs::create_symlink(outside + "elsewhere.pipe", folder + name("outside"));
  nodes_.insert(nodes_.end(), {{"a named pipe", name("pipe")},
                               {"a socket", name("socket")},
                               {"a folder", name("folder")},
                               {"a link to a named pipe", name("topipe")},
                               {"a link to a socket", name("tosocket")},
                               {"a link to a folder", name("tofolder")},
                               {"a link to a named pipe outside the folder", name("outside")}});
}

OtherThanFiles::~OtherThanFiles() {
  if (socket_ >= 0) close(socket_);
}

std::string OtherThanFiles::State(const std::string& path) {
  std::ostringstream out;
  std::string at = path;
  for (int depth = 0; depth < 8; ++depth) {
    struct stat st {};
    if (lstat(at.c_str(), &st) != 0) {
      out << at << ": none";
      break;
    }
    out << at << ": " << st.st_mode << " " << st.st_dev << " " << st.st_ino << " " << st.st_size << " "
        << st.st_ctim.tv_sec << "." << st.st_ctim.tv_nsec << "; ";
    if (!S_ISLNK(st.st_mode)) break;
    const std::filesystem::path target = std::filesystem::read_symlink(at);
    at = target.is_absolute() ? target.string() : (std::filesystem::path(at).parent_path() / target).string();
  }
  return out.str();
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
