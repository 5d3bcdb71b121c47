// The program's texts (Windows-1252) and the names of the disk (UTF-8), each read by its own rule:
// at the controls, in the boxes and in the records.
#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>

#include <dirent.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/wintext.h"
#include "tests/support/test_support.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_platform_wintext_test {

namespace {

using platform::DiskText;
using platform::FromDiskName;
using platform::FromShownText;
using platform::FromWinText;
using platform::ShownText;
using platform::ToWinText;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

std::string EveryByte() {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  return all;
}

// Every byte has its character, which gives the byte back; the code page's own 0x80..0x9F are its
// signs (the euro sign, quotes), not control characters, but for the five bytes it leaves free,
// which stand for the control characters of their number; a character it lacks becomes '?'.
TEST(WinText, EveryByteHasItsCharacterAndSurvivesARoundTrip) {
  // Windows-1252 from 0x80 to 0x9F.
  const char16_t high[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
  };
  const std::string all = EveryByte();
  const QString chars = FromWinText(all);
  ASSERT_EQ(chars.size(), 256);
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const char16_t expected = b >= 0x80 && b < 0xA0 ? high[b - 0x80] : char16_t(b);
    EXPECT_EQ(chars[b].unicode(), expected);
    EXPECT_EQ(platform::WinCharOf(static_cast<uint8_t>(b)), expected);
  }
  EXPECT_EQ(ToWinText(chars), all);
  EXPECT_EQ(FromWinText("\x80 \x84 \x93 \xE4 \xB0"), U("\xe2\x82\xac \xe2\x80\x9e \xe2\x80\x9c \xc3\xa4 \xc2\xb0"));
  EXPECT_EQ(ToWinText(U("\xe2\x82\xac\xe2\x98\x83\xc2\xb0")), "\x80?\xb0");
}

// What ToWinText would turn into '?' is found, and nothing else: ó and the bytes 0x80..0x9F have
// their characters, Ł, ź and Cyrillic letters do not.
TEST(WinText, TheFirstCharacterWithoutAByteIsFound) {
  EXPECT_EQ(platform::FirstNonWinChar(FromWinText(EveryByte())), -1);
  EXPECT_EQ(platform::FirstNonWinChar(QString()), -1);
  EXPECT_EQ(platform::FirstNonWinChar(U("\xc5\x81\xc3\xb3" "d\xc5\xba Bus")), 0);  // "Łódź Bus"
  EXPECT_EQ(platform::FirstNonWinChar(U("\xc3\xb3" "d\xc5\xba")), 2);
  EXPECT_EQ(platform::FirstNonWinChar(U("// \xd0\xbf\xd1\x80\xd0\xb8")), 3);  // "// при"
}

// Names from the disk read as UTF-8; a byte that forms no UTF-8 character reads as U+FFFD, never as
// a letter that would name another file ("latin-\xE4.bif" is not "latin-ä.bif", which may lie
// beside it). Every byte from 0x80 alone forms none.
TEST(DiskNames, ReadAsUtf8AndAByteThatFormsNoCharacterAsTheReplacementCharacter) {
  const struct {
    std::string bytes;
    const char* shown;  // UTF-8
  } cases[] = {
      {"zug-\xC3\xA4.vif", "zug-\xC3\xA4.vif"},
      {"zug-\xE2\x82\xAC.vif", "zug-\xE2\x82\xAC.vif"},
      {"\xD0\xB4\xD0\xBE\xD0\xBC.vif", "\xD0\xB4\xD0\xBE\xD0\xBC.vif"},  // "дом"
      {"\xF0\x9F\x9A\x8C.vif", "\xF0\x9F\x9A\x8C.vif"},                  // beyond 16 bits
      {"latin-\xE4.bif", "latin-\xEF\xBF\xBD.bif"},
      {"a\xC3(\xE2\x82", "a\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD"},  // cut short
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                    // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},    // a surrogate
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(FromDiskName(c.bytes), U(c.shown));
  }
  for (int b = 1; b < 256; ++b) {
    SCOPED_TRACE(b);
    const QString shown = FromDiskName(std::string(1, static_cast<char>(b)));
    EXPECT_EQ(shown, b < 0x80 ? QString(QChar(b)) : QString(QChar(0xFFFD)));
  }
  // A name the author chose is spelt for the disk in UTF-8, and read back alike.
  EXPECT_EQ(platform::DiskNameOf(U("zug-\xC3\xA4 \xD0\xB4.vif")), "zug-\xC3\xA4 \xD0\xB4.vif");
}

