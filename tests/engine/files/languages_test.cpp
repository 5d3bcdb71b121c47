#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/base/worldstate.h"
#include "engine/files/languages.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_engine_files_languages_test {

using testing_support::FatalError;
using testing_support::MakeTempFolder;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

namespace {

class LanguageFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    FreeLanguages();
    CaptureMissingTexts = false;
    oldDir_ = platform::CurrentDir();
    root_ = MakeTempFolder("lang");
    std::filesystem::create_directory(root_ + "UI");
    ASSERT_EQ(chdir(root_.c_str()), 0);
  }
  void TearDown() override {
    FreeLanguages();
    CaptureMissingTexts = false;
    LanguageOptions = kEngineLanguageOptions;
    languages_test::SetTextBound(0);
    platform::SetDebuggerSink(nullptr);
    ASSERT_EQ(chdir(oldDir_.c_str()), 0);
  }
  std::string oldDir_, root_;
};

TEST_F(LanguageFiles, BlocksJoinLinesWithCrLfWhateverTheFileLineEnds) {
  const char* endings[] = {"\r\n", "\n", "\r"};
  for (const char* eol : endings) {
    FreeLanguages();
    std::string e = eol;
    WriteFileBytes(root_ + "UI/English.lgd", "greeting" + e + "Hello" + e + "World" + e + "@@" + e + "EMPTY" + e +
                                                 "@@" + e + "^^" + e + "AFTER" + e + "x" + e + "@@" + e);
    LoadLanguages(root_ + "ui\\");
    ASSERT_EQ(Languages.Count, 1);
    EXPECT_EQ(CurrentLanguage->Name, "English");
    EXPECT_EQ(Translate("Greeting"), "Hello\r\nWorld") << "line end " << int(eol[0]) << int(eol[1]);
    EXPECT_EQ(Translate("EMPTY"), "");
    EXPECT_EQ(Translate("AFTER"), "!AFTER!");  // lines after "^^" are not read
  }
}

// Line ends and lines at every position around 16 KB and a line of 40,000 characters: a reader
// that reads its file in blocks must join a line, and a CR with its LF, across them.
TEST_F(LanguageFiles, LinesAndLineEndsAcrossLongStretchesOfTheFile) {
  const std::string longText(40000, 'w');
  for (size_t pad = 16360; pad <= 16400; ++pad) {
    FreeLanguages();
    const std::string padText(pad, 'p');
    WriteFileBytes(root_ + "UI/English.lgd", "PAD\r\n" + padText + "\r\n@@\r\nK\r\na\rb\nc\r\n\r\r\n@@\rLONG\n" +
                                                 longText + "\r@@\r\n^^");
    LoadLanguages(root_ + "ui\\");
    ASSERT_EQ(LanguageTexts.Count, 3) << pad;
    EXPECT_EQ(Translate("PAD"), padText) << pad;
    EXPECT_EQ(Translate("K"), "a\r\nb\r\nc\r\n\r\n") << pad;
    EXPECT_EQ(Translate("LONG"), longText) << pad;
  }
}

TEST_F(LanguageFiles, KeysAcrossLanguagesAndSelection) {
  WriteFileBytes(root_ + "UI/English.lgd", "ONLYEN\r\nyes\r\n@@\r\nBOTH\r\nboth-en\r\n@@\r\nBOTH\r\nlater\r\n@@\r\n^^\r\n");
  WriteFileBytes(root_ + "UI/deutsch.lgd", "BOTH\r\nbeide\r\n@@\r\n");  // no "^^": ends at the end of file
  LoadLanguages(root_ + "UI\\");
  ASSERT_EQ(Languages.Count, 2);
  EXPECT_EQ(LanguageAt(0)->Name, "deutsch");  // listed without regard to case
  EXPECT_EQ(LanguageAt(0)->Index, 1);
  EXPECT_EQ(LanguageAt(1)->Name, "English");
  EXPECT_EQ(CurrentLanguage, LanguageAt(0));
  EXPECT_EQ(Translate("BOTH"), "beide");
  EXPECT_EQ(Translate("ONLYEN"), "");  // defined only in the other language
  EXPECT_TRUE(SetLanguage("english"));
  EXPECT_EQ(Translate("both"), "later");  // a later block with the same key replaces the text
  EXPECT_FALSE(SetLanguage("Latin"));
  EXPECT_EQ(CurrentLanguage->Name, "English");
  EXPECT_EQ(LanguageTexts.Count, 2);
}

