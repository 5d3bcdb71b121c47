#include "apps/brumin/textures.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <unistd.h>

#include "engine/base/diagnostics.h"
#include "engine/base/text.h"
#include "engine/base/worldstate.h"
#include "engine/files/bmp.h"
#include "engine/files/repository.h"
#include "engine/render/graphics.h"
#include "engine/render/texturefiles.h"
#include "platform/platform.h"

namespace brumin {

TMeshTexture MeshTextureTable[kMeshTextureSlots + 1];
uint16_t MeshTextureCount = 0;
uint32_t MeshTextureNameCounter = 2;
bool TexturingOn = false;

namespace {

// The slot and frame BindTexture bound last.
uint16_t g_boundSlot = 0;
uint8_t g_boundFrame = 0;
// Names found in no folder, each with the slot its first miss took. A missing texture is looked
// for again (and logged again) at the next load that asks for it, so that a bitmap the author adds
// shows at the next load; within one load (a KeptMeshLog) it is looked for once. A name that misses
// again takes no further slot, so repeated misses of one name cannot fill the table; found at
// last, it is loaded into the slot its first miss took.
struct MissedName {
  std::string Name;
  uint16_t Slot;
  uint64_t Load;  // the load that looked for it last; 0 for a request outside a load
};
std::vector<MissedName> g_missing;
// The number of the load under way while a KeptMeshLog lives (one more for each outermost one).
uint64_t g_load = 0;

MissedName* Missed(const std::string& name) {
  for (MissedName& m : g_missing)
    if (m.Name == name) return &m;
  return nullptr;
}

std::string g_logFile = kMeshLogFile;
brumin_textures_test::SlotFiller g_fillSlot = LoadTextureIntoSlot;

// A short string's worth of a name.
std::string Short(const std::string& s) { return s.size() > 255 ? s.substr(0, 255) : s; }

std::string Base() { return Base_DIR; }

// The file in a data folder of a name as meshes, frame lists and ".ANI" files give it (Windows-1252),
// as the folder holds it.
std::string DataFile(const char* folder, const std::string& name) {
  const std::string dir = Base() + folder;
  return dir + xRecordFileName(dir, name);
}

// The scans below run for every name a frame list or a mesh asks for, over every slot in use. They
// compare bytes in place: without a copy of a name, without memcmp (which a fuzzing build hands to
// the fuzzer's comparison tracing at every call) and without the coverage such a build adds to
// every comparison and every step of the walk, which tells the fuzzer nothing about the reader and
// cost it more than the rest of a list's load. Kept out of line, so that they are not inlined into
// (and instrumented with) their callers.
#if defined(__clang__)
#define SCAN_WITHOUT_COVERAGE __attribute__((no_sanitize("coverage"), noinline))
#else
#define SCAN_WITHOUT_COVERAGE
#endif

// A letter a to z in upper case, as UpperShort turns it; any other byte as it is.
inline char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The eight bytes at p, read as one word (no alignment needed).
inline uint64_t Word(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof(w));
  return w;
}

// The lowest slot in use whose file name is exactly `name`, or 0. Names of one list or one mesh
// mostly share their length and their end (".bmp"): the last eight bytes, compared as one word,
// tell most of them apart before the bytes are compared one by one.
SCAN_WITHOUT_COVERAGE uint16_t SlotWithFileName(const std::string& name) {
  const size_t n = name.size();
  const char* const wanted = name.data();
  const uint64_t wantedTail = n >= 8 ? Word(wanted + n - 8) : 0;
  const TMeshTexture* const end = MeshTextureTable + MeshTextureCount + 1;
  for (const TMeshTexture* e = MeshTextureTable + 1; e < end; ++e) {
    if (e->FileName.len != n) continue;  // a ShortString<255> holds all its length byte counts
    const char* const kept = e->FileName.data;
    if (n >= 8 && Word(kept + n - 8) != wantedTail) continue;
    size_t k = n;
    while (k > 0 && kept[k - 1] == wanted[k - 1]) --k;
    if (k == 0) return static_cast<uint16_t>(e - MeshTextureTable);
  }
  return 0;
}

// The lowest slot in use whose list name, upper-cased, is `list` (upper case already), or 0.
SCAN_WITHOUT_COVERAGE uint16_t SlotWithListName(const std::string& list) {
  const size_t n = list.size();
  const char* const wanted = list.data();
  const TMeshTexture* const end = MeshTextureTable + MeshTextureCount + 1;
  for (const TMeshTexture* e = MeshTextureTable + 1; e < end; ++e) {
    if (e->ListName.len != n) continue;
    const char* const kept = e->ListName.data;
    size_t k = n;
    while (k > 0 && UpperAscii(kept[k - 1]) == wanted[k - 1]) --k;
    if (k == 0) return static_cast<uint16_t>(e - MeshTextureTable);
  }
  return 0;
}

// Whether the name, upper-cased, contains `part` (upper case), as UpperShort(name).find(part)
// tells for a name of at most 255 characters, without the upper-cased copy. (The fuzz targets
// name the extensions in their dictionaries.)
SCAN_WITHOUT_COVERAGE bool ContainsUpper(const std::string& name, const char* part) {
  const size_t m = std::strlen(part);
  const size_t n = name.size();
  for (size_t at = 0; at + m <= n; ++at) {
    size_t k = 0;
    while (k < m && UpperAscii(name[at + k]) == part[k]) ++k;
    if (k == m) return true;
  }
  return false;
}

// A text file read a line at a time (the line rule of text.h: CR LF, LF or CR end a line), each
// line cut to 255 characters; the rest of a longer line is skipped, not kept. The file is opened
// as fopen(name, "rb") opens it, but only a regular file (a pipe's open would wait), and read in
// blocks into a buffer of its own; a line's end is looked for with memchr rather than a byte at a
// time, so that a long list costs a fuzzing build no traced comparison for every byte (nor a
// sanitizer build the stream's allocation).
class TextLines {
 public:
  explicit TextLines(const std::string& name) : fd_(platform::OpenRegularFd(platform::DiskPath(name))) {}
  ~TextLines() {
    if (fd_ >= 0) ::close(fd_);
  }
  TextLines(const TextLines&) = delete;
  TextLines& operator=(const TextLines&) = delete;
  bool opened() const { return fd_ >= 0; }
  // The next line; false at the end of the file (or at a read that fails). A last line without
  // its end counts.
  bool next(std::string& line) {
    line.clear();
    if (pos_ == end_ && !fill()) return false;
    // Gathered on the stack and handed over at once rather than appended a character at a time.
    char kept[255];
    size_t n = 0;
    for (;;) {
      const char* const from = buffer_ + pos_;
      const size_t avail = end_ - pos_;
      const char* const stop = FindLineBreak(from, avail);
      const size_t take = stop ? static_cast<size_t>(stop - from) : avail;
      const size_t room = std::min(take, sizeof(kept) - n);
      std::memcpy(kept + n, from, room);
      n += room;
      pos_ += take;
      if (stop) break;
      if (!fill()) {
        line.assign(kept, n);
        return true;
      }
    }
    const char end = buffer_[pos_++];
    if (end == '\r' && (pos_ < end_ || fill()) && buffer_[pos_] == '\n') ++pos_;
    line.assign(kept, n);
    return true;
  }

