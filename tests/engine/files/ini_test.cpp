#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <unistd.h>
#include <vector>

#include "engine/base/text.h"
#include "engine/files/ini.h"
#include "engine/files/repository.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_engine_files_ini_test {

using testing_support::FatalError;
using testing_support::MakeTempFolder;
using testing_support::WriteFileBytes;

namespace {

class FastIni : public ::testing::Test {
 protected:
  void SetUp() override {
    oldDir_ = platform::CurrentDir();
    root_ = MakeTempFolder("ini");
    ASSERT_EQ(chdir(root_.c_str()), 0);
    ini_ = std::make_unique<TFastIni>();
  }
  void TearDown() override {
    platform::SetDebuggerSink(nullptr);
    xCloseArchive();
    ASSERT_EQ(chdir(oldDir_.c_str()), 0);
  }
  void Load(const std::string& text) {
    WriteFileBytes(root_ + "news.ini", text);
    LoadIni(*ini_, "news.ini");
  }
  std::string oldDir_, root_;
  std::unique_ptr<TFastIni> ini_;
};

TEST_F(FastIni, ReadsUpperCasedValuesAndKeepsBlanksInKeys) {
  Load("[News]\r\ntitle=Hello World\r\ncount = 12\r\nvalue=12X\r\nempty=\r\n");
  std::string value;
  ReadString(*ini_, "news", "TITLE", "x", value);
  EXPECT_EQ(value, "HELLO WORLD");
  EXPECT_EQ(ReadInteger(*ini_, "NEWS", "COUNT", 5), 5);  // the key text is "COUNT "
  EXPECT_EQ(ReadInteger(*ini_, "NEWS", "count ", 5), 12);
  EXPECT_EQ(ReadInteger(*ini_, "NEWS", "VALUE", 5), 12);
  EXPECT_EQ(ReadInteger(*ini_, "NEWS", "EMPTY", 5), 0);  // an empty value is 0, not the default
  ReadString(*ini_, "other", "TITLE", "fallback", value);
  EXPECT_EQ(value, "fallback");
}

TEST_F(FastIni, DropsLayoutLinesAtLoad) {
  Load("[A]\r\nCaption=Text\r\nClass=Image\r\nClass=Button\r\nclass=center\r\n\r\nParent=x\r\nAnchor=y\r\n"
       "Absolute=1\r\nStretch=0\r\nK=V\r\n");
  ASSERT_EQ(ini_->Count, 4);
  EXPECT_EQ(ini_->Lines[1].str(), "[A]");
  EXPECT_EQ(ini_->Lines[2].str(), "CLASS=IMAGE");
  EXPECT_EQ(ini_->Lines[3].str(), "CLASS=CENTER");
  EXPECT_EQ(ini_->Lines[4].str(), "K=V");
}

TEST_F(FastIni, LinesAreCutTo31Characters) {
  Load("[S]\r\nKEY=" + std::string(40, 'v') + "\r\n");
  std::string value;
  ReadString(*ini_, "S", "KEY", "", value);
  EXPECT_EQ(value, std::string(27, 'V'));
}

TEST_F(FastIni, SectionEndsAtTheNextBracketAndLastSectionIsReused) {
  Load("[ONE]\r\nA=1\r\n[TWO]\r\nB=2\r\nC=3\r\n");
  EXPECT_EQ(FindKey(*ini_, "ONE", "B"), 0);  // B stands only in a later section
  EXPECT_EQ(ini_->LastSection, 1);
  EXPECT_EQ(FindKey(*ini_, "TWO", "B"), 4);
  EXPECT_EQ(ini_->LastSection, 3);
  // The remembered section is taken as it stands: even a stale line there is trusted first.
  ini_->Lines[1] = std::string("[TWO]");
  EXPECT_EQ(FindKey(*ini_, "two", "C"), 5);
  EXPECT_EQ(ini_->LastSection, 3);
  EXPECT_EQ(FindKey(*ini_, "three", "C"), 0);
  std::string value;
  IniLineValue("NOEQUALS", value);
  EXPECT_EQ(value, "");
  IniLineValue("K=" + std::string(60, 'x'), value);
  EXPECT_EQ(value.size(), 50u);
}

TEST_F(FastIni, At2250LinesTheLoadStops) {
  std::string text;
  for (int i = 0; i < 2249; ++i) text += "K" + std::to_string(i) + "=1\r\n";
  Load(text);
  EXPECT_EQ(ini_->Count, 2249);
  EXPECT_GE(IniMaxLines, 2249);
  WriteFileBytes(root_ + "long.ini", text + "ONEMORE=1\r\n");
  try {
    LoadIni(*ini_, "long.ini");
    FAIL() << "no fatal stop";
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(), "FATAL ERROR: Inifile too long: long.ini PROGRAM TERMINATES!");
  }
}

