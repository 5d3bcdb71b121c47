#include "platform/platform.h"

#include "platform/wintext.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QPushButton>

#include <dirent.h>
#include <fcntl.h>
#include <dlfcn.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <string_view>
#include <unordered_map>

namespace platform {

namespace {
uint32_t (*g_tickSource)() = nullptr;
void (*g_debuggerSink)(const std::string&) = nullptr;
void (*g_messageBoxSink)(const std::string&, const std::string&) = nullptr;
bool (*g_stopBoxSink)(const std::string&, const std::string&) = nullptr;
bool (*g_questionSink)(const std::string&, const std::string&) = nullptr;

bool IsDir(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// What a LookupScope keeps (see platform.h). Each thread has its own, so a scope on one thread
// never answers another's question.
// The entries are kept in two sorted arrays rather than maps: a folder is listed again after every
// change the program notes, and an array costs a few allocations where a map costs some for every
// entry, which in a sanitizer build outweighs the listing itself.
struct FolderListing {
  bool Opened = false;  // false: the folder could not be listed, nothing is known of its entries
  // The folder itself, whatever name it was listed under: a new file drops the listing of its own
  // folder only (see NoteFileWritten).
  bool Identified = false;
  dev_t Device = 0;
  ino_t Inode = 0;
  // The entries (not "." and ".."): their own names in byte order, and each name beside itself
  // with every byte lowered as strcasecmp lowers it, in the order of those, so that the names
  // equal without regard to case stand together.
  std::vector<std::string> Names;
  std::vector<std::pair<std::string, std::string>> ByFolded;

  bool Holds(std::string_view name) const { return std::binary_search(Names.begin(), Names.end(), name); }
  // The entries whose lowered name is `folded`.
  auto EqualIgnoringCase(std::string_view folded) const {
    struct ByLowered {
      bool operator()(const std::pair<std::string, std::string>& e, std::string_view f) const { return e.first < f; }
      bool operator()(std::string_view f, const std::pair<std::string, std::string>& e) const { return f < e.first; }
    };
    return std::equal_range(ByFolded.begin(), ByFolded.end(), folded, ByLowered{});
  }
};

// What a path names: nothing, a regular file, or something else (a folder, a device, a pipe, a socket).
enum class FileKind : uint8_t { None, Regular, Other };

// Keys looked up by a view of a name too, so that a name cut from a longer one is not copied
// just to be looked up.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class T>
using ByName = std::unordered_map<std::string, T, NameHash, std::equal_to<>>;

struct Lookups {
  int Depth = 0;
  ByName<FolderListing> Listings;                          // by the folder as DiskPath names it
  std::unordered_map<std::string, bool> Folders;           // IsDir by path
  ByName<FileKind> Kinds;                                  // KindOf by path
  ByName<bool> Present;                                    // access(F_OK) by path
  std::unordered_map<std::string, std::string> DiskPaths;   // DiskPath by name
  std::unordered_map<std::string, ReadProbe> Probes;        // ProbeForReading by path
  // ContentsStamp's answer inside a scope: a new one whenever what is kept is dropped or a file
  // is written. Taken from a counter of the thread that never repeats a number.
  uint64_t Stamp = 1;
  uint64_t LastStamp = 1;

  void NewStamp() { Stamp = ++LastStamp; }

  void Clear() {
    Listings.clear();
    ClearPaths();
  }
  // Everything but the folders' listings.
  void ClearPaths() {
    NewStamp();
    Probes.clear();
    Present.clear();
    Folders.clear();
    Kinds.clear();
    DiskPaths.clear();
  }
};

thread_local Lookups g_lookups;

}  // namespace

uint32_t Ticks() {
  if (g_tickSource) return g_tickSource();
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

void SetTickSource(uint32_t (*source)()) { g_tickSource = source; }

void DebuggerOut(const std::string& text) {
  if (g_debuggerSink) {
    g_debuggerSink(text);
    return;
  }
  std::fprintf(stderr, "%s\n", text.c_str());
}

void SetDebuggerSink(void (*sink)(const std::string&)) { g_debuggerSink = sink; }

void Beep(uint32_t, uint32_t) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
}

void MessageBox(const ShownText& caption, const ShownText& text) {
  if (g_messageBoxSink) {
    g_messageBoxSink(caption.Utf8(), text.Utf8());
    return;
  }
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    QMessageBox box(QMessageBox::NoIcon, FromShownText(caption), FromShownText(text), QMessageBox::Ok);
    box.exec();
    return;
  }
  std::fprintf(stderr, "%s: %s\n", caption.Utf8().c_str(), text.Utf8().c_str());
}

void SetMessageBoxSink(void (*sink)(const std::string&, const std::string&)) { g_messageBoxSink = sink; }

bool MessageBoxOrStop(const ShownText& caption, const ShownText& text, const ShownText& stop) {
  if (g_stopBoxSink) return g_stopBoxSink(caption.Utf8(), text.Utf8());
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    QMessageBox box(QMessageBox::NoIcon, FromShownText(caption), FromShownText(text), QMessageBox::Ok);
    QPushButton* stopButton = box.addButton(FromShownText(stop), QMessageBox::RejectRole);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(stopButton);
    box.exec();
    return box.clickedButton() != box.button(QMessageBox::Ok);
  }
  std::fprintf(stderr, "%s: %s\n", caption.Utf8().c_str(), text.Utf8().c_str());
  return false;
}