// A folder's names read as the file dialogs read them (Qt's listing of the folder), so that a name
// in a list or a box can be found in the dialog, one beginning with a byte-order mark too. The
// dialogs leave out a name that is not UTF-8, which reads with U+FFFD here.
TEST(DiskNames, ReadAsTheFileDialogsListThem) {
  const std::string folder = testing_support::MakeTempFolder("disknames");
  const std::vector<std::string> names = {"zug-\xC3\xA4.vif", "latin-\xE4.bif",
                                          "mixed-\xC3\xA4\xE4\xFF\xE2\x82\xAC.vif",
                                          "\x80\x81\x9F\xA0\xBF\xC0\xF5\xFE.vif", "\xEF\xBB\xBF" "bom.vif"};
  for (const std::string& n : names) testing_support::WriteFileBytes(folder + n, "x");
  QStringList ours;
  DIR* dir = opendir(folder.c_str());
  ASSERT_NE(dir, nullptr);
  while (const dirent* e = readdir(dir))
    if (e->d_name[0] != '.') ours << FromDiskName(e->d_name);
  closedir(dir);
  QStringList qts = QDir(QString::fromStdString(folder)).entryList(QDir::Files);
  ours.sort();
  qts.sort();
  ASSERT_EQ(ours.size(), 5);
  EXPECT_EQ(ours.filter(QChar(0xFFFD)).size(), 3);
  for (const QString& shown : ours.filter(QChar(0xFFFD))) ours.removeOne(shown);
  EXPECT_EQ(ours, qts);
}

// A name reads alone as it reads as a part of a path (as the dialogs read a folder's entries), and
// it is UTF-8 exactly when its text gives its bytes back: a leading byte-order mark is the name's
// first character, not dropped (else "\xEF\xBB\xBF" "bus.vif" would read as "bus.vif", another
// file); an overlong form or a surrogate's form reads as U+FFFD and is not UTF-8.
TEST(DiskNames, ANameReadsAloneAsInAPathAndIsUtf8WhenItsTextGivesItsBytesBack) {
  const struct {
    std::string bytes;
    bool utf8;
  } cases[] = {
      {"bus.vif", true},
      {"\xEF\xBB\xBF" "bus.vif", true},
      {"\xEF\xBB\xBF\xEF\xBB\xBF" "bus.vif", true},
      {"\xEF\xBB\xBF", true},
      {"bus\xEF\xBB\xBF.vif", true},
      {"real-\xEF\xBF\xBD.vif", true},
      {"\xEF\xBF\xBE.vif", true},  // a noncharacter is still a character's form
      {std::string("a\0b.vif", 7), true},
      {"\xC0\xAF" "bus.vif", false},
      {"\xE0\x80\xAF" "bus.vif", false},
      {"\xED\xA0\x80" "bus.vif", false},
      {"\xEF\xBB" "bus.vif", false},
      {"bus-\xE4.vif", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const QString alone = FromDiskName(c.bytes);
    EXPECT_EQ("/work/" + alone, FromDiskName("/work/" + c.bytes));
    EXPECT_EQ(platform::DiskNameOf(alone) == c.bytes, c.utf8);
    EXPECT_EQ(platform::IsUtf8Name(c.bytes), c.utf8);
    // A name that is no UTF-8 is kept by its bytes; a UTF-8 one by its characters, or not at all.
    if (!c.utf8) {
      EXPECT_EQ(platform::WinTextOfDiskName(c.bytes), c.bytes);
    }
  }
  EXPECT_EQ(FromDiskName("\xEF\xBB\xBF" "bus.vif"), QChar(0xFEFF) + QString("bus.vif"));
}

// A record's text spelt for the disk and a disk's name spelt as a record keeps texts: every
// character of the code page goes both ways; a name with a letter the code page lacks has no record
// spelling; a name that is no UTF-8 (as a Windows-1252 system writes names) is read by its bytes.
TEST(DiskNames, RecordTextsAndDiskNamesConvertBothWaysWhereTheCodePageHasTheLetters) {
  const std::string all = EveryByte().substr(1);
  const std::string disk = platform::DiskNameOfWinText(all);
  EXPECT_EQ(FromDiskName(disk), FromWinText(all));
  EXPECT_EQ(platform::WinTextOfDiskName(disk), all);
  const struct {
    std::string win, disk;
  } pairs[] = {
      {"Fran\xE7" "ais", "Fran\xC3\xA7" "ais"},
      {"\x80uro", "\xE2\x82\xAC" "uro"},
      {"\x81", "\xC2\x81"},
      {"English", "English"},
  };
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.win);
    EXPECT_EQ(platform::DiskNameOfWinText(p.win), p.disk);
    EXPECT_EQ(platform::WinTextOfDiskName(p.disk), p.win);
  }
  for (const char* none : {"\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9", "\xEF\xBF\xBD",
                           "\xC5\x81\xC3\xB3" "d\xC5\xBA", "\xF0\x9F\x9A\x8C"}) {
    SCOPED_TRACE(none);
    EXPECT_EQ(platform::WinTextOfDiskName(none), std::nullopt);
  }
  // A lone byte beyond ASCII, a cut character, an overlong form, a surrogate's form, bytes past
  // the last character: none forms UTF-8.
  for (const char* bytes : {"Fran\xE7" "ais", "\xC3", "a\xE2\x82", "\xC0\xAF", "\xED\xA0\x80", "\xF5\x80\x80\x80",
                            "\x80\x9F\xFF"}) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(platform::WinTextOfDiskName(bytes), bytes);
  }
}

