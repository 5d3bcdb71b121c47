#include "apps/common/startup.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "engine/base/text.h"
#include "engine/base/worldstate.h"
#include "engine/files/languages.h"
#include "platform/platform.h"

namespace appcommon {

std::string NoLanguageText(const std::string& path) { return "No language file (*.lgd) in " + path; }

std::string LongBaseFolderText(const std::string& iniPath) {
  return "The first line of " + iniPath + " is longer than " + std::to_string(kLongestBaseFolder) +
         " characters, the longest path of a folder: it names no base folder";
}

bool LoadStartLanguages(std::string& error) {
  const std::string dir = Base_DIR + kUIDirName;
  const std::vector<std::string> files = LanguageFiles(dir);
  const auto readable = [&dir](const std::string& file) {
    return LanguageNameOfFile(file) && platform::ProbeForReading(platform::DiskPath(dir + file)).Opens;
  };
  if (std::none_of(files.begin(), files.end(), readable)) {
    // Language files that are there but do not open (a path longer than the system takes, a file
    // the process may not read) are told with the system's reason: "no language file" would send
    // the author looking for files that are there. A link to nothing, or to itself, is no file.
    for (const std::string& file : files) {
      if (!LanguageNameOfFile(file)) continue;
      const std::string path = platform::DiskPath(dir + file);
      errno = 0;
      const int fd = platform::OpenRegularFd(path);
      if (fd >= 0) {
        ::close(fd);
      } else if (errno != 0 && errno != ENOENT && errno != ELOOP) {
        error = platform::IoErrorText(errno, path);
        return false;
      }
    }
    error = NoLanguageText(platform::DiskPath(dir));
    return false;
  }
  LoadLanguages(dir);
  SetLanguage("English");
  return true;
}

bool ReadBaseDirectory(const std::string& iniFolder, const std::string& iniName, const std::string& programFolder,
                       std::string& baseDir, std::string& error) {
  std::string iniPath = iniFolder;
  if (!iniPath.empty() && iniPath.back() != '/') iniPath += '/';
  iniPath += iniName;
  iniPath = platform::DiskPath(iniPath);
  // Only a regular file is read: a named pipe's open would wait, and the window would never show.
  errno = 0;
  FILE* f = platform::OpenRegularForReading(iniPath);
  if (!f) {
    if (errno == ENOENT) {
      baseDir = programFolder;
      return true;
    }
    error = platform::OpenFailedText(errno, iniPath);
    return false;
  }
  // The first line, ended by CR LF, LF or CR, whole: cut to a short string, a longer line named
  // another folder, which start-up then took without a word. A line longer than any path the
  // system takes names no folder at all, and is refused (one character more than that is kept, to
  // tell it).
  std::string line;
  int c;
  errno = 0;
  while ((c = std::fgetc(f)) != EOF && !IsLineBreak(static_cast<char>(c))) {
    if (line.size() <= kLongestBaseFolder) line.push_back(static_cast<char>(c));
  }
  bool failed = std::ferror(f) != 0;
  int err = errno;
  std::fclose(f);
  if (failed) {
    error = platform::IoErrorText(err ? err : EIO, iniPath);
    return false;
  }
  if (line.size() > kLongestBaseFolder) {
    error = LongBaseFolderText(iniPath);
    return false;
  }
  baseDir = line + "\\";
  return true;
}

bool SetStartFolders(const std::string& iniName, const std::string& workDirName, std::string& error) {
  std::string base;
  if (!ReadBaseDirectory(std::string(), iniName, platform::ProgramFolder(), base, error)) return false;
  // A relative base folder ("." or "data\base") is taken from the start folder now: start-up makes
  // the work folder the current one later, and the name kept as read would then lead elsewhere.
  if (const std::string disk = platform::DiskPath(base); disk.empty() || disk[0] != '/') {
    errno = 0;
    const std::string start = platform::CurrentDir();
    // A start folder that cannot be told (removed meanwhile) gives no folder to take the name
    // from: kept as written, it would be looked for in the work folder.
    if (start.empty()) {
      error = platform::IoErrorText(errno ? errno : ENOENT, disk.empty() ? std::string(".") : disk);
      return false;
    }
    std::string absolute = start;
    for (size_t at = 0; at < disk.size();) {
      const size_t slash = std::min(disk.find('/', at), disk.size());
      const std::string part = disk.substr(at, slash - at);
      if (!part.empty() && part != ".") absolute += (absolute.back() == '/' ? "" : "/") + part;
      at = slash + 1;
    }
    base = absolute + "\\";
  }
  // A base folder that is not there stops here, before anything is read from it. Going on, the
  // start-up would end in a fatal list error at the languages that names neither folder nor file.
  // One the system cannot look at (a name too long for it) is told with the system's reason.
  std::error_code looked;
  if (!std::filesystem::is_directory(platform::DiskPath(base), looked)) {
    const int err = looked && looked.value() != ENOENT && looked.value() != ENOTDIR ? looked.value() : ENOENT;
    error = platform::IoErrorText(err, platform::DiskPath(base));
    return false;
  }
  Base_DIR = base;
  Work_DIR = base + workDirName;
  return true;
}

void ShowFatalBox(const platform::ShownText& text) { platform::MessageBox("Fatal Error", text); }

}  // namespace appcommon
