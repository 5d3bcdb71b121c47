// The start-up rules of both editors that need no window: the ini file that names the base
// directory, and the texts a stopped start-up shows.
#pragma once

#include <cstddef>
#include <string>

#include "platform/platform.h"

namespace appcommon {

constexpr const char* kUIDirName = "ui\\";

// The longest base folder an ini file's first line may name: the longest path the system takes.
constexpr size_t kLongestBaseFolder = platform::kLongestDiskPath;

// The base directory: the first line of the ini file `iniName` in `iniFolder` (empty: the current
// folder), whole, followed by "\", or `programFolder` when there is no ini file. Returns false with
// a message naming the path when the ini file exists but cannot be read, or when its first line is
// longer than kLongestBaseFolder (LongBaseFolderText).
bool ReadBaseDirectory(const std::string& iniFolder, const std::string& iniName, const std::string& programFolder,
                       std::string& baseDir, std::string& error);

// The folders as start-up takes them: Base_DIR from the ini file of the current folder (else the
// program's folder), which must exist, and Work_DIR = Base_DIR + `workDirName`. Returns false with
// a message naming the path, and both left as they were, otherwise.
bool SetStartFolders(const std::string& iniName, const std::string& workDirName, std::string& error);

// The text the start-up shows when the ini file's first line is longer than kLongestBaseFolder.
std::string LongBaseFolderText(const std::string& iniPath);

// The text the start-up shows when the languages folder holds no language file.
std::string NoLanguageText(const std::string& path);

// The languages step of both editors' start-up: the language files of Base_DIR + "ui\" loaded (one
// that cannot be read, or whose name Windows-1252 cannot spell, left out with a warning) and
// English made current. Returns false, with NoLanguageText of the folder in `error` and nothing
// loaded, when no language file there can be read and named: the start-up stops with that message.
bool LoadStartLanguages(std::string& error);

// Both editors show a fatal stop's text in a box captioned "Fatal Error" before they end; the
// form units install it as the fatal stop's hook.
void ShowFatalBox(const platform::ShownText& text);

}  // namespace appcommon
