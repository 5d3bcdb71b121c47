// The operating-system layer: every call the engine makes to the machine goes through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <system_error>
#include <string_view>
#include <vector>

namespace platform {

// The longest path the system takes (PATH_MAX less its terminating zero).
constexpr size_t kLongestDiskPath = 4095;

// Milliseconds since an arbitrary start, wrapping at 2^32 like a tick counter.
uint32_t Ticks();
// Test seam: when set, Ticks() returns this function's value instead of the clock.
void SetTickSource(uint32_t (*source)());
// Milliseconds from tick `at` to tick `now` across a wrap of the counter: the signed difference,
// so a tick shortly before a wrap still lies shortly before one shortly after it.
inline int32_t TicksSince(uint32_t at, uint32_t now) { return static_cast<int32_t>(now - at); }

// Text for an attached debugger (stderr here). The text is written as one line.
void DebuggerOut(const std::string& text);
// Test seam: captures debugger output instead of writing it to stderr (nullptr restores stderr).
void SetDebuggerSink(void (*sink)(const std::string& text));

// A short tone; silent when no GUI application runs.
void Beep(uint32_t frequency, uint32_t milliseconds);

// ---- The program's texts and the disk's names
// The program's own texts are Windows-1252: its messages, a record's texts, a script's and a
// language file's. Names from the disk are spelt as the disk spells them, in UTF-8, as the file
// dialogs read them; a byte that forms no UTF-8 character shows as U+FFFD, never as a letter that
// would spell another name. Each kind is read by its own rule, by these routines and those of
// platform/wintext.h: nothing is guessed from the bytes.

// The character (UTF-16) of a Windows-1252 byte; the five bytes the code page leaves free stand
// for the control characters of the same number, so every byte has one.
char16_t WinCharOf(uint8_t b);
// The Windows-1252 byte of a character; -1 for a character the code page lacks.
int WinByteOf(char32_t c);
// A text as a record keeps it (Windows-1252) spelt as the disk spells names: the name to join to a
// folder on disk. Joined as it is, "zug-\xE4.mas" would name another file than the "zug-ä.mas" the
// author saved.
std::string DiskNameOfWinText(std::string_view text);
// True when the bytes form UTF-8 whole: the disk's spelling of a name the file dialogs read as it is.
// It is so exactly when the name's text (FromDiskName) gives the bytes back: an overlong form or a
// surrogate's form reads as U+FFFD and is none; a leading byte-order mark is the name's first
// character, as in the dialogs' lists.
bool IsUtf8Name(std::string_view bytes);
// A name from the disk as a record keeps texts (Windows-1252): a UTF-8 name by its characters,
// nullopt when the code page lacks one of them; a name that is no UTF-8 (a copy from a
// Windows-1252 system keeps such a name) by its bytes as they stand.
std::optional<std::string> WinTextOfDiskName(std::string_view name);

// A text for the author to read in a box: parts of the program's own texts and parts spelt as the
// disk spells names, each read by its own rule. A std::string or a literal is a text of the
// program's own; DiskText marks a name from the disk, or a text that the file routines made of
// words in ASCII around such names (the texts below, IoErrorText and the like, whose system error
// text is in the disk's spelling too).
class ShownText {
 public:
  struct Part {
    std::string Bytes;
    bool FromDisk = false;
  };
  ShownText() = default;
  ShownText(std::string programText);  // NOLINT(google-explicit-constructor): the program's own text
  ShownText(const char* programText) : ShownText(std::string(programText)) {}  // NOLINT: as above
  ShownText& operator+=(const ShownText& more);
  friend ShownText operator+(ShownText text, const ShownText& more) { return text += more; }
  friend ShownText DiskText(std::string bytes);
  const std::vector<Part>& Parts() const { return parts_; }
  bool Empty() const;
  // The parts' bytes one after another, as a log keeps the text.
  std::string Bytes() const;
  // The first `room` bytes of the text (as Bytes counts them), each part keeping its rule.
  ShownText Cut(size_t room) const;
  // The text as the author reads it, in UTF-8, up to a zero byte (the C string it was).
  std::string Utf8() const;