TEST_F(FastIni, MissingFileWarnsThenStopsInTheRepository) {
  // A folder of the name is no file either, and is said to be none.
  std::filesystem::create_directory(root_ + "folder.ini");
  const std::pair<std::string, std::string> cases[] = {{"gone.ini", "Error: Missing File: gone.ini"},
                                                       {"folder.ini", "Error: folder.ini is not a regular file"}};
  for (const auto& [name, warning] : cases) {
    testing_support::CaptureDebugger();
    try {
      LoadIni(*ini_, name);
      ADD_FAILURE() << "no fatal stop for " << name;
    } catch (const FatalError& e) {
      EXPECT_EQ(e.what(), "FATAL ERROR: QZRepository: xReset: There was an error with this file: " + UpperShort(name) +
                              " PROGRAM TERMINATES!");
    }
    EXPECT_EQ(testing_support::Warnings(), std::vector<std::string>{warning});
  }
}

// Inside one LookupScope a file is read once: a load again of the unchanged file gives the record
// a read gives, the line dropped past the count included, and still warns and stops where a read
// does; a rewrite the program notes, another file, or a later scope reads the disk again.
TEST_F(FastIni, LoadsAgainInOneScopeAsAReadWould) {
  const std::string first = "[A]\r\nK=V\r\nCaption=dropped\r\n";
  WriteFileBytes(root_ + "news.ini", first);
  WriteFileBytes(root_ + "other.ini", "[B]\r\nX=1\r\n");
  const auto lines = [](const TFastIni& ini) {
    std::vector<std::string> v;
    for (int32_t i = 1; i <= ini.Count + 1; ++i) v.push_back(ini.Lines[i].str());
    return v;
  };
  const std::vector<std::string> read = {"[A]", "K=V", "CAPTION=DROPPED"};
  const platform::LookupScope scope;
  LoadIni(*ini_, "news.ini");
  ASSERT_EQ(ini_->Count, 2);
  EXPECT_EQ(lines(*ini_), read);
  // Changed behind the program's back (as by another process) within the operation: still the
  // bytes read first, as if that change came a moment after it.
  WriteFileBytes(root_ + "news.ini", "[C]\r\nZ=9\r\n");
  for (int round = 0; round < 2; ++round) {
    auto again = std::make_unique<TFastIni>();
    LoadIni(*again, "NEWS.INI");
    EXPECT_EQ(again->Count, 2);
    EXPECT_EQ(again->LastSection, 1);
    EXPECT_EQ(lines(*again), read);
  }
  // Another file between: each is read as it stands.
  LoadIni(*ini_, "other.ini");
  EXPECT_EQ(ini_->Count, 2);
  EXPECT_EQ(ini_->Lines[1].str(), "[B]");
  // The program's own write.
  WriteFileBytes(root_ + "news.ini", "[C]\r\nZ=9\r\nW=8\r\n");
  platform::NoteFileWritten("news.ini");
  auto fresh = std::make_unique<TFastIni>();
  LoadIni(*fresh, "news.ini");
  ASSERT_EQ(fresh->Count, 3);
  EXPECT_EQ(fresh->Lines[3].str(), "W=8");
  // Gone: warned and stopped as ever.
  std::filesystem::remove(root_ + "news.ini");
  platform::NoteFolderChanged();
  testing_support::CaptureDebugger();
  EXPECT_THROW(LoadIni(*fresh, "news.ini"), FatalError);
  EXPECT_EQ(testing_support::Warnings(), std::vector<std::string>{"Error: Missing File: news.ini"});
}

// A file too long stops the load every time, also a second time in one scope.
TEST_F(FastIni, TooLongStopsAgainInOneScope) {
  std::string text;
  for (int i = 0; i < 2250; ++i) text += "K" + std::to_string(i) + "=1\r\n";
  WriteFileBytes(root_ + "long.ini", text);
  const platform::LookupScope scope;
  for (int round = 0; round < 2; ++round) EXPECT_THROW(LoadIni(*ini_, "long.ini"), FatalError) << round;
}

// An archive entry whose directory promises more bytes than the archive holds: the engine's
// reading stops with the file layer's input/output error; under the lenient reader the load ends
// where the reading stops moving, with the lines read so far.
TEST_F(FastIni, LoadEndsWhereTheReadingStopsMoving) {
  std::string bytes = "[A]\r\nK=V\r\n";
  xScramble(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), 0);
  WriteFileBytes(root_ + "data.arc", bytes);
  ASSERT_TRUE(xOpenArchive(root_ + "data.arc", {{"NEWS.INI", 40, 0}}));
  // The engine's reading stops there with the file layer's input/output error.
  EXPECT_THROW(LoadIni(*ini_, "news.ini"), TRepositoryIoError);
  testing_support::CaptureDebugger();
  RepositoryLenient = true;
  LoadIni(*ini_, "news.ini");
  RepositoryLenient = false;
  ASSERT_EQ(ini_->Count, 2);
  EXPECT_EQ(ini_->Lines[2].str(), "K=V");
  EXPECT_FALSE(testing_support::Warnings().empty());  // the short entry is warned by the repository
}