void SetStopBoxSink(bool (*sink)(const std::string&, const std::string&)) { g_stopBoxSink = sink; }

bool AskYesNo(const ShownText& caption, const ShownText& text) {
  if (g_questionSink) return g_questionSink(caption.Utf8(), text.Utf8());
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    QMessageBox box(QMessageBox::Question, FromShownText(caption), FromShownText(text),
                    QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
  }
  std::fprintf(stderr, "%s: %s (No)\n", caption.Utf8().c_str(), text.Utf8().c_str());
  return false;
}

void SetQuestionSink(bool (*sink)(const std::string&, const std::string&)) { g_questionSink = sink; }

void SetCursorPos(int x, int y) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) QCursor::setPos(x, y);
}

bool EnumDisplayMode(int, int&, int&, int&) { return false; }

DisplayChange ChangeDisplayMode(int, int, int, bool) { return DisplayChange::Failed; }

void ShowTaskbar() {}

std::string ProgramFolder() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return "./";
  std::string path(buf, static_cast<size_t>(n));
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

int RunProcessAndWait(const std::string& program, const std::vector<std::string>& args) {
  // Everything the child needs is made before the fork: between fork and exec it may only make
  // calls that are safe in a copy of a process that runs other threads.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // A program that ends with 127 is told apart from one that never started by a pipe that the
  // exec closes: the child writes into it only when the exec fails.
  int started[2];
  if (pipe2(started, O_CLOEXEC) != 0) return -1;
  pid_t pid = fork();
  if (pid < 0) {
    close(started[0]);
    close(started[1]);
    return -1;
  }
  if (pid == 0) {
    close(started[0]);
    execv(program.c_str(), argv.data());
    const int err = errno;
    const ssize_t written = write(started[1], &err, sizeof err);
    (void)written;
    _exit(127);
  }
  close(started[1]);
  int execError = 0;
  ssize_t got;
  do {
    got = read(started[0], &execError, sizeof execError);
  } while (got < 0 && errno == EINTR);
  close(started[0]);
  int status = 0;
  pid_t waited;
  do {
    waited = waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  // The program may have written anything.
  g_lookups.Clear();
  if (waited < 0 || got > 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void* LoadLibrary(const std::string& name) { return dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL); }

void* GetProcAddress(void* library, const std::string& name) {
  if (!library) return nullptr;
  return dlsym(library, name.c_str());
}

void FreeLibrary(void* library) {
  if (library) dlclose(library);
}

namespace {

bool Keeping() { return g_lookups.Depth > 0; }

// Every call of the system takes a name as a C string and so sees it up to its first NUL byte: a
// name holding one is answered, and kept, as the part before it. Names from files may hold NUL
// bytes, and a mesh of such texture names would otherwise list the folders again for every name.
size_t NulAt(const std::string& s) { return s.find('\0'); }

// The name with every byte lowered as strcasecmp lowers it (the C library's tolower).
std::string Folded(std::string_view name) {
  std::string f(name);
  for (char& c : f) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return f;
}

std::string Join(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

bool IsDirKept(const std::string& path) {
  if (!Keeping()) return IsDir(path);
  if (const size_t nul = NulAt(path); nul != std::string::npos) return IsDirKept(path.substr(0, nul));
  auto [it, fresh] = g_lookups.Folders.try_emplace(path, false);
  if (fresh) it->second = IsDir(path);
  return it->second;
}

// Calls f with the name of every entry of the folder ("." and ".." too) in the order readdir gives
// them; false when the folder cannot be opened as opendir opens it. The entries are read into a
// buffer on the stack: opendir allocates one of 32 KB at every call, and in a sanitizer build that
// fresh allocation costs more than the rest of a short listing.
// With folderStat, the opened folder's own status is put there too (left zero when that fails).
template <class F>
bool ForEachEntry(const std::string& folder, F&& f, struct stat* folderStat = nullptr) {
  const int fd = open(folder.c_str(), O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  if (folderStat && fstat(fd, folderStat) != 0) *folderStat = {};
  alignas(dirent64) char buffer[8192];
  for (ssize_t n; (n = getdents64(fd, buffer, sizeof(buffer))) > 0;) {
    for (ssize_t pos = 0; pos < n;) {
      const auto* e = reinterpret_cast<const dirent64*>(buffer + pos);
      f(e->d_name);
      pos += e->d_reclen;
    }
  }
  close(fd);
  return true;
}

// The folder's entries, listed once while a scope lives (only called then).
const FolderListing& ListingOf(std::string_view folderName) {
  if (const auto kept = g_lookups.Listings.find(folderName); kept != g_lookups.Listings.end()) return kept->second;
  const std::string folder(folderName);
  FolderListing& l = g_lookups.Listings[folder];
  struct stat st {};
  l.Opened = ForEachEntry(
      folder,
      [&](const char* n) {
        if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0) return;
        l.Names.emplace_back(n);
      },
      &st);
  l.Identified = l.Opened && st.st_ino != 0;
  l.Device = st.st_dev;
  l.Inode = st.st_ino;
  std::sort(l.Names.begin(), l.Names.end());
  l.ByFolded.reserve(l.Names.size());
  for (const std::string& n : l.Names) l.ByFolded.emplace_back(Folded(n), n);
  std::stable_sort(l.ByFolded.begin(), l.ByFolded.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return l;
}

// The folder a path lies in, named as DiskPath names the folder it lists ("." for none), and the
// path's last component; false for a path that ends in '/' or names no component.
bool SplitPath(const std::string& path, std::string& folder, std::string& last) {
  const size_t slash = path.rfind('/');
  folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
  last = slash == std::string::npos ? path : path.substr(slash + 1);
  return !last.empty() && last != "." && last != "..";
}

// True when a kept listing of the path's folder shows that the path names no entry: no entry of
// that name means no file, so neither access() nor stat() can find one.
bool KnownMissing(const std::string& path) {
  if (g_lookups.Listings.empty()) return false;
  const size_t slash = path.rfind('/');
  const std::string_view last = slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
  if (last.empty() || last == "." || last == "..") return false;
  const auto it = g_lookups.Listings.find(slash == std::string::npos ? std::string_view(".")
                                                                      : std::string_view(path).substr(0, slash + 1));
  return it != g_lookups.Listings.end() && it->second.Opened && !it->second.Holds(last);
}

}  // namespace

namespace {

// What the path names, through its links, as stat sees it; kept inside a scope.
FileKind KindOf(const std::string& path) {
  const auto plain = [&] {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return FileKind::None;
    return S_ISREG(st.st_mode) ? FileKind::Regular : FileKind::Other;
  };
  if (!Keeping()) return plain();
  if (const size_t nul = NulAt(path); nul != std::string::npos) return KindOf(path.substr(0, nul));
  // A name its folder's kept listing does not hold is answered from the listing, and not kept:
  // many such names are asked once each (the textures a mesh file names and no folder holds).
  if (KnownMissing(path)) return FileKind::None;
  auto [it, fresh] = g_lookups.Kinds.try_emplace(path, FileKind::None);
  if (fresh) it->second = plain();
  return it->second;
}

}  // namespace

bool IsRegularFile(const std::string& path) { return KindOf(path) == FileKind::Regular; }

bool IsOtherThanRegularFile(const std::string& path) { return KindOf(path) == FileKind::Other; }

namespace {

// Whether the process may write the file or folder at `path` (`st` its stat, after its links) by
// its permission bits. A process without privileges gets the system's own answer (which knows
// access lists and read-only mounts too). The system lets root write anything; for root the
// owner's write bit counts: a file or folder its owner made read-only (chmod u-w) stays so whoever
// runs the program, as on the system the programs were made for, where a write to a read-only
// file fails, also for an administrator.
bool MayWrite(const std::string& path, const struct stat& st) {
  if (::geteuid() != 0) {
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return true;
    // Anything but a refusal (the name gone meanwhile) is left to the write that follows.
    return errno != EACCES && errno != EPERM && errno != EROFS;
  }
  return (st.st_mode & S_IWUSR) != 0;
}

int FileBehindLinks(const std::string& path, std::string& file);

// Whether the process may make or remove the entry `entry` (no link followed) in its folder: by
// the folder's permission bits, as MayWrite judges them. A folder its owner made read-only takes
// no new file and loses none, whoever runs the program; a folder that cannot be asked is left to
// the call that follows.
bool MayChangeFolderOf(const std::string& entry) {
  std::string folder, name;
  SplitPath(entry, folder, name);
  return FolderTakesNewNames(folder);
}

// The same for the file an open with O_CREAT makes at `path`: in the folder of the file that the
// path's links name.
bool MayCreate(const std::string& path) {
  std::string file;
  return FileBehindLinks(path, file) != 0 || MayChangeFolderOf(file);
}

}  // namespace

bool RemoveRegularFile(const std::string& path) {
  if (IsOtherThanRegularFile(path)) return false;
  // The removal needs only the folder's permission: a file its owner made read-only would go all
  // the same, where on the system the programs were made for a read-only file is not deleted.
  // It stays (a link to one goes: the file behind it stays all the same), and so does every file
  // of a read-only folder.
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && ((S_ISREG(st.st_mode) && !MayWrite(path, st)) || !MayChangeFolderOf(path)))
    return false;
  const bool removed = ::unlink(path.c_str()) == 0;
  NoteFileRemoved(path);
  return removed;
}

bool RemoveFolderTree(const std::string& path, std::error_code& ec) {
  std::filesystem::remove_all(path, ec);
  NoteFolderChanged();
  return !ec;
}

std::error_code LinkNew(const std::string& from, const std::string& to) {
  std::error_code ec;
  std::filesystem::create_hard_link(from, to, ec);
  NoteFileWritten(to);
  return ec;
}

ReadProbe ProbeForReading(const std::string& path) {
  // Opened as fopen(path, "rb") opens it, but only a regular file (a pipe's open would wait), and
  // measured by a seek to its end, without the stream whose buffer a seek allocates (a fresh
  // allocation at every probe in a sanitizer build).
  const auto plain = [&] {
    ReadProbe probe;
    const int fd = OpenRegularFd(path);
    if (fd < 0) return probe;
    probe.Opens = true;
    const off_t end = lseek(fd, 0, SEEK_END);
    if (end >= 0) probe.Size = static_cast<long>(end);
    close(fd);
    return probe;
  };
  if (!Keeping()) return plain();
  if (const size_t nul = NulAt(path); nul != std::string::npos) return ProbeForReading(path.substr(0, nul));
  auto [it, fresh] = g_lookups.Probes.try_emplace(path);
  if (fresh) it->second = plain();
  return it->second;
}

namespace {

// Opens the path with `flags` only when it names a regular file, or, with O_CREAT, where nothing
// is. The name's kind is asked before the open: an open runs the driver of a device a document's
// name links to, and fails on a socket with an error that says nothing of the kind (ENXIO). stat
// follows links as the open does; where nothing is (a link to nothing too), O_CREAT makes the file.
// Without O_NONBLOCK the open of a pipe itself would wait (for a writer, or for a reader); the
// descriptor's kind is then asked again, of the descriptor, before anything is emptied: another
// process could have replaced the name in between. -1 with errno, or 0 for another kind.
int OpenRegular(const std::string& path, int flags, bool empty) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      errno = 0;
      return -1;
    }
    if ((flags & O_ACCMODE) != O_RDONLY && !MayWrite(path, st)) {
      errno = EACCES;
      return -1;
    }
  } else if ((flags & O_CREAT) == 0) {
    return -1;
  } else if (!MayCreate(path)) {
    errno = EACCES;
    return -1;
  }
  const int fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  int err = 0;
  if (fstat(fd, &st) != 0) {
    err = errno;
  } else if (S_ISREG(st.st_mode)) {
    const int fl = fcntl(fd, F_GETFL);
    if (fl != -1 && fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != -1 && (!empty || ftruncate(fd, 0) == 0)) return fd;
    err = errno;
  }
  close(fd);
  errno = err;
  return -1;
}

// A stream on the descriptor, or nullptr (the descriptor closed) with errno.
std::FILE* StreamOf(int fd, const char* mode) {
  if (fd < 0) return nullptr;
  if (std::FILE* f = fdopen(fd, mode)) return f;
  const int err = errno;
  close(fd);
  errno = err;
  return nullptr;
}

}  // namespace

