#include "engine/files/repository.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/base/diagnostics.h"
#include "engine/base/text.h"
#include "platform/platform.h"

TRepositoryArchive* RepositoryArchive = nullptr;
uint8_t LastFileSource = 0;
bool RepositoryLenient = false;

const uint8_t kArchiveScrambleTable[64] = {
    0x5A, 0xC3, 0x17, 0x8E, 0x29, 0xF4, 0x61, 0xB0, 0x3D, 0x92, 0x4B, 0xE7, 0x05, 0x7C, 0xD8, 0x36,
    0xA1, 0x1F, 0x6E, 0xC9, 0x58, 0x83, 0xFA, 0x24, 0x9D, 0x40, 0xB7, 0x0E, 0x75, 0xEC, 0x31, 0xD6,
    0x4F, 0xA8, 0x13, 0x6A, 0xC5, 0x9C, 0x27, 0xF1, 0x86, 0x3B, 0xDE, 0x50, 0x0B, 0xB4, 0x79, 0xE2,
    0x1C, 0x97, 0x62, 0xAD, 0x38, 0xCF, 0x84, 0x11, 0xFB, 0x46, 0x2E, 0xD3, 0x6C, 0xA5, 0x09, 0x70};

namespace {

std::string DropLeadingBackslash(const std::string& name) {
  return !name.empty() && name[0] == '\\' ? name.substr(1) : name;
}

// The name an archive entry is looked for by (without its leading '\'): upper case, and no longer
// than the archive's directory keeps its names.
std::string ArchiveKey(const std::string& name) { return UpperShort(name); }

// Only a regular file exists: a folder of that name opens too, but reads nothing, so a
// reader waiting for its end would never get there.
bool DiskFileExists(const std::string& name, std::string& diskPath) {
  diskPath = platform::DiskPath(name);
  return platform::IsRegularFile(diskPath) && platform::ProbeForReading(diskPath).Opens;
}

[[noreturn]] void FileError(const char* routine, const TRepositoryFile& f) {
  SYS_BREAKPROGRAM(std::string("QZRepository: ") + routine + ": There was an error with this file: " +
                   platform::DiskText(f.Name));
}

// An input/output failure: the engine's reader raises it, the lenient one warns (when given a
// warning) and goes on.
void IoFailure(int code, const std::string& what, const std::string& warning) {
  if (!RepositoryLenient)
    throw TRepositoryIoError(code, platform::IoErrorText(code, what));
  if (!warning.empty()) SYS_Warning(warning);
}

// A file on disk read or positioned without its xReset: nothing is open to read from.
bool DiskFileNotOpen(const TRepositoryFile& f) {
  if (f.FileVar) return false;
  IoFailure(EBADF, platform::DiskPath(f.Name) + " is not open for reading", "");
  return true;
}

}  // namespace

void xDiskReadFailure(const TRepositoryFile& f, int err) {
  IoFailure(err ? err : EIO, platform::DiskPath(f.Name), "QZRepository: xBlockRead: read error in " + f.Name);
}

void xScramble(uint8_t* bytes, size_t count, uint32_t entryPosition) {
  for (size_t i = 0; i < count; ++i) bytes[i] ^= kArchiveScrambleTable[(entryPosition + i) & 63];
}

bool xFileExists(const std::string& name) {
  // Most names have no leading '\': those are used as they are, without a copy.
  std::string dropped;
  const std::string& n = !name.empty() && name[0] == '\\' ? (dropped = name.substr(1)) : name;
  LastFileSource = 0;
  std::string diskPath;
  if (!n.empty() && DiskFileExists(n, diskPath)) {
    LastFileSource = 1;
    return true;
  }
  if (RepositoryArchive) {
    const std::string upper = ArchiveKey(n);
    for (const TArchiveEntry& e : RepositoryArchive->Entries) {
      if (e.Name == upper) {
        LastFileSource = 2;
        return true;
      }
    }
  }
  return false;
}

std::string xRecordFileName(const std::string& folder, std::string_view name) {
  std::string disk = DiskNameOfWinText(name);  // a name in ASCII is spelt alike both ways
  if (disk == name || platform::IsUtf8Name(name) || xFileExists(folder + disk)) return disk;
  // A copy from a Windows-1252 system keeps the record's bytes as the file's name.
  std::string bytes(name);
  return xFileExists(folder + bytes) ? bytes : disk;
}

bool xNotRegularFile(const std::string& name) {
  return !name.empty() && platform::IsOtherThanRegularFile(platform::DiskPath(DropLeadingBackslash(name)));
}

std::string xNotFoundText(std::initializer_list<std::string> names, const std::string& missing) {
  for (const std::string& name : names)
    if (xNotRegularFile(name)) return platform::NotRegularFileText(platform::DiskPath(DropLeadingBackslash(name)));
  return missing;
}

