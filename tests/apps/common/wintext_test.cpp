// Record and file texts are Windows-1252 bytes: every byte keeps its value through a control.
#include <gtest/gtest.h>

#include <string>

#include "apps/common/wintext.h"
#include "engine/base/text.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_apps_common_wintext_test {

using appcommon::FromWinText;
using appcommon::ToWinText;

TEST(WinText, EveryByteSurvivesARoundTripAndMissingCharactersBecomeQuestionMarks) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(ToWinText(FromWinText(all)), all);
  EXPECT_EQ(FromWinText("\x80 \xe4 \xb0"), QString::fromUtf8("\xe2\x82\xac \xc3\xa4 \xc2\xb0"));
  EXPECT_EQ(ToWinText(QString::fromUtf8("\xe2\x82\xac\xe2\x98\x83\xc2\xb0")), "\x80?\xb0");
  // A record's file name is spelt for the disk as the file dialogs spell the same characters.
  EXPECT_EQ(DiskNameOfWinText(all), FromWinText(all).toUtf8().toStdString());
}

// What ToWinText would turn into '?' is found, and nothing else: ó and the bytes 0x80..0x9F have
// their characters, Ł, ź and Cyrillic letters do not.
TEST(WinText, TheFirstCharacterWithoutAByteIsFound) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(appcommon::FirstNonWinChar(FromWinText(all)), -1);
  EXPECT_EQ(appcommon::FirstNonWinChar(QString()), -1);
  EXPECT_EQ(appcommon::FirstNonWinChar(QString::fromUtf8("\xc5\x81\xc3\xb3" "d\xc5\xba Bus")), 0);  // "Łódź Bus"
  EXPECT_EQ(appcommon::FirstNonWinChar(QString::fromUtf8("\xc3\xb3" "d\xc5\xba")), 2);
  EXPECT_EQ(appcommon::FirstNonWinChar(QString::fromUtf8("// \xd0\xbf\xd1\x80\xd0\xb8")), 3);  // "// при"
}

}  // namespace test_apps_common_wintext_test
