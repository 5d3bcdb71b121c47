// Starting an editor's main window in a test: a base folder for it, and a run of its main loop in
// which the test body runs once.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTabWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "apps/common/controls.h"
#include "apps/common/filedialog.h"
#include "engine/files/languages.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace editor_test {

// The boxes a form showed: caption and text of each, as the author reads them.
using TBoxes = std::vector<std::pair<std::string, std::string>>;

// A start-up that stopped leaves its window visible without frames, and closing the window is the
// end of the program (the application quits when its last window closes).
template <class Form>
void ExpectStoppedWindowThatClosesTheProgram(Form& form) {
  EXPECT_FALSE(form.terminated());
  EXPECT_EQ(form.frames(), 0u);
  EXPECT_TRUE(form.isVisible());
  // The program's run loop, as its main function enters it; the window is closed from inside it.
  // Should the loop not end, the guard ends it with another code.
  QTimer closer, guard;
  closer.setSingleShot(true);
  guard.setSingleShot(true);
  QObject::connect(&closer, &QTimer::timeout, &form, [&form] { form.close(); });
  QObject::connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
  closer.start(20);
  guard.start(10000);
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(form.isVisible());
}

// A start-up step that fails, and how a base folder made by MakeEditorBase is made to fail it.
struct FailedStart {
  std::string name;
  int step;
  std::function<void(const std::string& base)> make;
};
inline void PrintTo(const FailedStart& f, std::ostream* os) { *os << f.name; }
inline std::string FailedStartName(const ::testing::TestParamInfo<FailedStart>& info) { return info.param.name; }

// The failures of the start-up steps both editors have, each with the program's number of its
// step: an ini file that cannot be read, a base folder that is not there, an ini file whose first
// line is empty (the base folder "\" is the root folder, which holds no languages), no language
// file, no work folder.
inline std::vector<FailedStart> SharedStartFailures(const std::string& iniName, const std::string& workFolder,
                                                    int folderStep, int languageStep, int workStep) {
  using testing_support::WriteFileBytes;
  return {
      {"IniUnreadable", folderStep,
       [iniName](const std::string& base) {
         std::filesystem::remove(base + iniName);
         std::filesystem::create_directory(base + iniName);
       }},
      {"BaseFolderMissing", folderStep,
       [iniName](const std::string& base) { WriteFileBytes(base + iniName, base + "nowhere\r\n"); }},
      {"IniFirstLineEmpty", languageStep,
       [iniName](const std::string& base) { WriteFileBytes(base + iniName, "\r\n"); }},
      {"NoLanguageFile", languageStep,
       [](const std::string& base) {
         for (const char* file : {"ui/English.lgd", "ui/Deutsch.lgd"}) std::filesystem::remove(base + file);
       }},
      {"WorkFolderMissing", workStep,
       [workFolder](const std::string& base) { std::filesystem::remove_all(base + workFolder); }},
  };
}

// Clicks `button` with every file dialog it opens answered by `file`.
inline void ClickWithDialogAnswer(QAbstractButton* button, const std::string& file) {
  appcommon::SetFileDialogRunner([&file](QFileDialog&, QString& chosen) {
    chosen = QString::fromStdString(file);
    return true;
  });
  button->click();
  appcommon::SetFileDialogRunner(nullptr);
}

// Picks the item `name` of a list as an author does, with the mouse in the list's popup (the
// building editor's language list takes no keys).
inline void PickWithTheMouse(QComboBox* list, const QString& name) {
  list->showPopup();
  QAbstractItemView* view = list->view();
  const QModelIndex item = view->model()->index(list->findText(name), 0);
  ASSERT_TRUE(item.isValid()) << name.toStdString();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item).center());
  ASSERT_EQ(list->currentText(), name);
}

// Every entry under `folder` with its size and the time of its last change, in a fixed order: two
// of them are equal when nothing under the folder was written.
inline std::vector<std::string> FileTree(const std::string& folder) {
  std::vector<std::string> tree;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    std::error_code ec;
    const auto size = e.is_regular_file(ec) ? e.file_size(ec) : 0;
    tree.push_back(e.path().string() + " " + std::to_string(size) + " " +
                   std::to_string(e.last_write_time(ec).time_since_epoch().count()));
  }
  std::sort(tree.begin(), tree.end());
  return tree;
}