 private:
  // The next block of the file; false at its end or when the read fails.
  bool fill() {
    pos_ = end_ = 0;
    if (fd_ < 0 || done_) return false;
    ssize_t got;
    do got = ::read(fd_, buffer_, sizeof(buffer_));
    while (got < 0 && errno == EINTR);
    if (got <= 0) {
      done_ = true;
      return false;
    }
    end_ = static_cast<size_t>(got);
    return true;
  }

  int fd_;
  bool done_ = false;
  size_t pos_ = 0, end_ = 0;
  char buffer_[4096];
};

// The first maxLines lines of a text file. False when the file cannot be opened.
bool ReadTextLines(const std::string& name, size_t maxLines, std::vector<std::string>& lines) {
  lines.clear();
  TextLines file(name);
  if (!file.opened()) return false;
  lines.reserve(std::min<size_t>(maxLines, 16));  // one allocation for the few lines asked for
  std::string line;
  while (lines.size() < maxLines && file.next(line)) lines.push_back(line);
  return true;
}

// What the looks for ".ANI" files under the current platform::ContentsStamp found, by the path
// they were looked for by: a chain of redirections, or a list that names ".ANI" files again and
// again (or one that is not there), asks the folders and reads each file once while the program
// writes nothing. Under the same stamp (and archive) the same look finds the same file, holding
// the bytes it held, so what is kept is what a look and a read would give. A few files at most;
// let go with the table.
struct KeptAniFile {
  std::string Path;
  const TRepositoryArchive* Archive = nullptr;  // the archive open at the look
  uint8_t Source = 0;  // LastFileSource as the look left it
  bool Found = false;  // false: the file is not there or could not be opened
  std::string Target;  // its third line, empty when it has fewer
};
struct KeptAniFiles {
  uint64_t Stamp = 0;
  std::vector<KeptAniFile> Files;
};
constexpr size_t kKeptAniFiles = 32;
KeptAniFiles g_keptAni;

// Looks for an ".ANI" file (xFileExists) and reads its first three lines; gives its third (empty
// when it has fewer). False when the file is not there or cannot be opened.
bool FindAniTarget(const std::string& path, std::string& target) {
  const uint64_t stamp = platform::ContentsStamp();
  if (stamp != 0 && g_keptAni.Stamp == stamp) {
    for (const KeptAniFile& k : g_keptAni.Files) {
      if (k.Path != path || k.Archive != RepositoryArchive) continue;
      LastFileSource = k.Source;
      target = k.Target;
      return k.Found;
    }
  }
  bool found = xFileExists(path);
  const uint8_t source = LastFileSource;
  target.clear();
  if (found) {
    std::vector<std::string> lines;
    found = ReadTextLines(path, 3, lines);
    if (lines.size() >= 3) target = lines[2];
  }
  if (stamp == 0) return found;
  if (g_keptAni.Stamp != stamp) {
    g_keptAni.Files.clear();
    g_keptAni.Stamp = stamp;
  }
  if (g_keptAni.Files.size() < kKeptAniFiles)
    g_keptAni.Files.push_back(KeptAniFile{path, RepositoryArchive, source, found, target});
  return found;
}

// The log file a KeptMeshLog holds open: its descriptor (-1 for none), the path it was opened by
// and the platform::ContentsStamp after its last line, which any other change of the disk by the
// program moves on.
struct KeptLog {
  int Depth = 0;
  int Fd = -1;
  std::string Path;
  uint64_t Stamp = 0;
  bool Refused = false;  // the log's name is something other than a regular file, and was warned about

