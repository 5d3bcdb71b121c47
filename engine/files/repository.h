// The repository file layer: the loaders read their data files through a handle that finds a
// name on disk first, then among the entries of a loaded archive, and reads both alike.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/types.h"

struct TArchiveEntry {
  std::string Name;  // upper case, compared whole
  uint32_t Size = 0;
  uint32_t Offset = 0;  // first byte of the entry in the archive file
};

// A loaded archive: its file and its directory. Entry bytes are scrambled on disk.
struct TRepositoryArchive {
  FILE* File = nullptr;
  std::vector<TArchiveEntry> Entries;
};

struct TRepositoryFile {
  // The name as assigned, upper-cased and without a leading '\', whole: the file that xAssign
  // found by it is the file xReset opens. Kept for messages also when nothing was found.
  std::string Name;
  uint8_t InArchive = 0;
  uint32_t EntryOffset = 0;
  uint32_t Size = 0;
  TRepositoryArchive* Archive = nullptr;
  uint32_t Position = 0;
  FILE* FileVar = nullptr;
  int32_t RecSize = 0;
  uint8_t Opened = 0;

  // A handle closes its disk file when it goes, also when a fatal stop of a nested load unwinds
  // past it (the fatal sink of tests and fuzz targets throws). It is never copied.
  TRepositoryFile() = default;
  TRepositoryFile(const TRepositoryFile&) = delete;
  TRepositoryFile& operator=(const TRepositoryFile&) = delete;
  ~TRepositoryFile();
};

extern TRepositoryArchive* RepositoryArchive;  // none: nothing in the programs loads one

// The building program's reader is lenient (it sets this at start): xReset, xSeek and
// xBlockRead of a handle that is not opened (a name xAssign did not find, or a handle never
// assigned) do not stop the program. xReset stores the record size and opens nothing, xSeek does
// nothing and xBlockRead reads nothing and gives 0; the handle then has size 0 and is at its end.
// Otherwise (the engine's reader) each of them is a fatal stop.
// An input/output failure on a found file is warned by the lenient reader, which reads on with
// what it got; the engine's reader raises TRepositoryIoError.
extern bool RepositoryLenient;
extern uint8_t LastFileSource;                 // 0 not found, 1 on disk, 2 in the archive

// An input/output failure on a found file: it cannot be opened, a read of it fails, an archive
// entry holds fewer bytes than its directory says, or a file on disk is read or positioned without
// its xReset. The engine's reader raises it and does not catch it: the operation stops where it
// failed, and the caller that started the operation reports the text (the programs in a message
// box). Every handle closes its file as the error passes it.
class TRepositoryIoError : public std::runtime_error {
 public:
  TRepositoryIoError(int code, const std::string& text) : std::runtime_error(text), Code(code) {}
  int Code;  // the system's error number
};

// Reports that a read of f's file on disk failed with the system's error number err (0 when it
// gave none): the engine's reader raises the error with the text "I/O error <number> (<the
// system's text>): " + the path on disk; the lenient reader warns and reads on. For readers of
// their own over a handle's file.
void xDiskReadFailure(const TRepositoryFile& f, int err);

// The table that descrambles archive entries: byte i of an entry is xor-ed with entry i & 63.
extern const uint8_t kArchiveScrambleTable[64];

// On disk only a regular file exists; a folder of the name does not (the archive is asked next).
bool xFileExists(const std::string& name);
// The name under which `folder` (as xFileExists takes it, with its trailing separator) holds the
// file a record names, to be joined to the folder. `name` is Windows-1252, as records keep texts: it
// is looked for as the disk spells it (UTF-8), and where no file is there, by its bytes as they
// stand, the name a copy from a Windows-1252 system keeps (WinTextOfDiskName reads such a name back
// as the same bytes). Bytes that form UTF-8 read as another name on the disk and are never looked
// for. The disk's spelling when neither is there.
std::string xRecordFileName(const std::string& folder, std::string_view name);
// True when the name, on disk, names something other than a regular file (a folder, a device, a
// pipe, a socket, or a link to one): xFileExists finds nothing there, but something is.
bool xNotRegularFile(const std::string& name);
// What to say of a file xFileExists did not find under any of `names`: platform::NotRegularFileText
// of the path on disk of the first that names something other than a regular file, or `missing`
// when none does.
std::string xNotFoundText(std::initializer_list<std::string> names, const std::string& missing);
void xAssign(TRepositoryFile& f, const std::string& name);
void xReset(TRepositoryFile& f, int32_t recSize);
int32_t xBlockRead(TRepositoryFile& f, void* buffer, int32_t count);
void xBlockReadVar(TRepositoryFile& f, void* buffer, int32_t count, int32_t& readCount);
// One text line: up to 255 bytes read byte by byte whatever the handle's record size, cut
// before the first CR or LF (the line rule of text.h; the position moves past an LF, or past a CR
// and the byte after it) and to maxLen.
void xReadLn(TRepositoryFile& f, std::string& s, size_t maxLen = 255);
template <size_t N>
void xReadLn(TRepositoryFile& f, ShortString<N>& s) {
  std::string line;
  xReadLn(f, line, N);
  s = line;
}
void xSeek(TRepositoryFile& f, int32_t pos);
int32_t xFilePos(const TRepositoryFile& f);
int32_t xFileSize(const TRepositoryFile& f);
bool xEof(const TRepositoryFile& f);
void xClose(TRepositoryFile& f);

// Reads an opened handle field by field, as xBlockRead with record size 1 would, but a file on
// disk a block at a time: a reader of many small fields then costs one read of the file per block
// instead of one per field. Bytes, counts and positions come out as from xBlockRead field by field.
// An archive entry, a handle that is not opened and a record size other than 1 are read by
// xBlockRead at every call, so that every warning and stop comes as it does there. (A read error
// of the disk is reported once per block instead of once per field.)
class TRepositoryReader {
 public:
  explicit TRepositoryReader(TRepositoryFile& f);
  // Like xBlockRead(f, dst, n): the number of bytes read, 0 at the end.
  int32_t Read(void* dst, int32_t n) {
    if (n > 0 && n <= end_ - at_) {
      std::memcpy(dst, block_ + at_, static_cast<size_t>(n));
      at_ += n;
      return n;
    }
    return ReadOn(dst, n);
  }
  // Like xFilePos and xSeek, counting the bytes read ahead as not yet read.
  int32_t Position() const;
  // True when a read found the end of a file on disk and nothing read ahead is left: every later
  // read gives 0 (never true for a handle read by xBlockRead at every call).
  bool AtEnd() const { return atEnd_ && at_ == end_; }
  void Seek(int32_t pos);

 private:
  int32_t ReadOn(void* dst, int32_t n);

  static constexpr int32_t kBlock = 16384;
  TRepositoryFile& f_;
  bool blocks_;
  bool atEnd_ = false;  // a read found the end of the file: every later read gives 0, as there
  int32_t at_ = 0, end_ = 0;  // the bytes of block_ not yet handed out
  uint8_t block_[kBlock];
};

// Opens an archive file with its directory and makes it the loaded archive (closing any earlier
// one). Returns false when the file cannot be opened. Used by tools and tests; the programs never
// load one.
bool xOpenArchive(const std::string& fileName, std::vector<TArchiveEntry> entries);
void xCloseArchive();
// Scrambles (or descrambles: the operation is its own inverse) bytes of an entry starting at the
// given position within the entry.
void xScramble(uint8_t* bytes, size_t count, uint32_t entryPosition);