TEST_F(LanguageFiles, KeysAreKeptToTheOptionsLengthWhenStoredAndLookedUp) {
  // Two keys of 60 characters that differ only after the 50th.
  const std::string keyA = std::string(50, 'K') + std::string(10, 'A');
  const std::string keyB = std::string(50, 'K') + std::string(10, 'B');
  struct Case {
    const char* options;
    TLanguageOptions values;
    std::string storedKey;
    const char* textOfA;
    int keys;
  };
  const Case cases[] = {
      // The engine keeps 50 characters: both keys are one, and the later block's text wins.
      {"engine", kEngineLanguageOptions, std::string(50, 'K'), "b", 1},
      // The building program keeps 255: each key is stored and matched in full.
      {"building", kBuildingLanguageOptions, keyA, "a", 2},
  };
  for (const Case& c : cases) {
    FreeLanguages();
    LanguageOptions = c.values;
    WriteFileBytes(root_ + "UI/English.lgd", keyA + "\r\na\r\n@@\r\n" + keyB + "\r\nb\r\n@@\r\n");
    LoadLanguages(root_ + "UI\\");
    EXPECT_EQ(LanguageTexts.Count, c.keys) << c.options;
    EXPECT_EQ(LanguageTextAt(0)->Key.str(), c.storedKey) << c.options;
    EXPECT_EQ(Translate(keyA), c.textOfA) << c.options;
    EXPECT_EQ(Translate(keyB), "b") << c.options;
  }
  // Only the building program's full key tells a 50-character prefix from the key itself.
  EXPECT_EQ(Translate(std::string(50, 'K')), "!" + std::string(50, 'K') + "!");
}

TEST_F(LanguageFiles, BuildingOptionsReadBaseUiAndWriteNoDebuggerLines) {
  WriteFileBytes(root_ + "UI/English.lgd", "A\r\na\r\n@@\r\n");
  WriteFileBytes(root_ + "UI/Deutsch.lgd", "A\r\nb\r\n@@\r\n");
  const std::string oldBase = Base_DIR;
  Base_DIR = root_;
  LanguageOptions = kBuildingLanguageOptions;
  testing_support::CaptureDebugger();
  LoadLanguages();
  EXPECT_TRUE(SetLanguage("English"));
  EXPECT_TRUE(testing_support::DebuggerLines().empty());
  Base_DIR = oldBase;
  ASSERT_EQ(Languages.Count, 2);
  EXPECT_EQ(Translate("a"), "a");
}

TEST_F(LanguageFiles, MissingKeyIsCapturedAndTheToolStartsOncePerKey) {
  WriteFileBytes(root_ + "UI/English.lgd", "A\r\na\r\n@@\r\n");
  LoadLanguages(root_ + "UI\\");
  // A stand-in translation tool that counts its runs.
  WriteFileBytes(root_ + "quenlory.exe", "#!/bin/sh\necho run >> runs.txt\n");
  ASSERT_EQ(chmod((root_ + "quenlory.exe").c_str(), 0755), 0);
  CaptureMissingTexts = true;
  EXPECT_EQ(Translate("foo"), "!FOO!");
  EXPECT_EQ(ReadFileBytes(root_ + "debugl.txt"), "FOO\r\n");
  EXPECT_EQ(Translate("FOO"), "!FOO!");
  EXPECT_EQ(ReadFileBytes(root_ + "runs.txt"), "run\n");
  EXPECT_EQ(Translate("bar"), "!BAR!");
  EXPECT_EQ(ReadFileBytes(root_ + "debugl.txt"), "BAR\r\n");
  EXPECT_EQ(ReadFileBytes(root_ + "runs.txt"), "run\nrun\n");
  EXPECT_EQ(CurrentLanguage->Name, "English");
}