  void Close() {
    if (Fd >= 0) ::close(Fd);
    Fd = -1;
  }
};
thread_local KeptLog g_keptLog;

// Appends one line, the pieces one after another, to "logfile.txt"; the first line of a new file
// comes after the file's heading. The line is gathered in a buffer kept from line to line: a
// mesh of textures no folder holds writes one line for each, and in a sanitizer build a fresh
// string per piece costs more than the write.
void AppendLogLine(std::initializer_list<std::string_view> pieces) {
  static thread_local std::string text;
  text.clear();
  int fd = -1;
  const std::string* path = nullptr;
  if (g_keptLog.Fd >= 0 && g_keptLog.Stamp != 0 && g_keptLog.Stamp == platform::ContentsStamp() &&
      platform::IsRegularFile(g_keptLog.Path)) {
    // Nothing was written since the last line: the file is the one open, and not new. (It is
    // asked for all the same: known as a file, its next lines change none of the kept answers.)
    fd = g_keptLog.Fd;
    path = &g_keptLog.Path;
  } else {
    g_keptLog.Close();
    std::string found = platform::DiskPath(g_logFile);
    const bool fresh = !platform::IsRegularFile(found);
    // Opened as fopen(path, "ab") opens it, without the stream: the line goes out in one write
    // either way, and a stream is an allocation and a seek for every line, many per mesh of
    // missing textures in a sanitizer build. Only a regular file takes it: a pipe's open would
    // hold the load until something read it.
    errno = 0;
    fd = platform::OpenRegularFdForWriting(found, platform::WriteMode::Append);
    if (fd < 0 && errno == 0 && !g_keptLog.Refused) {
      g_keptLog.Refused = true;
      MeshUnitWarning(platform::NotRegularFileText(found) + ": no mesh log is kept");
    }
    g_keptLog.Path = std::move(found);
    path = &g_keptLog.Path;
    if (fd >= 0 && fresh) text += "Mesh3D-Fehlermeldungen:\r\n";
  }
  platform::NoteFileWritten(*path);
  if (fd < 0) return;  // a line that cannot be written is dropped
  for (const std::string_view piece : pieces) text += piece;
  text += "\r\n";
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) break;  // what is left of a line that cannot be written is dropped
    done += static_cast<size_t>(n);
  }
  if (g_keptLog.Depth > 0) {
    g_keptLog.Fd = fd;
    g_keptLog.Stamp = platform::ContentsStamp();
  } else {
    ::close(fd);
  }
}