// What an author's mouse reaches in a window: a click on every page tab and every button (each
// page's own too, as they are reached once their page shows), a double-click and a
// shift-right-click on the first file cell of every grid, and a right-button drag over the 3D view.
inline void ClickEverything(QWidget& form, QWindow* view) {
  for (QTabBar* bar : form.findChildren<QTabBar*>())
    for (int i = 0; i < bar->count(); ++i) QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
  for (QAbstractButton* b : form.findChildren<QAbstractButton*>())
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
  for (QTableWidget* grid : form.findChildren<QTableWidget*>()) {
    const QPoint cell(grid->columnViewportPosition(1) + 3, grid->rowViewportPosition(1) + 3);
    // The move goes to the widget directly: QTest would move the display's pointer, which every
    // program on the display shares (and whose move reaches the window under it, if any, later).
    QMouseEvent move(QEvent::MouseMove, cell, grid->viewport()->mapToGlobal(cell), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &move);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseClick(grid->viewport(), Qt::RightButton, Qt::ShiftModifier, cell);
  }
  if (view) {
    QTest::mousePress(view, Qt::RightButton, {}, QPoint(20, 20));
    QTest::mouseMove(view, QPoint(60, 50));
    QTest::mouseRelease(view, Qt::RightButton, {}, QPoint(60, 50));
  }
}

// Loads the two language files of the base folder `base`, runs a form unit's end and expects it to
// free every language and text (the lists stay, empty).
inline void ExpectUnitEndFreesTheLanguages(const std::string& base, void (*unitEnd)()) {
  LoadLanguages(base + "ui\\");
  ASSERT_EQ(Languages.Count, 2);
  ASSERT_GT(LanguageTexts.Count, 0);
  unitEnd();
  EXPECT_EQ(Languages.Count, 0);
  EXPECT_EQ(LanguageTexts.Count, 0);
  EXPECT_EQ(CurrentLanguage, nullptr);
}

// Types `text` into a control key by key, as a keyboard of another layout would: each key carries
// its character and no key code (QTest's key clicks know only the Latin-1 keys).
inline void TypeText(QWidget* control, const QString& text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(control, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(control, &release);
  }
}

// Opens a grid cell's editor as an author does: the cell's page comes to the front, and the editor
// opens on the cell. Returns the editor (nullptr, with a failure, when none opened).
inline QLineEdit* OpenCellEditor(QTableWidget* grid, int col, int row) {
  for (QWidget* w = grid; w; w = w->parentWidget())
    for (QTabWidget* tabs : grid->window()->findChildren<QTabWidget*>())
      if (tabs->indexOf(w) >= 0) tabs->setCurrentWidget(w);
  grid->setCurrentCell(row, col);
  grid->scrollToItem(grid->item(row, col));
  grid->editItem(grid->item(row, col));
  QLineEdit* editor = nullptr;
  for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
    if (e->isVisible()) editor = e;
  EXPECT_NE(editor, nullptr) << "no editor for cell " << col << "," << row;
  return editor;
}

// Types `text` into a grid cell as an author does: the cell's editor opens, the text replaces what
// it holds and Enter closes it.
inline void TypeIntoCell(QTableWidget* grid, int col, int row, const QString& text) {
  QLineEdit* editor = OpenCellEditor(grid, col, row);
  if (!editor) return;
  editor->selectAll();
  QTest::keyClicks(editor, text);
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();  // the delegate commits the text and closes the editor queued
}