TEST_F(LanguageFiles, WithoutTheToolOnlyThePlaceholderAndTheFileRemain) {
  WriteFileBytes(root_ + "UI/English.lgd", "A\r\na\r\n@@\r\n");
  LoadLanguages(root_ + "UI\\");
  EXPECT_EQ(Translate("nope"), "!NOPE!");
  EXPECT_FALSE(std::filesystem::exists(root_ + "debugl.txt"));  // capture is off
  CaptureMissingTexts = true;
  EXPECT_EQ(Translate("nope"), "!NOPE!");
  EXPECT_EQ(ReadFileBytes(root_ + "debugl.txt"), "NOPE\r\n");
}

// A missing-key file the author made read-only keeps its bytes, and the debugger is told why the
// key is not there. Run as root too.
TEST_F(LanguageFiles, AReadOnlyMissingKeyFileKeepsItsBytesWithAWarning) {
  WriteFileBytes(root_ + "UI/English.lgd", "A\r\na\r\n@@\r\n");
  LoadLanguages(root_ + "UI\\");
  WriteFileBytes(root_ + "debugl.txt", "OLD\r\n");
  ASSERT_EQ(chmod((root_ + "debugl.txt").c_str(), 0444), 0);
  const std::string before = testing_support::FileState(root_ + "debugl.txt");
  CaptureMissingTexts = true;
  testing_support::CaptureDebugger();
  EXPECT_EQ(Translate("nope"), "!NOPE!");
  EXPECT_EQ(testing_support::Warnings(),
            std::vector<std::string>{platform::IoErrorText(EACCES, "debugl.txt") + ": the missing key is not written"});
  EXPECT_EQ(testing_support::FileState(root_ + "debugl.txt"), before);
}

TEST_F(LanguageFiles, AtMostTwentyFilesAreLoaded) {
  for (int i = 0; i < 21; ++i) {
    char name[16];
    std::snprintf(name, sizeof(name), "L%02d.lgd", i);
    WriteFileBytes(root_ + "UI/" + name, "K\r\n" + std::string(name) + "\r\n@@\r\n");
  }
  LoadLanguages(root_ + "UI\\");
  ASSERT_EQ(Languages.Count, 20);
  EXPECT_EQ(LanguageAt(19)->Name, "L19");
  EXPECT_TRUE(SetLanguage("L19"));
  EXPECT_EQ(Translate("K"), "L19.lgd");
}

// A link to nothing and a loop of links are listed as language files but cannot be read: each is
// left out with a warning, and the languages that can be read load.
TEST_F(LanguageFiles, AFileThatCannotBeReadIsLeftOutWithAWarning) {
  WriteFileBytes(root_ + "UI/English.lgd", "A\r\na\r\n@@\r\n");
  std::filesystem::create_symlink(root_ + "UI/nowhere.lgd", root_ + "UI/Broken.lgd");
  std::filesystem::create_symlink("Loop.lgd", root_ + "UI/Loop.lgd");
  testing_support::CaptureDebugger();
  LoadLanguages(root_ + "UI\\");
  ASSERT_EQ(Languages.Count, 1);
  EXPECT_EQ(LanguageAt(0)->Name, "English");
  EXPECT_EQ(LanguageAt(0)->Index, 1);
  EXPECT_EQ(CurrentLanguage, LanguageAt(0));
  EXPECT_EQ(Translate("A"), "a");
  EXPECT_EQ(testing_support::Warnings(),
            (std::vector<std::string>{"language: cannot be read, left out: " + root_ + "UI\\Broken.lgd",
                                      "language: cannot be read, left out: " + root_ + "UI\\Loop.lgd"}));
}

