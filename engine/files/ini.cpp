#include "engine/files/ini.h"

#include <algorithm>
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
bool Contains(const std::string& s, const char* part) { return memmem(s.data(), s.size(), part, std::strlen(part)) != nullptr; }

bool DroppedAtLoad(const std::string& line) {
  if (line.empty()) return true;
  if (Contains(line, "CLASS") && !Contains(line, "IMAGE") && !Contains(line, "CENTER")) return true;
  for (const char* part : {"PARENT", "ANCHOR", "ABSOLUTE", "CAPTION", "STRETCH"})
    if (Contains(line, part)) return true;
  return false;
}

// The lines of the file loaded last, for the loads of the same file under the same
// platform::ContentsStamp: one operation that reads a file again and again (the news read for every
// kind of report) reads it once. Kept only from a load that read the whole file; it holds every
// line the load put into the record, the dropped line past Count too, so a load from it leaves the
// record as a read would.
struct KeptIni {
  uint64_t Stamp = 0;
  std::string Path;
  int32_t Count = 0;
  std::vector<ShortString<31>> Lines;  // Lines[i] is the record's line i + 1
};
thread_local KeptIni g_kept;

}  // namespace

void LoadIni(TFastIni& ini, const std::string& fileName) {
  // The file is looked for, measured and opened by the same name: the folders are asked once.
  const platform::LookupScope lookups;
  ini.Count = 0;
  ini.LastSection = 1;
  if (!xFileExists(fileName)) SYS_Warning("Error: Missing File: " + fileName);
  TRepositoryFile f;
  xAssign(f, fileName);
  xReset(f, 1);  // a missing file stops the program here
  const uint64_t stamp = platform::ContentsStamp();
  const std::string path = f.Opened == 1 && !f.InArchive && f.FileVar ? platform::DiskPath(f.Name.str()) : std::string();
  if (!path.empty() && g_kept.Stamp == stamp && g_kept.Path == path) {
    for (size_t i = 0; i < g_kept.Lines.size(); ++i) ini.Lines[i + 1] = g_kept.Lines[i];
    ini.Count = g_kept.Count;
  } else {
    int32_t top = 0;  // the highest line written
    bool whole = true;
    while (!xEof(f)) {
      const int32_t before = xFilePos(f);
      ShortString<31> line;
      xReadLn(f, line);
      if (xFilePos(f) == before) {  // nothing more can be read
        whole = false;
        break;
      }
      const std::string upper = UpperShort(line.str());
      ++ini.Count;
      ini.Lines[ini.Count] = upper;
      top = std::max(top, ini.Count);
      if (DroppedAtLoad(upper)) --ini.Count;
      if (ini.Count >= kIniMaxLines) {
        xClose(f);
        SYS_BREAKPROGRAM("Inifile too long: " + fileName);
      }
    }
    g_kept = KeptIni{};
    if (!path.empty() && whole) g_kept = KeptIni{stamp, path, ini.Count, {ini.Lines + 1, ini.Lines + 1 + top}};
  }
  xClose(f);
  if (ini.Count > IniMaxLines) IniMaxLines = ini.Count;
}

int32_t FindKey(TFastIni& ini, const std::string& section, const std::string& key) {
  const std::string s = "[" + UpperShort(section) + "]";
  const std::string k = UpperShort(key);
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
