#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "apps/common/startup.h"
#include "engine/base/worldstate.h"
#include "engine/files/languages.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_apps_common_startup_test {

using testing_support::EndsWithoutWaitingOnPipe;
using testing_support::MakeTempFolder;
using testing_support::WriteFileBytes;

namespace {

// Both editors read their own ini file by the same rules.
class IniFile : public ::testing::TestWithParam<const char*> {};

TEST_P(IniFile, FirstLineNamesTheBaseDirectory) {
  struct Case {
    const char* what;
    const char* ini;  // nullptr: no ini file
    std::string expected;
  };
  const Case cases[] = {
      {"no ini file", nullptr, "/prog/"},
      {"plain line", "C:\\Game", "C:\\Game\\"},
      {"trailing separator doubles", "C:\\Game\\", "C:\\Game\\\\"},
      {"CR LF ends the line", "/data/game\r\nsecond line\r\n", "/data/game\\"},
      {"LF ends the line", "/data/game\nsecond", "/data/game\\"},
      {"CR ends the line", "/data/game\rsecond", "/data/game\\"},
      {"empty file", "", "\\"},
  };
  for (const Case& c : cases) {
    const std::string folder = MakeTempFolder("ini");
    if (c.ini) WriteFileBytes(folder + GetParam(), c.ini);
    std::string base, error;
    EXPECT_TRUE(appcommon::ReadBaseDirectory(folder, GetParam(), "/prog/", base, error)) << c.what;
    EXPECT_EQ(base, c.expected) << c.what;
  }
}

// The line is taken whole: cut, it would name another folder. A line longer than any path of a
// folder is refused with a word, and the base folder is left as it was.
TEST_P(IniFile, LineIsKeptWholeUpToTheLongestPath) {
  for (const size_t length : {size_t{255}, size_t{256}, size_t{300}, appcommon::kLongestBaseFolder}) {
    const std::string folder = MakeTempFolder("ini");
    WriteFileBytes(folder + GetParam(), std::string(length, 'a') + "\r\nsecond\r\n");
    std::string base, error;
    ASSERT_TRUE(appcommon::ReadBaseDirectory(folder, GetParam(), "/prog/", base, error)) << length;
    EXPECT_EQ(base, std::string(length, 'a') + "\\") << length;
  }
  const std::string folder = MakeTempFolder("ini");
  WriteFileBytes(folder + GetParam(), std::string(appcommon::kLongestBaseFolder + 1, 'a') + "\r\n");
  std::string base = "unchanged", error;
  EXPECT_FALSE(appcommon::ReadBaseDirectory(folder, GetParam(), "/prog/", base, error));
  EXPECT_EQ(error, appcommon::LongBaseFolderText(folder + GetParam()));
  EXPECT_EQ(base, "unchanged");
}

// A base folder whose path, or its work folder's, passes 255 characters is kept whole: the work
// folder is the one below the base folder, never the base folder itself or a cut name. Base
// folders of 254, 255 and 256 characters and longer (the ini line, without the '\' start-up adds).
TEST_P(IniFile, ALongBaseFolderAndItsWorkFolderAreKeptWhole) {
  const std::string oldDir = platform::CurrentDir();
  const std::string start = MakeTempFolder("start");
  ASSERT_EQ(chdir(start.c_str()), 0);
  for (const size_t length : {size_t{246}, size_t{254}, size_t{255}, size_t{256}, size_t{400}}) {
    SCOPED_TRACE(length);
    const std::string folder = testing_support::MakeDeepFolder(length + 1);  // with its '/'
    std::filesystem::create_directory(folder + "work");
    const std::string line = folder.substr(0, length);
    WriteFileBytes(start + GetParam(), line + "\r\n");
    std::string error;
    ASSERT_TRUE(appcommon::SetStartFolders(GetParam(), "work\\", error)) << error;
    EXPECT_EQ(Base_DIR, line + "\\");
    EXPECT_EQ(Work_DIR, line + "\\work\\");
    EXPECT_EQ(platform::DiskPath(Work_DIR), folder + "work/");
  }
  // A base folder the system cannot look at, a name in it longer than a folder's name may be, is
  // refused with the system's reason.
  const std::string tooLong = start + std::string(300, 'n');
  WriteFileBytes(start + GetParam(), tooLong + "\r\n");
  std::string error;
  EXPECT_FALSE(appcommon::SetStartFolders(GetParam(), "work\\", error));
  EXPECT_EQ(error, "I/O error 36 (File name too long): " + tooLong + "/");
  ASSERT_EQ(chdir(oldDir.c_str()), 0);
}

// A relative base folder is made whole from the start folder however deep that is. Where the whole
// path is longer than the system takes, the base folder is refused with the system's reason:
// taken as written it named the work folder's namesake once the work folder became current, and
// the programs looked for their fonts and languages there.
TEST_P(IniFile, ARelativeBaseFolderIsMadeWholeOrRefusedFromADeepStartFolder) {
  const std::string oldDir = platform::CurrentDir();
  const std::string oldBase = Base_DIR, oldWork = Work_DIR;
  struct Case {
    size_t depth;      // of the start folder, with its '/'
    const char* line;  // the ini file's first line
    const char* sub;   // the base folder below the start folder
    bool taken;
  };
  const Case cases[] = {
      {4000, ".", "", true},
      {4000, "Data\\Base", "Data/Base/", true},
      {4090, "Data\\Base", "Data/Base/", false},
      {4200, ".", "", false},
      {5000, ".\\Data", "Data/", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.depth) + " " + c.line);
    const std::string start = testing_support::EnterDeepFolder(c.depth);
    std::filesystem::create_directories(std::string(c.sub) + "work");
    WriteFileBytes(GetParam(), std::string(c.line) + "\r\n");
    const std::string whole = start + c.sub;  // with its '/'
    std::string error;
    EXPECT_EQ(appcommon::SetStartFolders(GetParam(), "work\\", error), c.taken) << error;
    if (c.taken) {
      EXPECT_EQ(Base_DIR, whole.substr(0, whole.size() - 1) + "\\");
      EXPECT_EQ(platform::DiskPath(Work_DIR), whole + "work/");
    } else {
      EXPECT_EQ(error, "I/O error 36 (File name too long): " + whole);
      EXPECT_EQ(Base_DIR, oldBase);
      EXPECT_EQ(Work_DIR, oldWork);
    }
    Base_DIR = oldBase;
    Work_DIR = oldWork;
    ASSERT_TRUE(platform::SetCurrentDir(oldDir));
  }
}

