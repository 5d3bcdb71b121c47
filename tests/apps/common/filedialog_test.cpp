#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QString>
#include <QTimer>

#include <filesystem>
#include <string>
#include <vector>

#include "apps/common/filedialog.h"
#include "platform/platform.h"
#include "platform/wintext.h"
#include "tests/support/dialog_typing.h"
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

// The boxes of the program shown while a dialog ran.
std::vector<std::string>& Boxes() {
  static std::vector<std::string> boxes;
  return boxes;
}

// Runs the dialog itself and answers it from its own loop as an author does with the keyboard: each
// of `typed` typed into its name field and confirmed with Return (a folder's path enters it). A box
// of the dialog's own is closed; a dialog still open after the last answer is cancelled.
bool ChooseByTyping(QFileDialog& dialog, const std::string& folder, const std::vector<QString>& typed,
                    appcommon::TChosenFile& chosen) {
  QTimer::singleShot(0, &dialog, [&dialog, &typed] {
    auto* edit = dialog_typing::NameField(dialog);
    ASSERT_NE(edit, nullptr);
    for (const QString& text : typed) {
      if (!dialog.isVisible()) break;
      dialog_typing::TypeName(dialog, *edit, text);
      QTimer::singleShot(0, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->reject();
      });
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(edit, &press);
    }
    if (dialog.isVisible()) dialog.reject();
  });
  appcommon::SetFileDialogRunner(nullptr);
  Boxes().clear();
  platform::SetMessageBoxSink([](const std::string&, const std::string& text) { Boxes().push_back(text); });
  const bool taken = appcommon::ChooseDiskFile(dialog, "Test", folder, {}, chosen);
  platform::SetMessageBoxSink(nullptr);
  return taken;
}

// The open and the save dialog follow the folder the author goes to: there a name that is not
// UTF-8, which the dialog does not list, is taken as it shows and is that file on the disk, also
// when the dialog opened in a folder of UTF-8 names only. In a folder of UTF-8 names only the open
// dialog refuses a name that is not there itself, as before, also after a folder it took any name in.
TEST(FileDialog, FollowsTheFolderTheAuthorGoesTo) {
  const std::string root = MakeTempFolder("follow");
  const std::string plain = root + "plain", mixed = root + "mixed", other = root + "other";
  for (const std::string& folder : {plain, mixed, other}) std::filesystem::create_directory(folder);
  WriteFileBytes(plain + "/zug.vif", "x");
  WriteFileBytes(mixed + "/bad-\xE4.vif", "x");
  WriteFileBytes(other + "/ok.vif", "x");
  const QString badShown = platform::FromDiskName("bad-\xE4.vif");
  const auto path = [](const std::string& p) { return platform::FromDiskName(p); };
  const struct {
    const char* what;
    QFileDialog::AcceptMode mode;
    std::string start;
    std::vector<QString> typed;
    std::string chosen;  // empty: the dialog takes none
  } cases[] = {
      {"open, into a folder with a name not UTF-8", QFileDialog::AcceptOpen, plain, {path(mixed), badShown},
       mixed + "/bad-\xE4.vif"},
      {"save, into a folder with a name not UTF-8", QFileDialog::AcceptSave, plain, {path(mixed), badShown},
       mixed + "/bad-\xE4.vif"},
      {"open, a name there in UTF-8", QFileDialog::AcceptOpen, mixed, {path(other), "ok.vif"}, other + "/ok.vif"},
      {"open, a name not there in UTF-8 only", QFileDialog::AcceptOpen, mixed, {path(other), "gone.vif"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QFileDialog dialog(nullptr, "Test");
    dialog.setAcceptMode(c.mode);
    dialog.setFileMode(c.mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    appcommon::TChosenFile chosen;
    const bool taken = ChooseByTyping(dialog, c.start, c.typed, chosen);
    EXPECT_EQ(taken, !c.chosen.empty());
    if (taken) {
      EXPECT_EQ(chosen.Path, c.chosen);
    }
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
  }
}

}  // namespace test_apps_common_filedialog_test
