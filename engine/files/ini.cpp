#include "engine/files/ini.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string.h>
#include <string_view>
#include <vector>

#include "engine/base/diagnostics.h"
#include "engine/base/text.h"
#include "engine/files/repository.h"
#include "platform/platform.h"

int32_t IniMaxLines = 0;

namespace {

// memmem rather than a search of the string's own: a fuzzing build traces each comparison of an
// inlined search with a call, while the C library's search is seen whole (the fuzzer still learns
// the part looked for).
bool Contains(std::string_view s, const char* part) {
  return memmem(s.data(), s.size(), part, std::strlen(part)) != nullptr;
}

// The letters A to Z, one bit each, from a table; other bytes have none.
constexpr uint32_t LetterBit(unsigned char c) { return c >= 'A' && c <= 'Z' ? 1u << (c - 'A') : 0u; }
constexpr auto kLetterBits = [] {
  std::array<uint32_t, 256> bits{};
  for (int c = 0; c < 256; ++c) bits[static_cast<size_t>(c)] = LetterBit(static_cast<unsigned char>(c));
  return bits;
}();
// A byte upper-cased as UpperShort does it (a to z only), from a table.
constexpr auto kUpper = [] {
  std::array<char, 256> upper{};
  for (int c = 0; c < 256; ++c)
    upper[static_cast<size_t>(c)] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return upper;
}();
consteval uint32_t Letters(std::string_view s) {
  uint32_t bits = 0;
  for (char c : s) bits |= LetterBit(static_cast<unsigned char>(c));
  return bits;
}

// The layout words a line is dropped for. A word is looked for only when the line holds all its
// letters: most lines hold none of the words, and are passed on the letters alone.
bool DroppedAtLoad(std::string_view line) {
  if (line.empty()) return true;
  uint32_t held = 0;
  for (char c : line) held |= kLetterBits[static_cast<unsigned char>(c)];
  const auto has = [&](const char* word, uint32_t letters) { return (held & letters) == letters && Contains(line, word); };
  if (has("CLASS", Letters("CLASS")) && !has("IMAGE", Letters("IMAGE")) && !has("CENTER", Letters("CENTER")))
    return true;
  return has("PARENT", Letters("PARENT")) || has("ANCHOR", Letters("ANCHOR")) || has("ABSOLUTE", Letters("ABSOLUTE")) ||
         has("CAPTION", Letters("CAPTION")) || has("STRETCH", Letters("STRETCH"));
}

// The lines of a file on disk, read from its first byte in large blocks and handed out as
// xReadLn reads them one by one there: up to 255 bytes, cut before the first CR or LF, and after a
// CR the byte after it skipped (the position counts it also where the file ends first). A load of a file of
// many lines so costs a few reads instead of a call per byte. The handle's position moves as
// xReadLn moves it; its stream is ahead of it, so the handle is only closed after.
class DiskLines {
 public:
  DiskLines(TRepositoryFile& f, std::string& buffer) : f_(f), buffer_(buffer) {}
  // The next line, uncut, valid until the next call; an empty line and no move of the position
  // where nothing more can be read.
  std::string_view Next() {
    Fill();
    const size_t window = std::min<size_t>(end_ - at_, 255);
    const char* const start = buffer_.data() + at_;
    const char* const end = FindLineBreak(start, window);
    if (end == nullptr) {
      at_ += window;
      f_.Position += static_cast<uint32_t>(window);
      return {start, window};
    }
    const size_t length = static_cast<size_t>(end - start);
    at_ += length + 1;
    f_.Position += static_cast<uint32_t>(length) + 1;
    if (*end == '\r') {
      if (at_ < end_) ++at_;  // Fill holds 256 bytes past the line's start where the file has them
      ++f_.Position;
    }
    return {start, length};
  }

 private:
  static constexpr size_t kBlock = 64 * 1024;
  // At least 256 bytes from at_ on in the buffer, unless the file ends (or fails) before.
  void Fill() {
    if (end_ - at_ >= 256 || ended_) return;
    std::memmove(buffer_.data(), buffer_.data() + at_, end_ - at_);
    end_ -= at_;
    at_ = 0;
    if (buffer_.size() < kBlock) buffer_.resize(kBlock);
    while (end_ < 256 && !ended_) {
      errno = 0;
      const size_t got = std::fread(buffer_.data() + end_, 1, kBlock - end_, f_.FileVar);
      end_ += got;
      if (got > 0) continue;
      ended_ = true;
      // A read error is the file layer's input/output error; where that reads on, it ends the
      // lines there, as a read that finds no more bytes does.
      if (std::ferror(f_.FileVar)) {
        const int err = errno;
        std::clearerr(f_.FileVar);
        xDiskReadFailure(f_, err);
      }
    }
  }
  TRepositoryFile& f_;
  std::string& buffer_;
  size_t at_ = 0, end_ = 0;
  bool ended_ = false;
};

// The lines of the file loaded last, for the loads of the same file under the same
// platform::ContentsStamp: one operation that reads a file again and again (the news read for every
// kind of report) reads it once. Kept only from a load that read the whole file; it holds every
// line the load put into the record, the dropped line past Count too, so a load from it leaves the
// record as a read would. Its storage is used again from load to load.
struct KeptIni {
  uint64_t Stamp = 0;
  std::string Path;
  int32_t Count = 0;
  std::vector<ShortString<31>> Lines;  // Lines[i] is the record's line i + 1
};
thread_local KeptIni g_kept;
thread_local std::string g_diskBytes;  // DiskLines' buffer, kept from load to load

}  // namespace