int OpenRegularFd(const std::string& path) { return OpenRegular(path, O_RDONLY, false); }

std::FILE* OpenRegularForReading(const std::string& path) { return StreamOf(OpenRegularFd(path), "rb"); }

int OpenRegularFdForWriting(const std::string& path, WriteMode mode) {
  if (mode == WriteMode::New) {
    // A name that is there answers EEXIST first, as the open alone does.
    if (struct stat st {}; ::lstat(path.c_str(), &st) != 0 && !MayCreate(path)) {
      errno = EACCES;
      return -1;
    }
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
  }
  return OpenRegular(path, O_WRONLY | O_CREAT | (mode == WriteMode::Append ? O_APPEND : 0),
                     mode == WriteMode::Truncate);
}

std::FILE* OpenRegularForWriting(const std::string& path, WriteMode mode) {
  return StreamOf(OpenRegularFdForWriting(path, mode), mode == WriteMode::Append ? "ab" : "wb");
}

std::string NotRegularFileText(const std::string& path) { return path + " is not a regular file"; }

std::string OpenFailedText(int err, const std::string& path) {
  return err ? IoErrorText(err, path) : NotRegularFileText(path);
}

LookupScope::LookupScope() { ++g_lookups.Depth; }

LookupScope::~LookupScope() {
  if (--g_lookups.Depth == 0) g_lookups.Clear();
}