// The ways text comes into an edit other than by its plain keys, each by the edit's own path: a
// paste (the edit inserts the clipboard's text, as insert() does), a drop, and an input method's
// commit (how a keyboard of composed letters types; it may carry any character, a tab too). None
// goes through the display's clipboard, which every program on the display shares: a test program
// running beside this one could take it over between the copy and the paste.
struct TPasteWay {
  const char* Name;
  std::function<void(QLineEdit*, const QString&)> Put;
};
inline const std::vector<TPasteWay>& PasteWays() {
  static const std::vector<TPasteWay> ways = {
      {"pasted", [](QLineEdit* edit, const QString& text) { edit->insert(text); }},
      {"dropped",
       [](QLineEdit* edit, const QString& text) {
         QMimeData data;
         data.setText(text);
         // Past the end of the text: dropped there, as the paste puts it at the cursor. The drag
         // enters the edit first, or the drop is not delivered.
         const QPoint at(edit->width() - 2, edit->height() / 2);
         QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(edit, &enter);
         QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(edit, &move);
         QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(edit, &drop);
       }},
      {"committed by an input method",
       [](QLineEdit* edit, const QString& text) {
         QInputMethodEvent commit;
         commit.setCommitString(text);
         QApplication::sendEvent(edit, &commit);
       }},
  };
  return ways;
}

// The ways an author undoes and redoes a change in an edit: the keys, and the edit's context menu
// (its item, as the menu offers it: a disabled item does nothing).
struct TUndoWay {
  const char* Name;
  std::function<void(QLineEdit*)> Undo, Redo;
};
// Triggers the item of the edit's context menu whose text (its shortcut aside) is `item`.
inline void TriggerMenuItem(QLineEdit* edit, const QString& item) {
  std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
  QAction* action = nullptr;
  for (QAction* a : menu->actions())
    if (a->text().section('\t', 0, 0) == item) action = a;
  ASSERT_NE(action, nullptr) << item.toStdString();
  action->trigger();
}
inline const std::vector<TUndoWay>& UndoWays() {
  static const std::vector<TUndoWay> ways = {
      {"keys", [](QLineEdit* edit) { QTest::keySequence(edit, QKeySequence::Undo); },
       [](QLineEdit* edit) { QTest::keySequence(edit, QKeySequence::Redo); }},
      {"context menu", [](QLineEdit* edit) { TriggerMenuItem(edit, "&Undo"); },
       [](QLineEdit* edit) { TriggerMenuItem(edit, "&Redo"); }},
  };
  return ways;
}

// The note beside an edit, on its window (nullptr before the first).
inline QLabel* FieldNote(QLineEdit* edit) {
  return edit->window()->findChild<QLabel*>(appcommon::kFieldNoteName, Qt::FindDirectChildrenOnly);
}

// Expects the note `text` shown beside the edit, under it or, where the window ends below it,
// over it.
inline void ExpectNote(QLineEdit* edit, const QString& text, const std::string& after) {
  QLabel* note = FieldNote(edit);
  ASSERT_NE(note, nullptr) << after;
  EXPECT_TRUE(note->isVisible()) << after;
  EXPECT_EQ(note->text(), text) << after;
  const QRect at(edit->mapTo(edit->window(), QPoint(0, 0)), edit->size());
  EXPECT_TRUE(note->geometry().top() == at.bottom() + 1 || note->geometry().bottom() == at.top() - 1) << after;
}

// A paste or a drop holding a line break or a tab leaves a one-line edit's text as it was and
// shows the one-line note; one the edit takes hides the note again and is taken out after.
inline void ExpectOneLineRefusals(QLineEdit* edit) {
  SCOPED_TRACE(edit->objectName().toStdString());
  edit->end(false);
  const QString before = edit->text();
  for (const TPasteWay& way : PasteWays()) {
    for (const char* text : {"Haus\nam See", "Haus\r\n", "Haus\tam See", "\t"}) {
      way.Put(edit, text);
      EXPECT_EQ(edit->text(), before) << way.Name << " " << testing::PrintToString(std::string(text));
      ExpectNote(edit, appcommon::kOneLineNote, way.Name);
    }
    way.Put(edit, "7");
    EXPECT_EQ(edit->text(), before + "7") << way.Name;
    ASSERT_NE(FieldNote(edit), nullptr);
    EXPECT_FALSE(FieldNote(edit)->isVisible()) << way.Name;
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_Backspace);
    ASSERT_EQ(edit->text(), before);
  }
}