// A file on disk is read in large blocks, an archive entry a line at a time: the same bytes give
// the same record either way, the dropped line past the count included, whatever ends the lines
// (CR LF, a CR alone, an LF alone, a CR as the last byte), with lines longer than one read of 255
// bytes and lines that a block of the disk read ends within.
TEST_F(FastIni, DiskAndArchiveGiveTheSameRecord) {
  // Empty lines are dropped, so any number of them puts a line at any offset of the file.
  const auto at = [](size_t offset, const std::string& tail) { return std::string(offset / 2 * 2, '\r') + tail; };
  const std::string items = "[EV1]\r\nEVENT=NEWRST\r\nTEXTENGLISH=" + std::string(40, 'x') + "\r\n";
  const std::string cases[] = {
      items,
      "[A]\rK=V\rLAST=1\r",
      "[A]\nK=V\nLAST=1\n",
      "[A]\r\nK=V\r\nEND=\r",
      "[A]\r\n" + std::string(300, 'k') + "=1\r\n" + std::string(255, 'w') + "\r\n" + std::string(254, 'y') + "\r\nZ=2",
      std::string(700, 'q'),
      "", "\r", "\r\n\r\n", "Caption=x",
      at(65536 - 100, std::string(300, 'a') + "\r\nK=1\r\n"),
      at(65536 - 256, std::string(255, 'b') + "\r\nK=2\r\n"),
      at(65536 - 254, "[S]\r\n" + std::string(260, 'c') + "\r\n"),
      at(65536 - 4, "K=3\r\n") + items,
      at(3 * 65536 + 10, items + "\r"),
  };
  for (const std::string& text : cases) {
    const size_t shown = std::min(text.find_first_not_of('\r'), text.size());
    SCOPED_TRACE(testing::Message() << text.size() << " bytes: " << text.substr(shown, 40));
    WriteFileBytes(root_ + "disk.ini", text);
    std::string scrambled = text;
    xScramble(reinterpret_cast<uint8_t*>(scrambled.data()), scrambled.size(), 0);
    WriteFileBytes(root_ + "data.arc", scrambled);
    ASSERT_TRUE(xOpenArchive(root_ + "data.arc", {{"ARC.INI", static_cast<uint32_t>(text.size()), 0}}));
    auto fromArchive = std::make_unique<TFastIni>();
    if (!text.empty()) LoadIni(*fromArchive, "arc.ini");
    xCloseArchive();
    auto fromDisk = std::make_unique<TFastIni>();
    if (!text.empty()) LoadIni(*fromDisk, "disk.ini");
    ASSERT_EQ(fromDisk->Count, fromArchive->Count);
    for (int32_t i = 1; i <= fromDisk->Count + 1; ++i) EXPECT_EQ(fromDisk->Lines[i].str(), fromArchive->Lines[i].str()) << i;
  }
  // One case checked by hand: a CR ends a line and takes the character after it along, an LF
  // ends a line alone.
  Load("[A]\rK=V\n\rLAST=1");
  ASSERT_EQ(ini_->Count, 3);
  EXPECT_EQ(ini_->Lines[2].str(), "=V");
  EXPECT_EQ(ini_->Lines[3].str(), "AST=1");
}

// An ini file (a news file among them) written on this system ends its lines with LF alone: it
// loads as the same record as its CR LF original, on disk and in the archive.
TEST_F(FastIni, AFileAndItsLfOnlyCopyGiveTheSameRecord) {
  const std::string crlf = "[GENERAL]\r\nEVENTCOUNT=2\r\n\r\n[EV1]\r\nEVENT=NEWRST\r\nCaption=x\r\n" +
                           std::string(300, 'k') + "=1\r\n[EV2]\r\nTEXTENGLISH=A new road\r\n";
  const auto record = [this](const std::string& text, bool archive) {
    auto ini = std::make_unique<TFastIni>();
    if (archive) {
      std::string scrambled = text;
      xScramble(reinterpret_cast<uint8_t*>(scrambled.data()), scrambled.size(), 0);
      WriteFileBytes(root_ + "data.arc", scrambled);
      EXPECT_TRUE(xOpenArchive(root_ + "data.arc", {{"ARC.INI", static_cast<uint32_t>(text.size()), 0}}));
      LoadIni(*ini, "arc.ini");
      xCloseArchive();
    } else {
      WriteFileBytes(root_ + "disk.ini", text);
      LoadIni(*ini, "disk.ini");
    }
    std::vector<std::string> lines;
    for (int32_t i = 1; i <= ini->Count; ++i) lines.push_back(ini->Lines[i].str());
    return lines;
  };
  for (const bool archive : {false, true}) {
    const std::vector<std::string> original = record(crlf, archive);
    EXPECT_EQ(original.size(), 8u) << archive;
    EXPECT_EQ(record(testing_support::LfOnly(crlf), archive), original) << archive;
  }
}

}  // namespace

}  // namespace test_engine_files_ini_test