// A folder cannot be read as a file; a named pipe is refused at once, not opened and waited on.
TEST_P(IniFile, UnreadableIniNamesThePath) {
  for (const bool pipe : {false, true}) {
    const std::string folder = MakeTempFolder("ini");
    const std::string path = folder + GetParam();
    if (pipe) {
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    } else {
      std::filesystem::create_directory(path);
    }
    std::string base = "unchanged", error;
    EXPECT_TRUE(EndsWithoutWaitingOnPipe(
        path, [&] { EXPECT_FALSE(appcommon::ReadBaseDirectory(folder, GetParam(), "/prog/", base, error)); }));
    EXPECT_EQ(error, platform::NotRegularFileText(path)) << pipe;
    EXPECT_EQ(base, "unchanged");
  }
}

TEST_P(IniFile, OnlyItsOwnIniCounts) {
  const std::string folder = MakeTempFolder("ini");
  const std::string other = std::string(GetParam()) == "vadrel.ini" ? "brumin.ini" : "vadrel.ini";
  WriteFileBytes(folder + other, "/elsewhere\r\n");
  std::string base, error;
  ASSERT_TRUE(appcommon::ReadBaseDirectory(folder, GetParam(), "/prog/", base, error));
  EXPECT_EQ(base, "/prog/");
}

// Start-up reads the ini of the current folder and wants an existing base folder.
TEST_P(IniFile, StartFoldersNeedAnExistingBaseFolder) {
  const std::string oldDir = platform::CurrentDir();
  const std::string folder = MakeTempFolder("ini");
  ASSERT_EQ(chdir(folder.c_str()), 0);
  WriteFileBytes(folder + GetParam(), folder.substr(0, folder.size() - 1) + "\r\n");
  std::string error;
  EXPECT_TRUE(appcommon::SetStartFolders(GetParam(), "work\\", error)) << error;
  const std::string base = folder.substr(0, folder.size() - 1) + "\\";
  EXPECT_EQ(Base_DIR, base);
  EXPECT_EQ(Work_DIR, base + "work\\");

  WriteFileBytes(folder + GetParam(), folder + "nowhere\r\n");
  EXPECT_FALSE(appcommon::SetStartFolders(GetParam(), "other\\", error));
  EXPECT_EQ(error, "I/O error 2 (No such file or directory): " + folder + "nowhere/");
  EXPECT_EQ(Base_DIR, base);
  EXPECT_EQ(Work_DIR, base + "work\\");
  ASSERT_EQ(chdir(oldDir.c_str()), 0);
}

// A relative base folder is taken from the start folder, before start-up changes the current
// folder: Base_DIR names the same folder from anywhere afterwards.
TEST_P(IniFile, RelativeBaseFolderIsTakenFromTheStartFolder) {
  const std::string oldDir = platform::CurrentDir();
  const std::string start = MakeTempFolder("start");
  for (const char* sub : {"work", "Data/Base/work"}) std::filesystem::create_directories(start + sub);
  ASSERT_EQ(chdir(start.c_str()), 0);
  const std::string top = platform::CurrentDir();
  const struct {
    const char* line;
    std::string base;
  } cases[] = {
      {".", top + "\\"},
      {".\\", top + "\\"},
      {"Data\\Base", top + "/Data/Base\\"},
      {"./data/base/", top + "/Data/Base\\"},  // letter case as on the disk
      {"Data\\.\\Base\\work\\..", top + "/Data/Base/work/..\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(chdir(start.c_str()), 0);
    WriteFileBytes(start + GetParam(), std::string(c.line) + "\r\n");
    std::string error;
    ASSERT_TRUE(appcommon::SetStartFolders(GetParam(), "work\\", error)) << error;
    EXPECT_EQ(Base_DIR, c.base);
    EXPECT_EQ(Work_DIR, c.base + "work\\");
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(platform::DiskPath(Work_DIR))) << Work_DIR;
  }
  ASSERT_EQ(chdir(oldDir.c_str()), 0);
}