// Blue, green, red pixels in file order to R, G, B or, with alpha, R, G, B, A where pure black
// and pure magenta become (0, 0, 0, 0).
std::vector<uint8_t> ConvertPixels(const std::vector<uint8_t>& bgr, bool alpha) {
  const size_t count = bgr.size() / 3;
  std::vector<uint8_t> out(count * (alpha ? 4 : 3));
  for (size_t i = 0; i < count; ++i) {
    const uint8_t b = bgr[3 * i], g = bgr[3 * i + 1], r = bgr[3 * i + 2];
    if (!alpha) {
      out[3 * i] = r;
      out[3 * i + 1] = g;
      out[3 * i + 2] = b;
      continue;
    }
    const bool clear = g == 0 && ((r == 0 && b == 0) || (r == 255 && b == 255));
    out[4 * i] = clear ? 0 : r;
    out[4 * i + 1] = clear ? 0 : g;
    out[4 * i + 2] = clear ? 0 : b;
    out[4 * i + 3] = clear ? 0 : 255;
  }
  return out;
}

// The largest side a bitmap may have: that of the engine's bitmap reader, or GL's largest texture
// when that is smaller (GL answers only with a context; without one the reader's bound holds).
int32_t MaxBitmapSide() {
  int32_t gl = 0;
  GraGL.glGetIntegerv(glk::MAX_TEXTURE_SIZE, &gl);
  return gl > 0 ? std::min(gl, kBmpMaxSide) : kBmpMaxSide;
}

bool LoadBitmap(TMeshTexture& entry, const std::string& path, bool alpha);

// The placeholder picture in the entry in place of the bitmap at path, which lies outside the
// texture format, after `warning`. False when the placeholder is missing or outside the format itself.
bool LoadStandIn(TMeshTexture& entry, const std::string& path, bool alpha, const std::string& warning) {
  MeshUnitWarning(warning);
  const std::string standIn = Base() + kGfxFolder + kNoTextureName;
  if (path == standIn) return false;
  if (!xFileExists(standIn)) {
    MeshUnitWarning("Mesh3D: LoadTextureByName: " + xNotFoundText({standIn}, standIn + " not found"));
    return false;
  }
  return LoadBitmap(entry, standIn, alpha);
}