// A document keeps a language's name under the first 40 characters of the language's name, as
// Windows-1252 spells it. Files whose names come to one key (alike in the first 40 characters, or
// one name in UTF-8 and in Windows-1252 bytes) would be two languages writing one name entry: the
// first in the listing's order loads, each later one is left out with a warning that names both
// files, and takes no language's place and brings no text.
TEST_F(LanguageFiles, ALanguageWhoseNameKeyIsTakenIsLeftOutWithAWarning) {
  const std::string m40(40, 'M'), n40(40, 'N');
  const std::string files[] = {"English", m40 + "1", m40 + "2", n40, n40 + "x", "Fran\xC3\xA7" "ais", "Fran\xE7" "ais"};
  for (const std::string& name : files)
    WriteFileBytes(root_ + "UI/" + name + ".lgd", "HELLO\r\n" + name + "\r\n@@\r\nONLY " + name + "\r\nx\r\n@@\r\n");
  testing_support::CaptureDebugger();
  LoadLanguages(root_ + "UI\\");
  ASSERT_EQ(Languages.Count, 4);
  const std::string kept[] = {"English", "Fran\xE7" "ais", m40 + "1", n40};
  const std::string from[] = {"English", "Fran\xC3\xA7" "ais", m40 + "1", n40};
  for (int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(LanguageAt(i)->Name, kept[i]);
    EXPECT_EQ(LanguageAt(i)->Index, i + 1);
    EXPECT_TRUE(SetLanguage(kept[i]));
    EXPECT_EQ(Translate("HELLO"), from[i]);
  }
  for (const std::string& left : {"ONLY " + m40 + "2", "ONLY " + n40 + "x", std::string("ONLY Fran\xE7" "ais")})
    EXPECT_EQ(Translate(left).front(), '!') << left;
  const auto warning = [&](const std::string& first, const std::string& later) {
    return "language: its name is taken by " + first + ".lgd (its first 40 characters in Windows-1252), left out: " +
           root_ + "UI\\" + later + ".lgd";
  };
  EXPECT_EQ(testing_support::Warnings(), (std::vector<std::string>{warning("Fran\xC3\xA7" "ais", "Fran\xE7" "ais"),
                                                                   warning(m40 + "1", m40 + "2"),
                                                                   warning(n40, n40 + "x")}));
}

TEST_F(LanguageFiles, FatalCases) {
  try {
    LoadLanguageFile(1, root_ + "UI\\missing.lgd");
    ADD_FAILURE() << "no fatal stop";
  } catch (const FatalError& e) {
    EXPECT_EQ(std::string(e.what()), "FATAL ERROR: missing file " + root_ + "UI\\missing.lgd PROGRAM TERMINATES!");
  }
  // No language file at all: the list's index error.
  EXPECT_THROW(LoadLanguages(root_ + "UI\\"), FatalError);
}

TEST_F(LanguageFiles, SetMissingTextStoresOnlyForAKnownLanguage) {
  WriteFileBytes(root_ + "UI/English.lgd", "A\r\na\r\n@@\r\n");
  LoadLanguages(root_ + "UI\\");
  SetMissingText("NEW", "neu", "ENGLISH");
  EXPECT_EQ(Translate("NEW"), "neu");
  SetMissingText("OTHER", "x", "Klingon");
  EXPECT_EQ(Translate("OTHER"), "");  // the key exists now, without a text
}

// A generated pair of files of 100,000 keys: the first written in lower case and the later blocks
// of some keys repeated with a new text; the second, in reverse order, holds every third key only.
// Every text comes back exactly, keys stay in the order first met, and the missing ones show as such.
TEST_F(LanguageFiles, AHundredThousandKeysLoadWithTheirExactTexts) {
  constexpr int kKeys = 100000;
  const auto key = [](int i) { return "KEY" + std::to_string(i * 7919 % 1000003); };
  const auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  std::string english, deutsch;
  for (int i = 0; i < kKeys; ++i) english += lower(key(i)) + "\r\nText " + std::to_string(i) + "\r\nline 2\r\n@@\r\n";
  for (int i = 0; i < kKeys; i += 1000) english += key(i) + "\r\nagain " + std::to_string(i) + "\r\n@@\r\n";
  english += "^^\r\n";
  for (int i = kKeys - 1; i >= 0; --i)
    if (i % 3 == 0) deutsch += key(i) + "\r\nText " + std::to_string(i) + " de\r\n@@\r\n";
  WriteFileBytes(root_ + "UI/English.lgd", english);
  WriteFileBytes(root_ + "UI/Zulu.lgd", deutsch);
  LoadLanguages(root_ + "UI\\");
  ASSERT_EQ(LanguageTexts.Count, kKeys);
  for (int i = 0; i < kKeys; ++i) ASSERT_EQ(LanguageTextAt(i)->Key.str(), key(i)) << i;
  ASSERT_TRUE(SetLanguage("English"));
  for (int i = 0; i < kKeys; ++i) {
    const std::string want = i % 1000 == 0 ? "again " + std::to_string(i) : "Text " + std::to_string(i) + "\r\nline 2";
    ASSERT_EQ(Translate(lower(key(i))), want) << i;
  }
  ASSERT_TRUE(SetLanguage("Zulu"));
  for (int i = 0; i < kKeys; ++i) ASSERT_EQ(Translate(key(i)), i % 3 == 0 ? "Text " + std::to_string(i) + " de" : "") << i;
  EXPECT_EQ(Translate("KEY1000003"), "!KEY1000003!");
  EXPECT_EQ(LanguageTexts.Count, kKeys);
}