// The start-up check counts only the language files it can read: a named pipe is none, and the
// check says so at once instead of waiting at its open.
TEST(StartLanguages, ANamedPipeIsNoLanguageFile) {
  const std::string base = MakeTempFolder("lgd");
  std::filesystem::create_directory(base + "ui");
  ASSERT_EQ(mkfifo((base + "ui/English.lgd").c_str(), 0600), 0);
  const std::string oldBase = Base_DIR;
  Base_DIR = base;
  std::string error;
  EXPECT_TRUE(EndsWithoutWaitingOnPipe(base + "ui/English.lgd",
                                       [&] { EXPECT_FALSE(appcommon::LoadStartLanguages(error)); }));
  EXPECT_EQ(error, appcommon::NoLanguageText(base + "ui/"));
  Base_DIR = oldBase;
}

// Language files that are there but do not open, their paths longer than the system takes (a base
// folder of some 4,090 characters), are told with the system's reason and the first such file, not
// as no language file at all.
TEST(StartLanguages, LanguageFilesPastTheLongestPathAreToldWithTheReason) {
  const std::string oldDir = platform::CurrentDir();
  const std::string oldBase = Base_DIR;
  const std::string base = testing_support::MakeDeepFolder(4086);
  std::filesystem::create_directory(base + "ui");
  ASSERT_TRUE(platform::SetCurrentDir(base + "ui"));
  for (const char* file : {"English.lgd", "Deutsch.lgd"}) WriteFileBytes(file, "HELLO\r\nHello\r\n@@\r\n^^\r\n");
  ASSERT_TRUE(platform::SetCurrentDir(oldDir));
  Base_DIR = base;
  std::string error;
  EXPECT_FALSE(appcommon::LoadStartLanguages(error));
  EXPECT_EQ(error, "I/O error 36 (File name too long): " + base + "ui/Deutsch.lgd");
  Base_DIR = oldBase;
}

// A language file whose name holds a letter Windows-1252 lacks names no language a record could
// keep: it is no language file to the check, and the load leaves it out beside the others with a
// warning that says so. A name that is no UTF-8 (a copy from a Windows-1252 system keeps it so)
// names its language by its bytes, without a word.
TEST(StartLanguages, AFileWhoseNameTheCodePageCannotSpellIsNoLanguageFile) {
  const std::string base = MakeTempFolder("lgd");
  std::filesystem::create_directory(base + "ui");
  const std::string russian = "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9.lgd";
  testing_support::WriteFileBytes(base + "ui/" + russian, "HELLO\r\nPrivet\r\n@@\r\n^^\r\n");
  const std::string oldBase = Base_DIR;
  Base_DIR = base;
  FreeLanguages();
  std::string error;
  EXPECT_FALSE(appcommon::LoadStartLanguages(error));
  EXPECT_EQ(error, appcommon::NoLanguageText(base + "ui/"));
  EXPECT_EQ(Languages.Count, 0);
  testing_support::WriteFileBytes(base + "ui/Fran\xC3\xA7" "ais.lgd", "HELLO\r\nBonjour\r\n@@\r\n^^\r\n");
  testing_support::WriteFileBytes(base + "ui/Espa\xF1ol.lgd", "HELLO\r\nHola\r\n@@\r\n^^\r\n");
  testing_support::CaptureDebugger();
  EXPECT_TRUE(appcommon::LoadStartLanguages(error));
  platform::SetDebuggerSink(nullptr);
  ASSERT_EQ(Languages.Count, 2);
  EXPECT_EQ(LanguageAt(0)->Name, "Espa\xF1ol");
  EXPECT_EQ(LanguageAt(1)->Name, "Fran\xE7" "ais");
  EXPECT_EQ(Translate("HELLO"), "Hola");  // the first language's: no English
  ASSERT_EQ(testing_support::Warnings().size(), 1u);
  EXPECT_EQ(testing_support::Warnings()[0],
            "language: its name holds a letter that Windows-1252 lacks, left out: " + base + "ui\\" + russian);
  FreeLanguages();
  Base_DIR = oldBase;
}

INSTANTIATE_TEST_SUITE_P(BothEditors, IniFile, ::testing::Values("vadrel.ini", "brumin.ini"));

}  // namespace

}  // namespace test_apps_common_startup_test