void NoteFolderChanged() { g_lookups.Clear(); }

namespace {

// A name that came or went in a folder: it can change any answer about a single path, and the
// listing of its own folder, but no other folder's entries. That folder is found by its device
// and inode, whatever name (or link) it was listed under; when it cannot be told, every listing
// goes.
void DropAnswersAboutName(std::string_view seen) {
  std::string folder, last;
  struct stat st {};
  if (!SplitPath(std::string(seen), folder, last) || stat(folder.c_str(), &st) != 0) {
    g_lookups.Clear();
    return;
  }
  std::erase_if(g_lookups.Listings, [&](const auto& kept) {
    const FolderListing& l = kept.second;
    return !l.Identified || (l.Device == st.st_dev && l.Inode == st.st_ino);
  });
  g_lookups.ClearPaths();
}

}  // namespace

void NoteFileRemoved(const std::string& path) {
  if (g_lookups.Depth == 0) return;
  DropAnswersAboutName(std::string_view(path).substr(0, NulAt(path)));
}

void NoteFileWritten(const std::string& path) {
  if (g_lookups.Depth == 0) return;
  const std::string_view seen = std::string_view(path).substr(0, NulAt(path));
  const auto it = g_lookups.Kinds.find(seen);
  if (it == g_lookups.Kinds.end() || it->second != FileKind::Regular) {
    // A file that may be new. A log file begun inside a load would otherwise have every folder
    // the load looks in listed again.
    DropAnswersAboutName(seen);
    return;
  }
  // The file's size and bytes are no longer known; its name, its kind and the folders are.
  g_lookups.Probes.clear();
  g_lookups.NewStamp();
}