// Reads the bitmap at path into the entry and uploads it; false (with a warning) for a file that
// is no bitmap, whose side is more than GL holds or that holds fewer pixel bytes than its sides
// need. A bitmap outside the texture format (its sides or bit count) or with a side under 4 pixels
// gives the placeholder.
bool LoadBitmap(TMeshTexture& entry, const std::string& path, bool alpha) {
  TBMP bmp;
  if (!bmp.ReadHeader(path) || bmp.Type != kBmpType) {
    MeshUnitWarning("Mesh3D: LoadTextureByName: " + path + " is no bitmap");
    return false;
  }
  // The format is looked at before the file's size, which counts 3 bytes a pixel: a whole file of
  // another bit count or stored top-down would be refused as short and draw white. Read as 24 bits
  // a pixel, any other bit count, or a side that is not a power of two, shifts every row against
  // the file's and draws stripes without a word. The engine's reader refuses such a bitmap with
  // its warning; this table draws the placeholder after the same warning.
  if (!bmp.InTextureFormat()) return LoadStandIn(entry, path, alpha, BitmapOutsideFormatWarning(path));
  // A side of 1 or 2 pixels passes the format's powers of two but not its least side of 4. Uploaded
  // as it is, such a bitmap drew as a smear of colour without a word; the engine draws the
  // placeholder for it, and so does this table.
  if (bmp.SideUnderFour())
    return LoadStandIn(entry, path, alpha, SideUnderFourWarning("Mesh3D: LoadTextureByName", path));
  // GL is handed no texture it may not take: a side above its largest (smaller than the reader's
  // bound on some drivers) is refused like a file that is no bitmap.
  const int32_t maxSide = MaxBitmapSide();
  if (bmp.Width > maxSide || bmp.Height > maxSide) {
    MeshUnitWarning("Mesh3D: LoadTextureByName: " + path + " is " + std::to_string(bmp.Width) + " x " +
                    std::to_string(bmp.Height) + " pixels, more than the " + std::to_string(maxSide) +
                    " a side may have");
    return false;
  }
  if (!bmp.PixelsInFile(path)) {
    MeshUnitWarning("Mesh3D: LoadTextureByName: " + path + " holds fewer pixels than its sides " +
                    std::to_string(bmp.Width) + " x " + std::to_string(bmp.Height) + " need");
    return false;
  }
  std::vector<uint8_t> raw(static_cast<size_t>(bmp.Width) * static_cast<size_t>(bmp.Height) * 3);
  bmp.ReadPixels(path, raw.data(), raw.size());
  entry.Pixels = ConvertPixels(raw, alpha);
  entry.Width = bmp.Width;
  entry.Height = bmp.Height;
  entry.Alpha = alpha ? 1 : 0;
  UploadTexture(entry, 1);
  std::fill(std::begin(entry.FrameNames) + 1, std::end(entry.FrameNames), entry.FrameNames[0]);
  return true;
}

uint16_t LoadByName(const std::string& requested, bool alpha, int redirections) {
  // The texture is looked for in up to three folders and then read by the same name: the folders
  // are asked once.
  const platform::LookupScope lookups;
  // Most names are short already: those are used as they are, without a copy.
  std::string cut;
  const std::string& name = requested.size() > 255 ? (cut = requested.substr(0, 255)) : requested;
  if (ContainsUpper(name, ".ANI")) {
    const std::string path = DataFile(kGfxFolder, name);
    std::string target;
    if (!FindAniTarget(path, target)) {
      MeshUnitWarning(xNotFoundText({path}, name + " not found!"));
      return 0;
    }
    if (redirections >= kMaxTextureRedirections) {
      MeshUnitWarning(name + ": more than " + std::to_string(kMaxTextureRedirections) +
                      " .ANI files name one another, no texture is loaded");
      return 0;
    }
    return LoadByName(target, alpha, redirections + 1);
  }

  if (name.empty()) return 0;  // names no file, like an empty texture name of a mesh file
  if (const uint16_t slot = SlotWithFileName(name)) return slot;
  uint16_t slot = 0;
  if (const MissedName* missed = Missed(name)) {
    if (missed->Load != 0 && missed->Load == g_load && g_keptLog.Depth > 0) return 0;  // looked for in this load
    slot = missed->Slot;
  }
  if (slot == 0) {
    if (MeshTextureCount >= kMeshTextureSlots) {
      MeshUnitWarning("Mesh3D: LoadTextureByName: all " + std::to_string(kMeshTextureSlots) +
                      " texture slots are in use, " + name + " is not loaded");
      return 0;
    }
    slot = ++MeshTextureCount;
  }
  TMeshTexture& entry = MeshTextureTable[slot];
  entry = TMeshTexture();
  entry.FileName = name;
  return g_fillSlot(slot, name, alpha);
}

}  // namespace

