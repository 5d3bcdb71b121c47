// Shared pieces of the test programs: the fatal stop throws, the debug log goes to a temporary
// folder, and small file helpers.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

// What a fatal stop throws inside the tests.
struct FatalError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Points the fatal stop at a thrower, the debug log at a fresh temporary folder, and removes
// the fatal stop's wait. Every test program's main calls it.
void InstallTestSeams();

// The checkout's top folder, where the tests find their checked-in inputs (the build writes it
// beside the test programs).
std::string SourceFolder();
// A fresh empty folder under the system's temporary folder, with a trailing '/'.
std::string MakeTempFolder(const std::string& tag);
std::string ReadFileBytes(const std::string& path);

// Collects what reaches the debugger from now on: every line, and the warnings among them without
// their "Warning: " (or the building program's "ErrorMessage: ") prefix.
// platform::SetDebuggerSink(nullptr) ends it.
void CaptureDebugger();
std::vector<std::string>& DebuggerLines();
std::vector<std::string>& Warnings();
void WriteFileBytes(const std::string& path, const std::string& bytes);
// The text with each CR LF made a lone LF, as an editor on this system writes a file's lines.
std::string LfOnly(const std::string& text);
// The number of open file descriptors of the process.
size_t OpenFileCount();
// The names of a folder's entries (hidden ones too), sorted.
std::vector<std::string> FolderEntries(const std::string& folder);
// A save of `size` bytes to `path` (platform::SaveFileReplacing) in a child process that the system
// ends half-way through writing, as a kill during a save would: what such a save leaves behind.
// True when the child ended so.
bool KillSaveHalfWay(const std::string& path, size_t size);
// While it lives, no file of the process grows past `bytes`: a write past the limit fails (EFBIG)
// and does not end the process, as on a disk whose quota is used up.
// Runs `run` on a thread of its own and waits for its end. A run still going after a minute is taken
// to wait at the open or read of the named pipe `fifo`: a writer that opens the pipe's other end and
// closes it again (as often as needed) lets it go on, and the answer is false. Only a guard, so that
// a test of a hang fails instead of hanging; no run is timed. What `run` throws comes out here.
bool EndsWithoutWaitingOnPipe(const std::string& fifo, const std::function<void()>& run);

class FileSizeLimit {
 public:
  explicit FileSizeLimit(size_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  unsigned long long before_;
  void (*handler_)(int);
};

}  // namespace testing_support