// A box's text: the program's own parts read as Windows-1252 whatever their bytes form (a Windows-1252
// text often forms UTF-8 too: "«CAFÉ»" and "„Fuß“"), the disk's parts by the disk's rule, every
// byte value in either; the text ends at a zero byte; a cut keeps each part's rule.
TEST(ShownTexts, EachPartIsReadByItsOwnRule) {
  const std::string all = EveryByte().substr(1);
  const ShownText program = all;
  EXPECT_EQ(FromShownText(program), FromWinText(all));
  EXPECT_EQ(FromShownText(DiskText(all)), FromDiskName(all));
  const struct {
    ShownText text;
    const char* shown;  // UTF-8
  } cases[] = {
      {ShownText("\xAB" "CAF\xC9\xBB"), "\xC2\xAB" "CAF\xC3\x89\xC2\xBB"},
      {ShownText("\x84" "Fu\xDF\x93 und da\xDF\x85"),
       "\xE2\x80\x9E" "Fu\xC3\x9F\xE2\x80\x9C und da\xC3\x9F\xE2\x80\xA6"},
      {ShownText("\xC3\xA4"), "\xC3\x83\xC2\xA4"},  // the program's text: two letters, Ã and ¤
      {"Zug f\xE4hrt: " + DiskText("/work/zug-\xC3\xA4.mas") + " (\x80 5)",
       "Zug f\xC3\xA4hrt: /work/zug-\xC3\xA4.mas (\xE2\x82\xAC 5)"},
      {DiskText("latin-\xE4.bif") + " \xE4", "latin-\xEF\xBF\xBD.bif \xC3\xA4"},
      {"before" + DiskText(std::string("a\0b", 3)) + "after", "beforea"},
      {(DiskText("\xC3\xA4\xC3\xA4") + "\xE4\xE4").Cut(4), "\xC3\xA4\xC3\xA4"},
      {(DiskText("\xC3\xA4") + "\xE4\xE4").Cut(3), "\xC3\xA4\xC3\xA4"},
      {(DiskText("\xC3\xA4") + "\xE4\xE4").Cut(1), "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(FromShownText(c.text), U(c.shown));
    EXPECT_EQ(c.text.Utf8(), c.shown);
  }
  EXPECT_EQ(("a" + DiskText("\xE4") + "\xE4").Bytes(), "a\xE4\xE4");  // as a log keeps it
}

}  // namespace

}  // namespace test_platform_wintext_test