void xAssign(TRepositoryFile& f, const std::string& name) {
  if (f.FileVar) xClose(f);
  // Nothing of an earlier binding stays: a name that is not found leaves an empty handle at its end.
  // A handle that kept the old position and size would never reach its end, and the lenient
  // reader's loop that reads until the end would spin forever on it.
  f.Opened = 0;
  f.InArchive = 0;
  f.EntryOffset = 0;
  f.Size = 0;
  f.Archive = nullptr;
  f.Position = 0;
  if (name.empty()) {
    f.Name.clear();
    return;
  }
  // The whole name: xFileExists looks for the file by all of it, as every loader's check before
  // the assign does, and xReset opens what it found. Cut to a short string, a long path (a deep
  // base folder, a long frame name) named another file or none, and the open stopped the program.
  f.Name = UpperWhole(DropLeadingBackslash(name));
  if (!xFileExists(f.Name)) return;
  if (LastFileSource == 1) {
    const platform::ReadProbe probe = platform::ProbeForReading(platform::DiskPath(f.Name));
    if (probe.Opens && probe.Size > 0) f.Size = static_cast<uint32_t>(probe.Size);
    f.Opened = 1;
    return;
  }
  f.InArchive = 1;
  f.Archive = RepositoryArchive;
  const std::string key = ArchiveKey(f.Name);
  for (const TArchiveEntry& e : RepositoryArchive->Entries) {
    if (e.Name != key) continue;
    f.EntryOffset = e.Offset;
    f.Size = e.Size;
    f.Opened = 1;
  }
}

void xReset(TRepositoryFile& f, int32_t recSize) {
  if (f.Opened != 1) {
    if (!RepositoryLenient) FileError("xReset", f);
    f.RecSize = recSize;
    return;
  }
  f.RecSize = recSize;
  if (f.InArchive) return;
  if (f.FileVar) std::fclose(f.FileVar);
  const std::string path = platform::DiskPath(f.Name);
  errno = 0;
  // Only a regular file opens: a named pipe's open would wait for a writer that may never come.
  f.FileVar = platform::OpenRegularForReading(path);
  if (!f.FileVar) {
    IoFailure(errno ? errno : EIO, path, "QZRepository: xReset: cannot open " + f.Name);
    return;
  }
  // The file is read from its first byte; the position field stays as it was.
}

int32_t xBlockRead(TRepositoryFile& f, void* buffer, int32_t count) {
  if (f.Opened != 1) {
    if (!RepositoryLenient) FileError("xBlockRead", f);
    return 0;
  }
  if (!f.InArchive && DiskFileNotOpen(f)) return 0;
  const int64_t wanted = static_cast<int64_t>(f.RecSize) * count;
  if (wanted <= 0) return 0;  // a negative or empty request reads nothing
  int64_t n = std::min<int64_t>(wanted, INT32_MAX);
  if (!f.InArchive) {
    if (f.Position == f.Size) return 0;
    errno = 0;
    size_t got = std::fread(buffer, 1, static_cast<size_t>(n), f.FileVar);
    f.Position += static_cast<uint32_t>(got);
    if (got < static_cast<size_t>(n) && std::ferror(f.FileVar)) {
      const int err = errno;
      std::clearerr(f.FileVar);
      xDiskReadFailure(f, err);
    }
    return static_cast<int32_t>(got);
  }
  if (f.Position >= f.Size || !f.Archive || !f.Archive->File) return 0;
  n = std::min<int64_t>(n, static_cast<int64_t>(f.Size) - f.Position);
  if (n == 0) return 0;
  if (std::fseek(f.Archive->File, static_cast<long>(f.EntryOffset) + f.Position, SEEK_SET) != 0) return 0;
  size_t got = std::fread(buffer, 1, static_cast<size_t>(n), f.Archive->File);
  if (got < static_cast<size_t>(n)) {
    // The archive holds fewer bytes than its directory says.
    IoFailure(EIO, "archive entry is short: " + f.Name, "QZRepository: xBlockRead: archive entry is short: " + f.Name);
  }
  xScramble(static_cast<uint8_t*>(buffer), got, f.Position);
  f.Position += static_cast<uint32_t>(got);
  return static_cast<int32_t>(got);
}

void xBlockReadVar(TRepositoryFile& f, void* buffer, int32_t count, int32_t& readCount) {
  readCount = xBlockRead(f, buffer, count);
}

namespace {

// xReadLn on a file on disk: the bytes up to the first line break among the next 255, then, after
// a CR, the byte after it skipped, a byte at a time. Bytes and position come out as from the
// general read of all 255 bytes and a seek back, but without the seek, after which the stream
// drops its buffer and reads it again from the disk: a seek for every line made a file of many
// lines cost a system call or more per line.
void ReadDiskLine(TRepositoryFile& f, std::string& s, size_t maxLen) {
  if (DiskFileNotOpen(f) || f.Position == f.Size) return;
  errno = 0;
  int32_t got = 0;
  bool cr = false;
  while (got < 255) {
    const int c = getc_unlocked(f.FileVar);  // the handle is this reader's alone
    if (c == EOF) break;
    ++got;
    if (IsLineBreak(static_cast<char>(c))) {
      cr = c == '\r';
      break;
    }
    if (s.size() < maxLen) s += static_cast<char>(c);
  }
  if (std::ferror(f.FileVar)) {
    const int err = errno;
    std::clearerr(f.FileVar);
    f.Position += static_cast<uint32_t>(got);
    xDiskReadFailure(f, err);
    return;
  }
  if (!cr) {
    f.Position += static_cast<uint32_t>(got);
    return;
  }
  // Past the CR and the character that follows it (lines end in CR LF), also when that lies past
  // the end of the file.
  if (std::getc(f.FileVar) == EOF) std::clearerr(f.FileVar);
  f.Position += static_cast<uint32_t>(got) + 1;
}

}  // namespace