// Beyond the bound of keys a file is read no further, with a warning; keys already known still
// take the texts of the other files.
TEST_F(LanguageFiles, KeysBeyondTheBoundAreLeftOutWithAWarning) {
  std::string many;
  for (int i = 0; i < kMaxLanguageTexts + 2; ++i) many += "K" + std::to_string(i) + "\r\n" + std::to_string(i) + "\r\n@@\r\n";
  WriteFileBytes(root_ + "UI/A.lgd", many);
  WriteFileBytes(root_ + "UI/B.lgd", "K5\r\nfive\r\n@@\r\nNEW\r\nnew\r\n@@\r\nK7\r\nseven\r\n@@\r\n");
  testing_support::CaptureDebugger();
  LoadLanguages(root_ + "UI\\");
  platform::SetDebuggerSink(nullptr);
  EXPECT_EQ(LanguageTexts.Count, kMaxLanguageTexts);
  const std::vector<std::string> warned = {
      "language: more than 200000 text keys, the rest of " + root_ + "UI\\A.lgd is left out",
      "language: more than 200000 text keys, the rest of " + root_ + "UI\\B.lgd is left out"};
  EXPECT_EQ(testing_support::Warnings(), warned);
  const std::string last = "K" + std::to_string(kMaxLanguageTexts - 1);
  EXPECT_EQ(Translate(last), std::to_string(kMaxLanguageTexts - 1));
  EXPECT_EQ(Translate("K" + std::to_string(kMaxLanguageTexts)), "!K200000!");
  ASSERT_TRUE(SetLanguage("B"));
  EXPECT_EQ(Translate("K5"), "five");
  EXPECT_EQ(Translate("NEW"), "!NEW!");
  EXPECT_EQ(Translate("K7"), "");  // after the refused key: the rest of the file is left out
}

// The bound a test sets is the one the reader keeps, warning and all, and 0 gives the program's
// bound back: the fuzzing of the bound reads at a small one.
TEST_F(LanguageFiles, ABoundSetForTestsIsKeptAsTheProgramsIs) {
  languages_test::SetTextBound(3);
  WriteFileBytes(root_ + "UI/A.lgd",
                 "K1\r\none\r\n@@\r\nK2\r\ntwo\r\n@@\r\nk1\r\nagain\r\n@@\r\nK3\r\nthree\r\n@@\r\nK4\r\nfour\r\n@@\r\n");
  WriteFileBytes(root_ + "UI/B.lgd", "K2\r\nzwei\r\n@@\r\nNEW\r\nneu\r\n@@\r\n");
  testing_support::CaptureDebugger();
  LoadLanguages(root_ + "UI\\");
  platform::SetDebuggerSink(nullptr);
  EXPECT_EQ(LanguageTexts.Count, 3);
  const std::string warning = "language: more than 3 text keys, the rest of " + root_;
  const std::vector<std::string> warned = {warning + "UI\\A.lgd is left out", warning + "UI\\B.lgd is left out"};
  EXPECT_EQ(testing_support::Warnings(), warned);
  EXPECT_EQ(Translate("K1"), "again");
  EXPECT_EQ(Translate("K3"), "three");
  EXPECT_EQ(Translate("K4"), "!K4!");
  ASSERT_TRUE(SetLanguage("B"));
  EXPECT_EQ(Translate("K2"), "zwei");
  EXPECT_EQ(Translate("NEW"), "!NEW!");
  languages_test::SetTextBound(0);
  EXPECT_EQ(languages_test::TextBound(), kMaxLanguageTexts);
}

}  // namespace

}  // namespace test_engine_files_languages_test