void LoadIni(TFastIni& ini, const std::string& fileName) {
  // The file is looked for, measured and opened by the same name: the folders are asked once.
  const platform::LookupScope lookups;
  ini.Count = 0;
  ini.LastSection = 1;
  if (!xFileExists(fileName)) SYS_Warning("Error: " + xNotFoundText({fileName}, "Missing File: " + fileName));
  TRepositoryFile f;
  xAssign(f, fileName);
  xReset(f, 1);  // a missing file stops the program here
  const uint64_t stamp = platform::ContentsStamp();
  const bool onDisk = f.Opened == 1 && !f.InArchive && f.FileVar;
  const std::string path = onDisk ? platform::DiskPath(f.Name) : std::string();
  if (!path.empty() && g_kept.Stamp == stamp && g_kept.Path == path) {
    for (size_t i = 0; i < g_kept.Lines.size(); ++i) ini.Lines[i + 1] = g_kept.Lines[i];
    ini.Count = g_kept.Count;
  } else {
    DiskLines disk(f, g_diskBytes);
    std::string read;  // a line read from an archive
    int32_t top = 0;  // the highest line written
    bool whole = true;
    while (!xEof(f)) {
      const int32_t before = xFilePos(f);
      std::string_view line;
      if (onDisk) {
        line = disk.Next();
      } else {
        xReadLn(f, read, 31);
        line = read;
      }
      if (xFilePos(f) == before) {  // nothing more can be read
        whole = false;
        break;
      }
      // Kept upper-cased and cut to the record's 31 characters.
      ShortString<31>& kept = ini.Lines[++ini.Count];
      kept.len = static_cast<uint8_t>(std::min(line.size(), kept.capacity()));
      for (size_t i = 0; i < kept.len; ++i) kept.data[i] = kUpper[static_cast<unsigned char>(line[i])];
      top = std::max(top, ini.Count);
      if (DroppedAtLoad(std::string_view(kept.data, kept.len))) --ini.Count;
      if (ini.Count >= kIniMaxLines) {
        xClose(f);
        SYS_BREAKPROGRAM("Inifile too long: " + fileName);
      }
    }
    g_kept.Stamp = 0;
    g_kept.Path.clear();
    g_kept.Count = 0;
    g_kept.Lines.clear();
    if (!path.empty() && whole) {
      g_kept.Stamp = stamp;
      g_kept.Path = path;
      g_kept.Count = ini.Count;
      g_kept.Lines.assign(ini.Lines + 1, ini.Lines + 1 + top);
    }
  }
  xClose(f);
  if (ini.Count > IniMaxLines) IniMaxLines = ini.Count;
}

namespace {

// Text upper-cased as UpperShort does it (cut to 255 characters), made on the stack; with
// brackets, between "[" and "]" as a section's header line is.
class UpperText {
 public:
  UpperText(std::string_view text, bool brackets) {
    if (brackets) bytes_[size_++] = '[';
    const size_t n = std::min<size_t>(text.size(), 255);
    for (size_t i = 0; i < n; ++i) bytes_[size_++] = kUpper[static_cast<unsigned char>(text[i])];
    if (brackets) bytes_[size_++] = ']';
  }
  std::string_view view() const { return {bytes_, size_}; }

 private:
  char bytes_[257];
  size_t size_ = 0;
};

}  // namespace

int32_t FindKey(TFastIni& ini, const std::string& section, const std::string& key) {
  // Made without an allocation: a file read once is looked up many times.
  const UpperText header(section, true);
  const UpperText upperKey(key, false);
  const std::string_view s = header.view(), k = upperKey.view();
  // The kept lines are compared where they stand, without a copy each.
  const auto line = [&ini](int32_t i) { return std::string_view(ini.Lines[i].data, ini.Lines[i].size()); };
  int32_t start = 0;
  if (ini.LastSection < ini.Count && ini.LastSection >= 1 && line(ini.LastSection) == s) {
    start = ini.LastSection;
  } else {
    for (int32_t i = 1; i <= ini.Count; ++i) {
      if (line(i) == s) {
        start = i;
        break;
      }
    }
  }
  if (start == 0) return 0;
  ini.LastSection = start;
  for (int32_t i = start + 1; i <= ini.Count; ++i) {
    const std::string_view l = line(i);
    if (l.find('[') != std::string_view::npos) return 0;
    const size_t eq = l.find('=');
    if (eq == std::string_view::npos) continue;
    if (l.substr(0, eq) == k) return i;
  }
  return 0;
}

void IniLineValue(const std::string& line, std::string& value) {
  const size_t eq = line.find('=');
  value = eq == std::string::npos ? std::string() : line.substr(eq + 1, 50);
}

void ReadString(TFastIni& ini, const std::string& section, const std::string& key, const std::string& def,
                std::string& value) {
  const int32_t i = FindKey(ini, section, key);
  if (i == 0) {
    value = def;
    return;
  }
  IniLineValue(ini.Lines[i].str(), value);
}

int32_t ReadInteger(TFastIni& ini, const std::string& section, const std::string& key, int32_t def) {
  const int32_t i = FindKey(ini, section, key);
  if (i == 0) return def;
  std::string value;
  IniLineValue(ini.Lines[i].str(), value);
  return StrToIntVal(value);
}