uint64_t ContentsStamp() { return g_lookups.Depth > 0 ? g_lookups.Stamp : 0; }

std::vector<std::string> ListFolder(const std::string& folder, bool wantFolders) {
  std::vector<std::string> names;
  std::string dir = folder.empty() ? std::string(".") : folder;
  DIR* d = opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    std::string full = dir + (dir.back() == '/' ? "" : "/") + n;
    if (IsDir(full) != wantFolders) continue;
    names.push_back(n);
  }
  closedir(d);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    int c = strcasecmp(a.c_str(), b.c_str());
    return c != 0 ? c < 0 : a < b;
  });
  return names;
}

namespace {

// Among the entries of a folder equal to a name without regard to case: a folder goes before a
// file, and among those the first in listing order (ListFolder's), so every machine resolves the
// same one. The names offered are equal without regard to case, so listing order among them is
// plain byte order.
class CaseMatch {
 public:
  void Offer(const std::string& name, bool isFolder) {
    std::string& best = isFolder ? bestFolder_ : bestFile_;
    bool& have = isFolder ? haveFolder_ : haveFile_;
    if (!have || name < best) best = name;
    have = true;
  }
  std::string Result(const std::string& comp) const {
    return haveFolder_ ? bestFolder_ : haveFile_ ? bestFile_ : comp;
  }

 private:
  std::string bestFolder_, bestFile_;
  bool haveFolder_ = false, haveFile_ = false;
};

// The entry of `folder` named `comp` without regard to case, or comp itself when none is. One
// pass over the folder, and only the names that match are asked whether they are folders.
std::string MatchIgnoringCase(const std::string& folder, const std::string& comp) {
  CaseMatch match;
  if (!ForEachEntry(folder, [&](const char* n) {
        if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0 || strcasecmp(n, comp.c_str()) != 0) return;
        match.Offer(n, IsDir(Join(folder, n)));
      }))
    return comp;
  return match.Result(comp);
}

// MatchIgnoringCase from the folder's kept listing: the same choice among the same entries. The
// entries are compared with `seen`, what strcasecmp sees of the component (up to a NUL byte).
// Appends the entry chosen to `result`, or without a match the component whole; true when the
// listing shows that the folder holds no entry of that name in any case.
// `folder` may view `result`: it is read only before anything is appended.
bool AppendMatchIgnoringCaseKept(std::string& result, const FolderListing& listing, std::string_view folder,
                                 std::string_view seen, std::string_view comp) {
  if (!listing.Opened) {
    result += comp;
    return false;
  }
  // Lowered on the stack when short, as almost every name is: most names asked match nothing.
  char buffer[256];
  std::string longer;
  std::string_view folded;
  if (seen.size() <= sizeof(buffer)) {
    for (size_t i = 0; i < seen.size(); ++i)
      buffer[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(seen[i])));
    folded = std::string_view(buffer, seen.size());
  } else {
    longer = Folded(seen);
    folded = longer;
  }
  const auto [from, to] = listing.EqualIgnoringCase(folded);
  if (from == to) {
    result += comp;
    return true;
  }
  CaseMatch match;
  for (auto e = from; e != to; ++e) match.Offer(e->second, IsDirKept(Join(folder, e->second)));
  result += match.Result(std::string(comp));
  return false;
}

std::string DiskPathWalk(const std::string& name, bool keep, bool* lastUnlisted = nullptr);

}  // namespace

