#include <gtest/gtest.h>

#include <QApplication>
#include <QFileSystemModel>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <QtTest/QTest>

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
// beside it; a text that no entry shows is the name it spells, unless it holds U+FFFD, which only
// shows a letter the dialog cannot read: then it is refused with a word, as is a text that two
// entries show as, and one holding a NUL (the system would read the name up to it).
TEST(DialogText, StandsForThePathOnDiskItWasShownFor) {
  const std::string root = MakeTempFolder("shown");
  const std::string folder = root + "s5-\xE4";  // not UTF-8
  std::filesystem::create_directory(folder);
  for (const char* name : {"bad-\xE4.vif", "twin-\xE4.vif", "twin-\xE5.vif", "zug-\xC3\xA4.vif",
                           "real-\xEF\xBF\xBD.vif", "real-\xE4.vif"})
    WriteFileBytes(folder + "/" + name, "x");
  WriteFileBytes(root + "a", "x");
  const auto shown = [](const std::string& path) { return platform::FromDiskName(path); };
  const std::string twoFiles = "stands for 2 files";
  const std::string typeTheLetter = "Type the letter in place of \xEF\xBF\xBD";
  struct Case {
    const char* what;
    QString text;
    std::vector<std::string> known;
    std::string path;     // empty: refused
    std::string refusal = {};  // a part of why
  };
  const Case cases[] = {
      {"a folder and a file that are not UTF-8", shown(folder + "/bad-\xE4.vif"), {}, folder + "/bad-\xE4.vif"},
      {"a UTF-8 name as it is", shown(folder + "/zug-\xC3\xA4.vif"), {}, folder + "/zug-\xC3\xA4.vif"},
      {"a new UTF-8 name in the folder", shown(folder + "/new-\xC3\xA4.vif"), {}, folder + "/new-\xC3\xA4.vif"},
      {"a new name holding U+FFFD", shown(folder + "/new-\xE4.vif"), {}, "", typeTheLetter},
      {"a shown name edited into a new one", shown(folder + "/bad-\xE4.vif").replace(".vif", "2.vif"),
       {folder, folder + "/bad-\xE4.vif"}, "", typeTheLetter},
      {"a folder holding U+FFFD that is not there", shown(root + "s6-\xE4/bad.vif"), {}, "", typeTheLetter},
      {"the known one of two alike", shown(folder + "/twin-\xE5.vif"), {folder, folder + "/twin-\xE5.vif"},
       folder + "/twin-\xE5.vif"},
      {"the known folder, then the entry", shown(folder + "/bad-\xE4.vif"), {folder}, folder + "/bad-\xE4.vif"},
      {"two alike, none known", shown(folder + "/twin-\xE4.vif"), {}, "", twoFiles},
      {"U+FFFD the disk holds itself", shown(folder + "/real-\xEF\xBF\xBD.vif"), {}, folder + "/real-\xEF\xBF\xBD.vif"},
      {"dots of the text", shown(folder + "/../s5-\xE4/./bad-\xE4.vif"), {}, folder + "/bad-\xE4.vif"},
      {"a NUL after the name of a file", shown(root + "a") + QChar(0) + "b.vif", {root + "a"}, "",
       "holds a NUL character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path, problem;
    const bool taken = appcommon::DiskPathOfShown(c.text, c.known, path, problem);
    EXPECT_EQ(taken, !c.path.empty()) << problem;
    if (taken) {
      EXPECT_EQ(path, c.path);
    } else {
      EXPECT_NE(problem.find(c.refusal), std::string::npos) << problem;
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

// Runs the dialog itself and answers it from its own loop as an author does: `clicked` (when not
// empty) double-clicked in the dialog's list, then each of `typed` typed into its name field and
// confirmed with Return (a folder's path enters it). A box of the dialog's own is closed; a dialog
// still open after the last answer is cancelled.
bool ChooseByClickAndTyping(QFileDialog& dialog, const std::string& folder, const QString& clicked,
                            const std::vector<QString>& typed, appcommon::TChosenFile& chosen) {
  QTimer::singleShot(0, &dialog, [&dialog, &clicked, &typed] {
    if (!clicked.isEmpty()) {
      auto* model = dialog.findChild<QFileSystemModel*>();
      ASSERT_NE(model, nullptr);
      QAbstractItemView* view = nullptr;
      for (const char* name : {"listView", "treeView"})
        if (auto* v = dialog.findChild<QAbstractItemView*>(name); v && v->isVisible()) view = v;
      ASSERT_NE(view, nullptr);
      const QString path = dialog.directory().absoluteFilePath(clicked);
      // The list fills as the model reads the folder.
      ASSERT_TRUE(QTest::qWaitFor([&] { return view->visualRect(model->index(path)).isValid(); }, 5000))
          << path.toStdString();
      const QPoint at = view->visualRect(model->index(path)).center();
      QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    }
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

// An open dialog for an existing file, or a save dialog for any name, as the documents' dialogs are.
void SetDocumentMode(QFileDialog& dialog, QFileDialog::AcceptMode mode) {
  dialog.setAcceptMode(mode);
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
}

bool ChooseByTyping(QFileDialog& dialog, const std::string& folder, const std::vector<QString>& typed,
                    appcommon::TChosenFile& chosen) {
  return ChooseByClickAndTyping(dialog, folder, QString(), typed, chosen);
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
    SetDocumentMode(dialog, c.mode);
    appcommon::TChosenFile chosen;
    const bool taken = ChooseByTyping(dialog, c.start, c.typed, chosen);
    EXPECT_EQ(taken, !c.chosen.empty());
    if (taken) {
      EXPECT_EQ(chosen.Path, c.chosen);
    }
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
  }
}

// A folder the dialog cannot show (a part of its path is not UTF-8) opens as its nearest folder
// that it can show. A file listed there, clicked or typed, is that file; a name or a path that
// folder does not hold, typed alone, is the one of the folder it stands for, and so is the whole
// path typed as the dialog shows it. A path typed in another folder that leads into the folder
// shown in its place is the path it spells. The author is told which folder's name the dialog cannot
// read. A name typed as a record's text shows ("bär.vif") is, where the folder lacks it in UTF-8,
// the file of its Windows-1252 bytes. A folder that is not there opens as its nearest one that is,
// and the author is told so; a name that is nowhere is not found.
TEST(FileDialog, AFolderShownInPlaceOfAnotherKeepsItsOwnFiles) {
  const std::string root = MakeTempFolder("standin");
  const std::string work = root + "s5-\xE4/vehicles";
  std::filesystem::create_directories(work + "/sub");
  std::filesystem::create_directories(root + "other");
  for (const std::string& file : {root + "listed.vif", work + "/listed.vif", work + "/only.vif",
                                  work + "/sub/deep.vif", work + "/b\xE4r.vif"})
    WriteFileBytes(file, "x");
  const auto shown = [](const std::string& p) { return platform::FromDiskName(p).toStdString(); };
  const struct {
    const char* what;
    QFileDialog::AcceptMode mode;
    std::string start;
    QString clicked;
    std::vector<QString> typed;
    std::string chosen;  // empty: the dialog takes none
    std::string box;     // a part of the box the author is shown; empty: none
  } cases[] = {
      {"open, a file the shown folder lists, clicked", QFileDialog::AcceptOpen, work, "listed.vif", {},
       root + "listed.vif",
       "cannot show the folder " + shown(work) + "/: the name of the folder " + shown(root + "s5-\xE4/") +
           " is not UTF-8. It opens in " + root + " instead: a file listed there is that file"},
      {"open, a file the shown folder lists, typed", QFileDialog::AcceptOpen, work, {}, {"listed.vif"},
       root + "listed.vif", ""},
      {"open, a name the shown folder lacks", QFileDialog::AcceptOpen, work, {}, {"only.vif"}, work + "/only.vif",
       ""},
      {"open, a path the shown folder lacks", QFileDialog::AcceptOpen, work, {}, {"sub/deep.vif"},
       work + "/sub/deep.vif", ""},
      {"open, the whole path as the dialog shows it", QFileDialog::AcceptOpen, work, {},
       {platform::FromDiskName(work + "/only.vif")}, work + "/only.vif", ""},
      {"open, a record's text of a name that is not UTF-8", QFileDialog::AcceptOpen, work, {},
       {QString::fromUtf8("b\xC3\xA4r.vif")}, work + "/b\xE4r.vif", ""},
      {"save, a new name", QFileDialog::AcceptSave, work, {}, {"new.vif"}, work + "/new.vif", ""},
      {"save, a path typed in another folder into the shown one", QFileDialog::AcceptSave, work, {},
       {platform::FromDiskName(root + "other"), "../typed.vif"}, root + "typed.vif", ""},
      {"save, the shown folder's path typed in another folder", QFileDialog::AcceptSave, work, {},
       {platform::FromDiskName(root + "other"), platform::FromDiskName(root + "whole.vif")}, root + "whole.vif", ""},
      {"open, a name that is nowhere", QFileDialog::AcceptOpen, work, {}, {"none.vif"}, "",
       shown(work) + "/none.vif was not found."},
      {"open, a folder that is not there", QFileDialog::AcceptOpen, root + "removed/deeper", {}, {"listed.vif"},
       root + "listed.vif",
       "The folder " + root + "removed/deeper/ is not there. The file dialog opens in " +
           root + " instead."},
      {"save, a folder that is not there", QFileDialog::AcceptSave, root + "removed", {}, {"new.vif"},
       root + "new.vif", "The folder " + root + "removed/ is not there"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QFileDialog dialog(nullptr, "Test");
    SetDocumentMode(dialog, c.mode);
    appcommon::TChosenFile chosen;
    const bool taken = ChooseByClickAndTyping(dialog, c.start, c.clicked, c.typed, chosen);
    EXPECT_EQ(taken, !c.chosen.empty());
    if (taken) {
      EXPECT_EQ(chosen.Path, c.chosen);
    }
    if (c.box.empty()) {
      EXPECT_EQ(Boxes(), std::vector<std::string>{});
    } else {
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_NE(Boxes()[0].find(c.box), std::string::npos) << Boxes()[0];
    }
  }
}

}  // namespace test_apps_common_filedialog_test
