#include <gtest/gtest.h>

#include <QString>

#include <filesystem>
#include <string>
#include <vector>

#include "apps/common/filedialog.h"
#include "platform/wintext.h"
#include "tests/support/test_support.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_apps_common_filedialog_test {

using testing_support::MakeTempFolder;
using testing_support::WriteFileBytes;

// A dialog's text stands for the path on disk it was shown for: a part the dialog shows with
// U+FFFD is the entry that shows so (the known one first), never a new name spelt with U+FFFD
// beside it; a text that no entry shows is the name it spells.
TEST(DialogText, StandsForThePathOnDiskItWasShownFor) {
  const std::string root = MakeTempFolder("shown");
  const std::string folder = root + "s5-\xE4";  // not UTF-8
  std::filesystem::create_directory(folder);
  for (const char* name : {"bad-\xE4.vif", "twin-\xE4.vif", "twin-\xE5.vif", "zug-\xC3\xA4.vif",
                           "real-\xEF\xBF\xBD.vif", "real-\xE4.vif"})
    WriteFileBytes(folder + "/" + name, "x");
  const auto shown = [](const std::string& path) { return platform::FromDiskName(path); };
  struct Case {
    const char* what;
    QString text;
    std::vector<std::string> known;
    std::string path;  // empty: refused
  };
  const Case cases[] = {
      {"a folder and a file that are not UTF-8", shown(folder + "/bad-\xE4.vif"), {}, folder + "/bad-\xE4.vif"},
      {"a UTF-8 name as it is", shown(folder + "/zug-\xC3\xA4.vif"), {}, folder + "/zug-\xC3\xA4.vif"},
      {"a new name in the folder", shown(folder + "/new-\xE4.vif"), {}, folder + "/new-\xEF\xBF\xBD.vif"},
      {"the known one of two alike", shown(folder + "/twin-\xE5.vif"), {folder, folder + "/twin-\xE5.vif"},
       folder + "/twin-\xE5.vif"},
      {"the known folder, then the entry", shown(folder + "/bad-\xE4.vif"), {folder}, folder + "/bad-\xE4.vif"},
      {"two alike, none known", shown(folder + "/twin-\xE4.vif"), {}, ""},
      {"U+FFFD the disk holds itself", shown(folder + "/real-\xEF\xBF\xBD.vif"), {}, folder + "/real-\xEF\xBF\xBD.vif"},
      {"dots of the text", shown(folder + "/../s5-\xE4/./bad-\xE4.vif"), {}, folder + "/bad-\xE4.vif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path, problem;
    const bool taken = appcommon::DiskPathOfShown(c.text, c.known, path, problem);
    EXPECT_EQ(taken, !c.path.empty()) << problem;
    if (taken) {
      EXPECT_EQ(path, c.path);
    } else {
      EXPECT_NE(problem.find("stands for 2 files"), std::string::npos) << problem;
    }
  }
}

// A file whose name is not UTF-8 is kept in the record by its bytes, and found again as that file,
// unless a file beside it has the UTF-8 name of the same text: the record would find that one, and
// the file is refused, naming it. A UTF-8 name is found first and is always taken.
TEST(RecordFile, ANameNotUtf8IsRefusedWhereTheRecordWouldFindAnotherFile) {
  const std::string folder = MakeTempFolder("record") + "sfx/";
  std::filesystem::create_directory(folder);
  const appcommon::TRecordFileRules rules{"Test", "building", 40, {}};
  const struct {
    std::vector<std::string> files;  // in the folder; the first is chosen
    std::string twin;                // the file the record would find instead; empty: taken
  } cases[] = {
      {{"b\xE4ll.wav"}, ""},
      {{"b\xE4ll.wav", "b\xC3\xA4ll.wav"}, "b\xC3\xA4ll.wav"},
      {{"b\xC3\xA4ll.wav", "b\xE4ll.wav"}, ""},
      {{"mixed-\xC3\xA4\xE4.wav"}, ""},
      {{"mixed-\xC3\xA4\xE4.wav", "mixed-\xC3\x83\xC2\xA4\xC3\xA4.wav"},
       "mixed-\xC3\x83\xC2\xA4\xC3\xA4.wav"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.files[0]);
    for (const auto& stale : std::filesystem::directory_iterator(folder)) std::filesystem::remove(stale.path());
    for (const std::string& file : c.files) WriteFileBytes(folder + file, "RIFF");
    const std::string problem = appcommon::RecordFileProblem(rules, folder + c.files[0], "choose it");
    if (c.twin.empty())
      EXPECT_EQ(problem, "");
    else
      EXPECT_EQ(problem, "its name reads in the file as that of " + c.twin +
                             " beside it, which the building would take instead");
  }
}

}  // namespace test_apps_common_filedialog_test