std::string DiskPath(const std::string& name) {
  // Kept under the whole name: the part after a NUL byte is carried into the answer.
  if (!Keeping()) return DiskPathWalk(name, false);
  if (const auto kept = g_lookups.DiskPaths.find(name); kept != g_lookups.DiskPaths.end()) return kept->second;
  // A name whose last component its folder's kept listing does not hold, in any case, is not
  // kept: many such names are asked once each (the textures a mesh names and no folder holds),
  // and walked again it is answered from the kept listings alike.
  bool lastUnlisted = false;
  std::string path = DiskPathWalk(name, true, &lastUnlisted);
  if (!lastUnlisted) g_lookups.DiskPaths.emplace(name, path);
  return path;
}

namespace {

// DiskPath's walk; with keep, the answers of access() and the folders' entries are kept. A
// component that is no entry of its folder's kept listing cannot be found by access() either, so
// it goes straight to the match without regard to case. With keep, lastUnlisted tells whether
// the last component was such a name and matched nothing.
std::string DiskPathWalk(const std::string& name, bool keep, bool* lastUnlisted) {
  std::string path = name;
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.empty()) return path;
  // Walk the components; each is matched exactly first, then without regard to case. The result
  // is about as long as the name: room for that is taken at once.
  std::string result;
  result.reserve(path.size());
  size_t pos = 0;
  if (path[0] == '/') {
    result.push_back('/');
    pos = 1;
  }
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    const std::string_view comp =
        std::string_view(path).substr(pos, next == std::string::npos ? std::string::npos : next - pos);
    if (comp.empty() || comp == "." || comp == "..") {
      result += comp;
    } else if (!keep || NulAt(result) != std::string::npos) {
      // (After a NUL byte in the folders before it, the system sees none of the component.)
      const std::string base = result.empty() ? std::string(".") : result;
      const std::string whole(comp);
      result += access((result + whole).c_str(), F_OK) != 0 ? MatchIgnoringCase(base, whole) : whole;
    } else {
      // What access() and strcasecmp see of the component: the whole of it unless it holds a
      // NUL byte. The kept listing holds entries, never "", "." or "..": those are asked of
      // the disk. The walk asks with views of the path and of what it has made so far, and
      // copies a name only to keep it.
      const std::string_view seen = comp.substr(0, comp.find('\0'));
      const bool entryName = !seen.empty() && seen != "." && seen != "..";
      const size_t folderEnd = result.size();
      const auto base = [&] { return result.empty() ? std::string_view(".") : std::string_view(result); };
      // A folder is listed only where the walk without the scope lists it too: when the name
      // is not there as written.
      const auto listed = g_lookups.Listings.find(base());
      bool present = false;
      if (!entryName || listed == g_lookups.Listings.end() || !listed->second.Opened ||
          listed->second.Holds(seen)) {
        // The path access() sees: the folder made so far and the component up to a NUL byte.
        result += seen;
        auto it = g_lookups.Present.find(result);
        if (it == g_lookups.Present.end()) it = g_lookups.Present.emplace(result, access(result.c_str(), F_OK) == 0).first;
        present = it->second;
        result.resize(folderEnd);
      }
      if (present) {
        result += comp;
      } else {
        const std::string_view folder = base();
        const bool unlisted = AppendMatchIgnoringCaseKept(result, ListingOf(folder), folder, seen, comp);
        if (lastUnlisted) *lastUnlisted = unlisted && next == std::string::npos;
        // No entry of the folder has this name in any case, so the system finds nothing below
        // it either: every later component would fail its access() and its folder's listing,
        // and stay as written. Hostile names of a hundred components would otherwise cost two
        // failing system calls each.
        if (unlisted && next != std::string::npos) {
          result.append(path, next, std::string::npos);
          break;
        }
      }
    }
    if (next == std::string::npos) break;
    result += '/';
    pos = next + 1;
  }
  return result;
}

}  // namespace

bool SetCurrentDir(const std::string& name) {
  const bool changed = chdir(DiskPath(name).c_str()) == 0;
  // Kept answers about relative names were about the folder current before.
  if (changed) g_lookups.Clear();
  return changed;
}

std::string CurrentDir() {
  // The whole name, however long: a folder deeper than a fixed buffer could not be told, and a
  // relative base folder kept as written then led into the work folder once that became current.
  char* const dir = getcwd(nullptr, 0);
  if (!dir) return std::string();
  std::string name(dir);
  std::free(dir);
  return name;
}

namespace {

bool Failed(SaveFailure* failure, SaveStep step, int err, const std::string& path) {
  if (failure) *failure = SaveFailure{step, err != 0 ? err : EIO, path};
  return false;
}

// Writes all of [data, data + size) to fd, going on after short writes and interruptions.
bool WriteAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Flushes a folder (open as dirFd), so that a rename in it is on the disk. File systems that
// cannot flush a folder say so with EINVAL; there is nothing more to do on them.
int SyncFolder(int dirFd) { return ::fsync(dirFd) != 0 && errno != EINVAL ? errno : 0; }

// The file a save of `path` replaces: the path itself, or, when it is a symbolic link, the file
// the link names (through further links), so that the link stays and the file behind it takes
// the new bytes. A link to nothing names the file the save makes. 0, or the error.
int FileBehindLinks(const std::string& path, std::string& file) {
  file = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(file.c_str(), target.data(), target.size());
    if (n < 0) return errno;
    if (n == 0 || static_cast<size_t>(n) >= target.size()) return ENOENT;  // changed while being read
    target.resize(static_cast<size_t>(n));
    const size_t slash = file.find_last_of('/');
    if (target[0] != '/' && slash != std::string::npos) target = file.substr(0, slash + 1) + target;
    file = target;
  }
  return ELOOP;
}