// A character the text edit refuses, typed, and then pasted and dropped within other text: each
// leaves the text as it was and shows the note beside the edit; a character the edit takes hides
// the note again. Line breaks and tabs are refused as in every one-line edit.
inline void ExpectRefusalsShowTheNote(QLineEdit* edit) {
  SCOPED_TRACE(edit->objectName().toStdString());
  edit->setFocus();
  edit->end(false);
  const QString before = edit->text();
  TypeText(edit, QString::fromUtf8("\xd0\x96"));  // "Ж"
  EXPECT_EQ(edit->text(), before);
  ExpectNote(edit, appcommon::kWinTextNote, "typed");
  TypeText(edit, "x");
  EXPECT_EQ(edit->text(), before + "x");
  ASSERT_NE(FieldNote(edit), nullptr);
  EXPECT_FALSE(FieldNote(edit)->isVisible());
  for (const TPasteWay& way : PasteWays()) {
    way.Put(edit, QString::fromUtf8("Haus \xd0\x94\xd0\xbe\xd0\xbc"));  // "Haus Дом"
    EXPECT_EQ(edit->text(), before + "x") << way.Name;
    ExpectNote(edit, appcommon::kWinTextNote, way.Name);
  }
  // Back to the text it had, as the author would take the letter out (a form keeps what is
  // edited, not what is set). A drop put the cursor where it pointed.
  edit->end(false);
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), before);
  ExpectOneLineRefusals(edit);
}

// While it lives, the forms' Yes/No questions are answered with Answer and kept in Asked.
class AnsweredQuestions {
 public:
  explicit AnsweredQuestions(bool answer) : Answer(answer) {
    current_ = this;
    platform::SetQuestionSink([](const std::string&, const std::string& text) {
      current_->Asked.push_back(text);
      return current_->Answer;
    });
  }
  ~AnsweredQuestions() {
    platform::SetQuestionSink(nullptr);
    current_ = nullptr;
  }
  AnsweredQuestions(const AnsweredQuestions&) = delete;
  AnsweredQuestions& operator=(const AnsweredQuestions&) = delete;

  bool Answer;
  std::vector<std::string> Asked;

 private:
  static inline AnsweredQuestions* current_ = nullptr;
};

// A fresh base folder with the given subfolders, an English and a German language file in "ui",
// and the ini file `iniName` naming the folder; the folder becomes the current one. Returns it
// with a trailing '/'.
inline std::string MakeEditorBase(const std::string& tag, std::initializer_list<const char*> subfolders,
                                  const std::string& iniName) {
  const std::string base = testing_support::MakeTempFolder(tag);
  std::filesystem::create_directory(base + "ui");
  for (const char* sub : subfolders) std::filesystem::create_directory(base + sub);
  testing_support::WriteFileBytes(base + "ui/English.lgd", "HELLO\r\nHello\r\n@@\r\n^^\r\n");
  testing_support::WriteFileBytes(base + "ui/Deutsch.lgd", "HELLO\r\nHallo\r\n@@\r\n^^\r\n");
  // The ini names the base folder without its trailing '/'.
  testing_support::WriteFileBytes(base + iniName, base.substr(0, base.size() - 1) + "\r\n");
  EXPECT_EQ(chdir(base.c_str()), 0);
  return base;
}

// Runs the form's start-up and main loop; `body` runs once from inside the loop after `frames`
// frames, then the window closes. Start-up must run through and the body must have run.
template <class Form>
void RunEditorForm(Form& form, const std::function<void(Form&)>& body, unsigned long frames) {
  bool ran = false;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, &form, [&] {
    if (ran || form.frames() < frames) return;
    ran = true;
    body(form);
    form.close();
  });
  timer.start(5);
  form.FormCreate();
  ASSERT_EQ(form.failedStep(), 0);
  ASSERT_TRUE(ran);
}

// The ways a shown window is shown again: a restore from the task bar, with a show event the
// window system sends (spontaneous), and a program's own hide and show.
struct TShowAgain {
  const char* Name;
  std::function<void(QWidget&)> Show;
};
inline const std::vector<TShowAgain>& ShowsAgain() {
  static const std::vector<TShowAgain> shows = {
      {"spontaneous show event",
       [](QWidget& w) {
         QShowEvent e;
         QSpontaneKeyEvent::setSpontaneous(&e);
         QApplication::sendEvent(&w, &e);
       }},
      {"hidden and shown",
       [](QWidget& w) {
         w.hide();
         w.show();
       }},
  };
  return shows;
}

}  // namespace editor_test