uint16_t LoadTextureIntoSlot(uint16_t slot, const std::string& name, bool alpha) {
  const platform::LookupScope lookups;
  TMeshTexture& entry = MeshTextureTable[slot];
  // The three paths are made in one string kept from call to call: most names a mesh file gives
  // are in none of the folders, and in a sanitizer build fresh strings for the paths cost more
  // than the looks.
  static thread_local std::string path;
  constexpr const char* kFolders[] = {kGfxFolder, kGfxHiFolder, kUIFolder};
  const auto pathIn = [&](const char* folder) -> const std::string& {
    path.assign(Base_DIR);
    path += folder;
    path += xRecordFileName(path, name);
    return path;
  };
  for (const char* folder : kFolders) {
    if (!xFileExists(pathIn(folder))) continue;
    std::erase_if(g_missing, [&](const MissedName& m) { return m.Name == name; });
    return LoadBitmap(entry, std::string(path), alpha) ? slot : 0;
  }
  // Found nowhere: the slot repeats the one before it (slot 1 is left empty, its name too). A
  // name that is there as something other than a regular file is logged as that, not as missing.
  entry = slot > 1 ? MeshTextureTable[slot - 1] : TMeshTexture();
  const uint64_t load = g_keptLog.Depth > 0 ? g_load : 0;
  if (MissedName* missed = Missed(name))
    missed->Load = load;
  else
    g_missing.push_back({name, slot, load});
  for (const char* folder : kFolders) {
    if (!xNotRegularFile(pathIn(folder))) continue;
    AppendLogLine({platform::NotRegularFileText(platform::DiskPath(path))});
    return 0;
  }
  AppendLogLine({"Datei ", name, " nicht existent!"});
  return 0;
}

void MeshUnitWarning(const std::string& msg) { SYS_Warning(msg); }

KeptMeshLog::KeptMeshLog() {
  if (g_keptLog.Depth++ == 0) ++g_load;
}

KeptMeshLog::~KeptMeshLog() {
  if (--g_keptLog.Depth == 0) g_keptLog.Close();
}

void ResetMeshTextures(const std::string& logFolder) {
  g_keptLog.Close();
  // Only a load writes a slot, and only the slots up to the count: those above it are as the
  // start left them, and emptying them again would cost as much as the loads of a short list.
  for (TMeshTexture* e = MeshTextureTable; e <= MeshTextureTable + MeshTextureCount; ++e) *e = TMeshTexture();
  MeshTextureCount = 0;
  MeshTextureNameCounter = 2;
  g_boundSlot = 0;
  g_boundFrame = 0;
  TexturingOn = false;
  g_missing.clear();
  g_keptAni = KeptAniFiles();
  g_logFile = logFolder + kMeshLogFile;
  g_keptLog.Refused = false;
  // Something other than a regular file under the log's name is no log of this program's: it stays.
  platform::RemoveRegularFile(platform::DiskPath(g_logFile));
}

const std::string& MeshLogFileName() { return g_logFile; }

uint16_t LoadTextureByName(const std::string& name, bool alpha) { return LoadByName(name, alpha, 0); }

uint16_t RingSlotAfter(uint16_t slot, int64_t steps, int64_t* walked) {
  // Walked one step at a time, a count from a script such as 2,000,000,000 holds the program for
  // seconds on every run. A walk of as many steps as the table has slots (0 counted) has reached 0
  // or a cycle; from there the steps left count modulo the cycle's length, which one more round
  // tells. So no walk reads more than three times the table's slots, and the reads are told.
  int64_t reads = 0;
  const auto next = [&reads](uint16_t s) -> uint16_t {
    ++reads;
    return s <= kMeshTextureSlots ? MeshTextureTable[s].Next : 0;
  };
  int64_t taken = 0;
  for (; taken < steps && taken <= kMeshTextureSlots && slot != 0; ++taken) slot = next(slot);
  if (taken < steps && slot != 0) {
    int64_t length = 1;
    for (uint16_t s = next(slot); s != slot; s = next(s)) ++length;
    for (int64_t left = (steps - taken) % length; left > 0; --left) slot = next(slot);
  }
  if (walked) *walked = reads;
  return slot;
}