void xReadLn(TRepositoryFile& f, std::string& s, size_t maxLen) {
  s.clear();
  if (f.Opened == 1 && !f.InArchive) {
    ReadDiskLine(f, s, maxLen);
    return;
  }
  char buf[255];
  // A line is read byte by byte whatever the handle's record size, so the read never passes
  // the buffer.
  const int32_t recSize = f.RecSize;
  f.RecSize = 1;
  const int32_t got = xBlockRead(f, buf, sizeof buf);
  f.RecSize = recSize;
  if (got <= 0) return;
  std::string t(buf, static_cast<size_t>(got));
  if (const char* const end = FindLineBreak(t.data(), t.size())) {
    const bool cr = *end == '\r';
    t.resize(static_cast<size_t>(end - t.data()));
    // Back to the byte after an LF, or after the CR and the character that follows it (lines
    // end in CR LF).
    xSeek(f, xFilePos(f) - (got - static_cast<int32_t>(t.size())) + (cr ? 2 : 1));
  }
  s = t.substr(0, std::min(maxLen, t.size()));
}

void xSeek(TRepositoryFile& f, int32_t pos) {
  if (f.Opened != 1) {
    if (!RepositoryLenient) FileError("xSeek", f);
    return;
  }
  if (f.InArchive) {
    f.Position = std::min(static_cast<uint32_t>(pos), f.Size);
    return;
  }
  if (DiskFileNotOpen(f) || pos < 0) return;
  if (std::fseek(f.FileVar, pos, SEEK_SET) == 0) {
    long p = std::ftell(f.FileVar);
    f.Position = p >= 0 ? static_cast<uint32_t>(p) : f.Position;
  }
}

int32_t xFilePos(const TRepositoryFile& f) { return f.Opened == 1 ? static_cast<int32_t>(f.Position) : 0; }

int32_t xFileSize(const TRepositoryFile& f) { return f.Opened == 1 ? static_cast<int32_t>(f.Size) : 0; }

bool xEof(const TRepositoryFile& f) { return f.Position >= f.Size; }

TRepositoryFile::~TRepositoryFile() { xClose(*this); }

void xClose(TRepositoryFile& f) {
  if (f.FileVar) {
    std::fclose(f.FileVar);
    f.FileVar = nullptr;
  }
}

TRepositoryReader::TRepositoryReader(TRepositoryFile& f)
    : f_(f), blocks_(f.Opened == 1 && !f.InArchive && f.RecSize == 1) {}

int32_t TRepositoryReader::ReadOn(void* dst, int32_t n) {
  if (!blocks_) return xBlockRead(f_, dst, n);
  if (n <= 0 || atEnd_) return 0;
  auto* out = static_cast<uint8_t*>(dst);
  int32_t got = 0;
  while (got < n) {
    if (at_ == end_) {
      at_ = end_ = 0;
      // A request of a block or more goes to the file directly.
      if (n - got >= kBlock) return got + xBlockRead(f_, out + got, n - got);
      end_ = xBlockRead(f_, block_, kBlock);
      if (end_ <= 0) {
        end_ = 0;
        // At the end of the file (not after a read error, which the next read tries again).
        atEnd_ = xFilePos(f_) >= xFileSize(f_);
        break;
      }
    }
    const int32_t take = std::min(n - got, end_ - at_);
    std::memcpy(out + got, block_ + at_, static_cast<size_t>(take));
    at_ += take;
    got += take;
  }
  return got;
}

int32_t TRepositoryReader::Position() const { return xFilePos(f_) - (end_ - at_); }

void TRepositoryReader::Seek(int32_t pos) {
  // A seek within the block read ahead moves in it; any other seek goes to the file.
  const int32_t blockStart = xFilePos(f_) - end_;
  if (blocks_ && end_ > 0 && pos >= blockStart && pos <= xFilePos(f_)) {
    at_ = pos - blockStart;
    return;
  }
  at_ = end_ = 0;
  atEnd_ = false;
  xSeek(f_, pos);
}

bool xOpenArchive(const std::string& fileName, std::vector<TArchiveEntry> entries) {
  xCloseArchive();
  // An archive that is no regular file (a named pipe) is not opened: its open would wait.
  FILE* file = platform::OpenRegularForReading(platform::DiskPath(fileName));
  if (!file) return false;
  for (TArchiveEntry& e : entries) e.Name = ArchiveKey(e.Name);
  RepositoryArchive = new TRepositoryArchive{file, std::move(entries)};
  return true;
}

void xCloseArchive() {
  if (!RepositoryArchive) return;
  if (RepositoryArchive->File) std::fclose(RepositoryArchive->File);
  delete RepositoryArchive;
  RepositoryArchive = nullptr;
}