// A save's temporary file is named "." + the start of the target's name + "~" + a unique part +
// kSaveTempSuffix: hidden, its own for every save, so that saves of one file by several programs
// never meet in it, and never longer than the folder takes, whatever the target's name.
constexpr size_t kTempUniqueSize = 8;
constexpr size_t kTempNameKept = 40;

std::string TempPrefix(int dirFd, const std::string& name) {
  long limit = ::fpathconf(dirFd, _PC_NAME_MAX);
  if (limit <= 0) limit = 255;
  const size_t fixed = 2 + kTempUniqueSize + std::strlen(kSaveTempSuffix);
  size_t keep = std::min(name.size(), kTempNameKept);
  keep = static_cast<size_t>(limit) > fixed ? std::min(keep, static_cast<size_t>(limit) - fixed) : 0;
  // The cut does not fall inside a character of several bytes.
  while (keep > 0 && (static_cast<uint8_t>(name[keep]) & 0xC0) == 0x80) --keep;
  return "." + name.substr(0, keep) + "~";
}

std::string UniqueTempPart() {
  static const char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  uint8_t bytes[kTempUniqueSize];
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    // No random bytes yet (early in a boot): the process, the time and a count still differ.
    static std::atomic<uint64_t> count{0};
    uint64_t x = static_cast<uint64_t>(::getpid()) << 40 ^
                 static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                 ++count * 0x9E3779B97F4A7C15ull;
    for (uint8_t& b : bytes) {
      x ^= x >> 31;
      x *= 0xBF58476D1CE4E5B9ull;
      b = static_cast<uint8_t>(x >> 56);
    }
  }
  std::string part;
  for (const uint8_t b : bytes) part += kLetters[b % 62];
  return part;
}

bool IsTempName(std::string_view entry, const std::string& prefix) {
  const std::string_view suffix = kSaveTempSuffix;
  return entry.size() == prefix.size() + kTempUniqueSize + suffix.size() && entry.substr(0, prefix.size()) == prefix &&
         entry.substr(entry.size() - suffix.size()) == suffix;
}