uint16_t LoadMeshTexture(const std::string& requested, bool alpha) {
  const std::string name = Short(requested);
  if (name.empty()) return 0;
  // A frame list's frames are looked for in the same few folders: those are listed once for the
  // whole list. The first line of the log of missing frames makes its file, which drops what was
  // kept; the later lines only lengthen it.
  const platform::LookupScope lookups;
  const KeptMeshLog log;  // a load of its own when no mesh's load asks for the list
  if (ContainsUpper(name, ".BMP")) {
    const uint16_t slot = LoadTextureByName(name, alpha);
    if (slot != 0) MeshTextureTable[slot].ListName = std::string();
    return slot;
  }
  const std::string list = UpperShort(name);
  if (const uint16_t slot = SlotWithListName(list)) return slot;

  std::string path = DataFile(kGfxFolder, name);
  if (!xFileExists(path)) path = DataFile(kGfxHiFolder, name);
  TextLines file(path);
  if (!xFileExists(path) || !file.opened()) {
    MeshUnitWarning(xNotFoundText({DataFile(kGfxFolder, name), path}, name + " not found!"));
    return 0;
  }
  // The list is read a line at a time and no further than the frames the table can hold: the
  // plain rule reads every line into memory first, and a list of some megabytes then costs
  // hundreds. A ring holds at most one frame per slot, so frame lines beyond that many are left
  // out with one warning. Frames that cannot be loaded (slot 0) stay out of the ring.
  uint16_t first = 0, last = 0;
  int frames = 0;
  std::string line;
  while (file.next(line)) {
    if (line.empty() || line[0] == ';') continue;
    if (frames == kMeshTextureSlots) {
      MeshUnitWarning("Mesh3D: LoadMeshTexture: " + name + " names more than " + std::to_string(kMeshTextureSlots) +
                      " frames, the rest is not loaded");
      break;
    }
    ++frames;
    const uint16_t slot = LoadTextureByName(line, alpha);
    if (slot == 0) continue;
    MeshTextureTable[slot].ListName = list;
    if (last != 0)
      MeshTextureTable[last].Next = slot;
    else
      first = slot;
    last = slot;
  }
  if (first == 0) {
    MeshUnitWarning("Mesh3D: LoadMeshTexture: " + name + " names no frame that can be loaded");
    return 0;
  }
  MeshTextureTable[last].Next = first;
  return first;
}

void BindTexture(uint16_t slot, uint8_t frame) {
  if (slot == 0 || slot > MeshTextureCount) {
    GraGL.glDisable(glk::TEXTURE_2D);
    TexturingOn = false;
    g_boundSlot = 0;
    g_boundFrame = frame;
    return;
  }
  if (slot == g_boundSlot && frame == g_boundFrame) return;
  g_boundSlot = slot;
  g_boundFrame = frame;
  const int f = frame >= 1 && frame <= kTextureFrames ? frame : 1;
  GraGL.glEnable(glk::TEXTURE_2D);
  GraGL.glBindTexture(glk::TEXTURE_2D, MeshTextureTable[slot].FrameNames[f - 1]);
  TexturingOn = true;
}

void UploadTexture(TMeshTexture& entry, uint8_t frame) {
  const int f = frame >= 1 && frame <= kTextureFrames ? frame : 1;
  entry.FrameNames[f - 1] = ++MeshTextureNameCounter;
  GraGL.glBindTexture(glk::TEXTURE_2D, entry.FrameNames[f - 1]);
  // The upload moved GL's binding: the next BindTexture binds whatever it is asked for.
  g_boundSlot = 0;
  g_boundFrame = 0;
  GraGL.glTexParameterf(glk::TEXTURE_2D, glk::TEXTURE_WRAP_S, static_cast<float>(glk::REPEAT));
  GraGL.glTexParameterf(glk::TEXTURE_2D, glk::TEXTURE_WRAP_T, static_cast<float>(glk::REPEAT));
  GraGL.glTexParameterf(glk::TEXTURE_2D, glk::TEXTURE_MAG_FILTER, static_cast<float>(glk::LINEAR));
  GraGL.glTexParameterf(glk::TEXTURE_2D, glk::TEXTURE_MIN_FILTER, static_cast<float>(glk::LINEAR));
  const size_t needed = static_cast<size_t>(entry.Width) * static_cast<size_t>(entry.Height) * (entry.Alpha ? 4 : 3);
  if (entry.Width <= 0 || entry.Height <= 0 || entry.Pixels.size() < needed) return;  // nothing to hand over
  // Rows follow one another without padding, whatever the width.
  GraGL.glPixelStorei(glk::UNPACK_ALIGNMENT, 1);
  GraGL.glTexImage2D(glk::TEXTURE_2D, 0, entry.Alpha ? 4 : 3, entry.Width, entry.Height, 0,
                     entry.Alpha ? glk::RGBA : glk::RGB, glk::UNSIGNED_BYTE, entry.Pixels.data());
}

}  // namespace brumin

namespace brumin_textures_test {
void SetSlotFiller(SlotFiller filler) { brumin::g_fillSlot = filler ? filler : brumin::LoadTextureIntoSlot; }
}  // namespace brumin_textures_test
