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
// A fresh folder under a temporary one whose path, with its trailing '/', is `length` characters
// long (at least that of the temporary folder and a few more): folders of 'd's, each name within
// what the system takes of one.
std::string MakeDeepFolder(size_t length);
// The same folders made one below the other from the current folder, and the deepest made current:
// so the path, with its trailing '/', may be longer than a path the system takes in one piece.
// Returns that path; the caller makes its own folder current again.
std::string EnterDeepFolder(size_t length);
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
// What a file is on the disk: its inode, the time of its last change, its permission bits and its
// bytes ("missing" when there is none). Equal before and after for a file nothing was done to.
std::string FileState(const std::string& path);
// The names of a folder's entries (hidden ones too), sorted.
std::vector<std::string> FolderEntries(const std::string& folder);
// A save of `size` bytes to `path` (platform::SaveFileReplacing) in a child process that the system
// ends half-way through writing, as a kill during a save would: what such a save leaves behind.
// True when the child ended so.
bool KillSaveHalfWay(const std::string& path, size_t size);
// While it lives, no file of the process grows past `bytes`: a write past the limit fails (EFBIG)
// and does not end the process, as on a disk whose quota is used up.
// Runs `run` (on the calling thread) while a guard watches it. A run still going after a minute is taken
// to wait at the open, read or write of the named pipe `fifo`: a writer that opens the pipe's other
// end and closes it again (as often as needed), and a reader that holds it open and takes what comes
// until the run ends, let it go on, and the answer is false. Only a guard, so that a test of a hang
// fails instead of hanging; no run is timed. What `run` throws comes out here.
bool EndsWithoutWaitingOnPipe(const std::string& fifo, const std::function<void()>& run);

// Things that are no regular file under names of a folder: a named pipe, a socket, a folder, a
// device (a null device of the folder's own where one can be made, else, without privileges, a link
// to /dev/null), and symbolic links to each of those and to a named pipe in a folder of its own
// outside. The names are "<kind><extension>", so that a program takes them for its documents.
class OtherThanFiles {
 public:
  struct Node {
    std::string What;  // what it is, for a test's messages
    std::string Name;  // its name in the folder
  };
  OtherThanFiles(const std::string& folder, const std::string& extension);
  ~OtherThanFiles();
  OtherThanFiles(const OtherThanFiles&) = delete;
  OtherThanFiles& operator=(const OtherThanFiles&) = delete;
  const std::vector<Node>& Nodes() const { return nodes_; }
  // What the path is: its kind, device, inode, size and time of change, and the same of what its
  // links lead to; equal before and after for a node nothing was done to.
  static std::string State(const std::string& path);

 private:
  std::vector<Node> nodes_;
  int socket_ = -1;
};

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