// Every save holds a lock on its temporary file from its creation to the rename. A temporary file
// of this target that can be locked is held by no save: one that was killed before its rename
// left it, and it is removed. A link in such a place is no save's, and goes too; a folder or a file
// that cannot be opened stays.
// The entries are named relative to the folder (open as dirFd), as the save's own are.
void RemoveLeftTemporaries(const std::string& folder, int dirFd, const std::string& prefix) {
  std::vector<std::string> left;
  if (!ForEachEntry(folder, [&](const char* n) {
        if (IsTempName(n, prefix)) left.push_back(n);
      }))
    return;
  for (const std::string& temp : left) {
    struct stat seen {};
    if (::fstatat(dirFd, temp.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISLNK(seen.st_mode)) {
      ::unlinkat(dirFd, temp.c_str(), 0);
      continue;
    }
    if (!S_ISREG(seen.st_mode)) continue;
    const int fd = ::openat(dirFd, temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {}, now {};
    // Still the same file under that name once locked: a save may have renamed it meanwhile.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
        ::fstatat(dirFd, temp.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && held.st_dev == now.st_dev &&
        held.st_ino == now.st_ino)
      ::unlinkat(dirFd, temp.c_str(), 0);
    ::close(fd);
  }
}

// Makes a new temporary file of this save in the folder (open as dirFd) and locks it; -1 with errno
// on failure. `temp` is its name in the folder.
int CreateTemp(int dirFd, const std::string& prefix, std::string& temp) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = prefix + UniqueTempPart() + kSaveTempSuffix;
    // O_EXCL: the file written is a new one of this save's own, never one that stood there.
    const int fd = ::openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    // Another save's clean-up may have locked the new file before this lock and removed it as a
    // left one; then this save takes another name. A file system without locks goes without.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

bool SaveFileReplacing(const std::string& path, std::initializer_list<SaveBlock> blocks, SaveFailure* failure) {
  // Temporary files come and go: whatever was kept of the folder is no longer known.
  g_lookups.Clear();
  std::string file;
  if (const int err = FileBehindLinks(path, file)) return Failed(failure, SaveStep::Create, err, path);
  // A folder, a device, a pipe or a socket under the name (or behind its links) is no document:
  // the rename would put the new file in the node's place, wherever the links lead.
  struct stat old {};
  errno = 0;
  const bool there = ::stat(file.c_str(), &old) == 0;
  // A name longer than a path the system takes is no file a program could open again: refused
  // as the system refuses it, of the name the author gave.
  if (!there && errno == ENAMETOOLONG) return Failed(failure, SaveStep::Create, ENAMETOOLONG, path);
  if (there && !S_ISREG(old.st_mode)) {
    if (failure) *failure = SaveFailure{SaveStep::NotRegular, 0, path};
    return false;
  }
  // The rename needs only the folder's permission: a file the process may not write would be
  // replaced all the same, and a write to a read-only file fails on the system the programs were
  // made for. It is refused before anything is written or removed, and stays as it was.
  if (there && !MayWrite(file, old)) return Failed(failure, SaveStep::ReadOnly, EACCES, path);
  std::string folder, name;  // the folder with its '/'
  SplitPath(file, folder, name);
  if (folder.back() != '/') folder += '/';
  // A folder removed or renamed while the program ran, and a folder the process may not write
  // (which takes no new file), are said of the folder, not of a temporary file the author never
  // named. Root, whom the system lets write anywhere, is answered the same.
  const std::string folderShown = folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
  if (struct stat dir {}; ::stat(folder.c_str(), &dir) != 0 && (errno == ENOENT || errno == ENOTDIR))
    return Failed(failure, SaveStep::FolderGone, ENOENT, folderShown);
  if (!FolderTakesNewNames(folder)) return Failed(failure, SaveStep::ReadOnlyFolder, EACCES, folderShown);
  // The temporary file is made, renamed and removed by its name in the folder, not by a path: its
  // name is longer than the target's, and a target whose path the system takes, near its limit,
  // would otherwise fail over the temporary's.
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return Failed(failure, SaveStep::Create, errno, path);
  const auto done = [dirFd](bool ok) {
    ::close(dirFd);
    return ok;
  };
  const std::string prefix = TempPrefix(dirFd, name);
  RemoveLeftTemporaries(folder, dirFd, prefix);
  std::string temp;
  const int fd = CreateTemp(dirFd, prefix, temp);
  // The author is told of the file he named; the temporary file is the save's own affair.
  if (fd < 0) {
    const int err = errno;
    return done(Failed(failure, SaveStep::Create, err, path));
  }
  // The new file keeps the permission bits of the one it replaces, and its owner and group where
  // the process may give them: root saving another user's file would otherwise leave it root's.
  // A process without privileges may give its own file only a group of its own; where it may not,
  // the new file stays as it was made. (The owner first: a change of owner clears the set-id bits.)
  if (::stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
    ::fchmod(fd, old.st_mode & 07777);
  }
  bool ok = true;
  for (const SaveBlock& b : blocks) {
    if (b.Size > 0 && !WriteAll(fd, b.Data, b.Size)) {
      ok = false;
      break;
    }
  }
  // Without the flush a power cut after the rename can leave the target's name on a file whose
  // bytes never reached the disk: an empty file where the old one was.
  ok = ok && ::fsync(fd) == 0;
  int err = ok ? 0 : errno;
  const bool written = ok;
  if (written && ::renameat(dirFd, temp.c_str(), dirFd, name.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlinkat(dirFd, temp.c_str(), 0);
    ::close(fd);
    return done(Failed(failure, written ? SaveStep::Replace : SaveStep::Write, err, path));
  }
  // Closed only now: the lock keeps other saves' clean-up away from the file until its rename.
  // What close could still report, the flush above has reported already.
  ::close(fd);
  if ((err = SyncFolder(dirFd)) != 0) return done(Failed(failure, SaveStep::Replace, err, path));
  if (failure) *failure = SaveFailure{};
  return done(true);
}

std::string IoErrorText(int err, const std::string& what) {
  std::string text = "I/O error " + std::to_string(err) + " (" + std::strerror(err) + ")";
  return what.empty() ? text : text + ": " + what;
}

std::string ReadOnlyFileText(const std::string& path) { return path + " is read-only"; }

bool FolderTakesNewNames(const std::string& folder) {
  struct stat st {};
  return ::stat(folder.c_str(), &st) != 0 || MayWrite(folder, st);
}

std::string ReadOnlyFolderText(const std::string& folder) { return "the folder " + folder + " is read-only"; }

std::string SaveFailureWhy(const SaveFailure& failure) {
  switch (failure.Step) {
    case SaveStep::NotRegular:
      return NotRegularFileText(failure.Path);
    case SaveStep::ReadOnly:
      return ReadOnlyFileText(failure.Path);
    case SaveStep::ReadOnlyFolder:
      return ReadOnlyFolderText(failure.Path);
    case SaveStep::FolderGone:
      return "the folder " + failure.Path + " is not there";
    default:
      return IoErrorText(failure.Errno);
  }
}

std::string SaveFailedText(const std::string& why, const std::string& path) {
  return "Saving failed: " + why + ". The file " + path + " was left as it was.";
}

}  // namespace platform