 private:
  std::vector<Part> parts_;
};
ShownText DiskText(std::string bytes);

// The boxes show their texts by the rules of ShownText; their test seams and the lines on stderr
// without a GUI application get the texts as the author reads them, in UTF-8.
// A modal message box with an OK button. Without a GUI application the text goes to stderr.
void MessageBox(const ShownText& caption, const ShownText& text);
// Test seam: replaces the box (nullptr restores it).
void SetMessageBoxSink(void (*sink)(const std::string& caption, const std::string& text));
// A modal question with the buttons Yes and No; true for Yes. Without a GUI application the
// question goes to stderr and the answer is No.
bool AskYesNo(const ShownText& caption, const ShownText& text);
// Test seam: answers the question instead of the box (nullptr restores it).
void SetQuestionSink(bool (*sink)(const std::string& caption, const std::string& text));

// A modal message box with OK and a second button, `stop`, for boxes that may come one after
// another (a script's messages): true when the author picked `stop` or closed the box (Escape too).
// Without a GUI application the text goes to stderr and the answer is false.
bool MessageBoxOrStop(const ShownText& caption, const ShownText& text, const ShownText& stop);
// Test seam: replaces the box and answers for the author (nullptr restores it).
void SetStopBoxSink(bool (*sink)(const std::string& caption, const std::string& text));

// Moves the mouse pointer to a screen position.
void SetCursorPos(int x, int y);

// Display modes. Nothing here changes the screen: no modes are listed and no change succeeds.
bool EnumDisplayMode(int index, int& width, int& height, int& bits);
enum class DisplayChange { Successful, Restart, BadFlags, Failed, BadMode, NotUpdated, Other };
DisplayChange ChangeDisplayMode(int width, int height, int bits, bool testOnly);
// Brings the desktop's task bar back; nothing to do here.
void ShowTaskbar();

// The folder that holds the running program, with a trailing '/'.
std::string ProgramFolder();

// Starts a program and waits for its end; returns its exit code, or -1 when it could not start.
int RunProcessAndWait(const std::string& program, const std::vector<std::string>& args);

// Dynamic libraries by name.
void* LoadLibrary(const std::string& name);
void* GetProcAddress(void* library, const std::string& name);
void FreeLibrary(void* library);

// The system's own names use '\' and any letter case. Turns such a name into a path on disk:
// '\' becomes '/', each component is matched exactly first, then without regard to case.
// Components that match nothing are kept as written, so a path for a new file can be made too.
std::string DiskPath(const std::string& name);
// True when the path names a regular file (a folder, a device or a pipe is none).
bool IsRegularFile(const std::string& path);
// What opening the file for reading finds: whether it opens (as OpenRegularFd opens it, so only a
// regular file does), and its size as seeking to its end tells (-1 when the seek fails). Kept
// inside a LookupScope like IsRegularFile's answer.
struct ReadProbe {
  bool Opens = false;
  long Size = -1;
};
ReadProbe ProbeForReading(const std::string& path);
// Opens a file for reading as fopen(path, "rb") does, but only a regular file: opening a named
// pipe waits for a writer that may never come, and a device may never end. Anything else (a
// folder, a pipe, a device, a socket) is refused at once, by its kind, without being opened (a
// device's open runs its driver). nullptr on failure, with errno the system's error, or 0 when the
// path names something other than a regular file.
std::FILE* OpenRegularForReading(const std::string& path);
// The same open, giving the descriptor (-1 on failure, errno as above) to a reader without a stream.
int OpenRegularFd(const std::string& path);
// True when the path names something there that is no regular file: a folder, a device, a pipe,
// a socket, or a link to one. False for a regular file and where nothing is (a link to nothing
// too). A file looked for and not found as a regular file is then reported with NotRegularFileText,
// not as missing. Kept inside a LookupScope like IsRegularFile's answer.
bool IsOtherThanRegularFile(const std::string& path);
// Removes the regular file at path (the link itself, for a link to one); something other than a
// regular file there stays, and so does a file the process may not write by its permission bits,
// or any file of a folder it may not write by them (also as root, as a save judges them). False
// when nothing was removed.
bool RemoveRegularFile(const std::string& path);
// Removes a folder with everything in it, as std::filesystem::remove_all does: a tool's own
// staging or output folder. False (with ec) when something could not be removed.
bool RemoveFolderTree(const std::string& path, std::error_code& ec);
// Gives the file `from` the second name `to` (a hard link), never over a name that is there
// (std::errc::file_exists then). A file system without hard links refuses with its own error.
std::error_code LinkNew(const std::string& from, const std::string& to);
// How a file is opened for writing: emptied first (as fopen's "wb"), written at its end ("ab"),
// or made new, never over a name that is there, whatever it names (a link to nothing too).
enum class WriteMode { Truncate, Append, New };
// Opens a file for writing as fopen(path, "wb") or "ab" does, but only a regular file, or a new
// one where nothing is: the open of a named pipe waits for a reader that may never come, and a
// device or a socket is no file to keep. Anything else (a folder, a pipe, a device, a socket, a
// link to one) is refused at once, by its kind, without being opened. A file there that the
// process may not write by its permission bits is refused (EACCES) as the system refuses it, also
// when the process runs as root; so is a new file in a folder it may not write by them. -1 on
// failure, with errno the system's error, or 0 when the path names something other than a regular
// file.
int OpenRegularFdForWriting(const std::string& path, WriteMode mode);
// The same open as a stream (binary).
std::FILE* OpenRegularForWriting(const std::string& path, WriteMode mode);
// What the programs say of a path that is not a regular file: "<path> is not a regular file".
std::string NotRegularFileText(const std::string& path);
// What the programs say when OpenRegularForReading failed with `err` (its errno): IoErrorText, or
// NotRegularFileText for 0.
std::string OpenFailedText(int err, const std::string& path);
// The entries of a folder (names only), sorted by name without regard to case.
std::vector<std::string> ListFolder(const std::string& folder, bool wantFolders);
// Answers about the disk that one operation asks again and again, kept while a LookupScope lives on
// the calling thread. A frame list names up to a few hundred textures, and each is looked for in
// up to three folders: without the scope each look costs a listing of the folder and several
// system calls, with it the folder is listed once. Inside the scope DiskPath and IsRegularFile give
// exactly what they give without it, as long as the folders they look at stay as they are; the
// program's own writes say so through NoteFileWritten, which drops what a write can change. Only
// another process could change a folder in between, and that is no different from its change
// coming a moment later, after the operation. Scopes nest; the answers are dropped when the
// outermost one ends. A name holding a NUL byte is answered as the system sees it, up to that byte.
class LookupScope {
 public:
  LookupScope();
  ~LookupScope();
  LookupScope(const LookupScope&) = delete;
  LookupScope& operator=(const LookupScope&) = delete;
};
// Every write of the program to a file or folder calls this (after the write) with the path it
// wrote. Inside a LookupScope the kept answers are dropped, unless the path was already known as
// an existing regular file, whose append or rewrite changes no name and no kind of entry.
void NoteFileWritten(const std::string& path);
// Every removal or renaming of a file or folder by the program calls this: inside a LookupScope
// all kept answers are dropped.
void NoteFolderChanged();
// A removal of a single file may call this instead (after the removal) with the path it removed:
// like a new file, it changes the answers about single paths and the listing of its own folder,
// but no other folder's entries.
void NoteFileRemoved(const std::string& path);
// What a reader made of a file's bytes may be kept inside a LookupScope too, under this stamp: 0
// outside any scope, else a number that changes whenever the program writes, removes or renames
// anything (the calls above), starts another program or changes its current folder, and at the
// end of the outermost scope. Read again under the same stamp, the file holds the bytes it held.
uint64_t ContentsStamp();

// Current directory, by the system's own name rules. CurrentDir gives its whole absolute name,
// also one longer than a path the system takes in one piece; empty (errno set) when it cannot be
// told.
bool SetCurrentDir(const std::string& name);
std::string CurrentDir();

// Saving a file whole. Every save of the system goes through SaveFileReplacing: the bytes are
// written to a new temporary file of this save's own beside the target (a hidden name that ends in
// kSaveTempSuffix), flushed to the disk, renamed over the target, and the folder is flushed too, so
// that neither a failure, a kill nor a power cut at any moment leaves anything but the old file or
// the new one under the target's name, also while other programs save the same file. Temporary
// files of this target that an earlier, killed save left behind are removed first.
// A target that is a symbolic link keeps it: the file the link names is replaced. The new file
// keeps the permission bits of the one it replaces. A hard link of the old file keeps the old bytes.
// A target that is there, after its links, as anything but a regular file (a folder, a device, a
// pipe, a socket) is refused before anything is written, and stays as it is. So is a file the
// process may not write by its permission bits, and any save into a folder it may not write by
// them, also when the process runs as root: the rename needs only the folder's permission, and
// would replace a file its owner protected. A file replaced keeps its owner and group where the
// process may give them (as root).
constexpr const char* kSaveTempSuffix = ".tmp";
enum class SaveStep { None, NotRegular, Create, Write, Replace, ReadOnly, ReadOnlyFolder, FolderGone };
struct SaveFailure {
  // What failed: the target is no regular file (Errno 0), the target is read-only or its folder is
  // (Errno EACCES, Path the file as given or the folder), its folder is not there (Errno ENOENT,
  // Path the folder), or making the temporary file, writing it, or replacing the target.
  SaveStep Step = SaveStep::None;
  int Errno = 0;                   // the operating system's error number
  std::string Path;                // the file as given, or its folder: never the temporary file
};
// One block of the bytes to save; the blocks are written one after another.
struct SaveBlock {
  const void* Data;
  size_t Size;
};
// True when the file was replaced and is on the disk. On failure the target is as it was (save for
// a failure of the folder's flush after the rename, where the new file stands but may not have
// reached the disk), no temporary file is left and *failure says what failed.
bool SaveFileReplacing(const std::string& path, std::initializer_list<SaveBlock> blocks, SaveFailure* failure = nullptr);
// What the programs say of a file the process may not write: "<path> is read-only".
std::string ReadOnlyFileText(const std::string& path);
// Whether the process may make a new name (a file, a folder) in `folder` by its permission bits, as
// a save asks it, also when the process runs as root (then the owner's write bit counts). True
// when the folder cannot be looked at: what then makes the name says why it failed.
bool FolderTakesNewNames(const std::string& folder);
// What the programs say of a folder the process may not write: "the folder <folder> is read-only".
std::string ReadOnlyFolderText(const std::string& folder);
// Why a save failed, in the programs' words: NotRegularFileText of the path for a target that is no
// regular file, ReadOnlyFileText for a read-only one, "the folder <folder> is read-only" for a
// folder the process may not write, else IoErrorText of the error.
std::string SaveFailureWhy(const SaveFailure& failure);
// What the programs say of a save that failed for `why`: "Saving failed: " + why + ". The file " +
// path + " was left as it was."
std::string SaveFailedText(const std::string& why, const std::string& path);
// How the programs name an input/output failure: "I/O error <number> (<the system's text>)", and
// ": " + what after it when `what` (a path, what failed) is given.
std::string IoErrorText(int err, const std::string& what = std::string());

}  // namespace platform
