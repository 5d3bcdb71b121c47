// What both editors share of their fields (the name per language, the number fields' save check):
// each behaviour's test body once, run by each program's test through a small adapter for its form.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "apps/common/names.h"
#include "platform/stringgrid.h"
#include "platform/wintext.h"
#include "tests/support/editor_form.h"
#include "tests/support/test_support.h"

namespace editor_fields {

// A program's form as the shared bodies drive it.
struct TFieldsForm {
  QWidget* Form = nullptr;
  std::string Caption;   // of its boxes: "Vadrel"
  std::string Document;  // as its refusals name it: "vehicle"
  QComboBox* Language = nullptr;
  QLineEdit* Name = nullptr;
  const appcommon::TNameTable* Names = nullptr;  // the form's name per language
  QAbstractButton* Save = nullptr;
  QAbstractButton* LoadIt = nullptr;
  editor_test::TBoxes* Boxes = nullptr;  // the boxes the form showed
  // Selects the list item of a file in the work folder and clicks "Load it".
  std::function<void(const std::string& file)> LoadFromTheList;
};

// A saved document as these tests compare it: the file's head, the name entries, and the rest of
// the record's bytes.
struct TSavedNames {
  std::string Head;
  appcommon::TNameTable Names{};
  std::string Rest;
};
using TReadBack = std::function<TSavedNames(const std::string& path)>;

// The saved names of a document record (its names in front, Names[20]) and its file's head.
template <class Info>
TSavedNames SavedNamesOf(const Info& info, const std::string& head) {
  TSavedNames s;
  s.Head = head;
  for (size_t i = 0; i < s.Names.size(); ++i) s.Names[i] = info.Names[i];
  s.Rest.assign(reinterpret_cast<const char*>(&info) + sizeof(info.Names), sizeof(info) - sizeof(info.Names));
  return s;
}

inline bool SameEntry(const TLanguageName& a, const TLanguageName& b) {
  return a.Language.str() == b.Language.str() && a.Name.str() == b.Name.str();
}

// Expects the document at `path` saved with the entry of `language` named `name` (and, where
// given, the head `head`), every other entry and byte as in `before`.
inline void ExpectSavedWithTheName(const TReadBack& read, const std::string& path, const TSavedNames& before,
                                   const std::string& language, const std::string& name,
                                   const std::string* head = nullptr) {
  const TSavedNames after = read(path);
  if (head) {
    EXPECT_EQ(after.Head, *head);
  }
  bool found = false;
  for (size_t i = 0; i < after.Names.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    if (before.Names[i].Language.str() == language) {
      found = true;
      EXPECT_EQ(after.Names[i].Language.str(), language);
      EXPECT_EQ(after.Names[i].Name.str(), name);
    } else {
      EXPECT_TRUE(SameEntry(after.Names[i], before.Names[i]));
    }
  }
  EXPECT_TRUE(found) << language;
  EXPECT_TRUE(after.Rest == before.Rest);  // every other field keeps its bytes
}

// The window is shown again on every restore from the task bar, with a show event the window
// system sends (spontaneous), and a program's own hide and show sends one too. Either keeps the
// language picked and its name in the edit, so the next keys change that language's name alone.
// `file` (at `path`) holds "Deutsch" and "English", the English name being `englishName`.
inline void ExpectAShowEventKeepsThePickedLanguage(const TFieldsForm& f, const std::string& file,
                                                   const std::string& path, const QString& englishName,
                                                   const TReadBack& read) {
  const TSavedNames before = read(path);
  f.LoadFromTheList(file);
  ASSERT_EQ(f.Language->currentText(), "Deutsch");
  editor_test::PickWithTheMouse(f.Language, "English");
  ASSERT_EQ(f.Language->currentText(), "English");
  ASSERT_EQ(f.Name->text(), englishName);
  const appcommon::TNameTable names = *f.Names;
  for (const auto& s : editor_test::ShowsAgain()) {
    SCOPED_TRACE(s.Name);
    s.Show(*f.Form);
    EXPECT_EQ(f.Language->count(), 2);
    EXPECT_EQ(f.Language->currentText(), "English");
    EXPECT_EQ(f.Name->text(), englishName);
    EXPECT_EQ(std::memcmp(&names, f.Names, sizeof(names)), 0);
  }
  QTest::keyClick(f.Name, Qt::Key_End);
  QTest::keyClicks(f.Name, " 2");
  QTest::mouseClick(f.Save, Qt::LeftButton);
  EXPECT_TRUE(f.Boxes->empty());
  const std::string renamed = englishName.toStdString() + " 2";
  ExpectSavedWithTheName(read, path, before, "English", renamed, &renamed);
}

// `file` (at `path`) has no entry free for English: 19 entries hold other languages' names and the
// last "Deutsch"/"Kiste". A name for English has nowhere to be kept, so the name field refuses it,
// typed, pasted or dropped, and says why beside itself: nothing typed is lost at a change of
// language or a save. "Deutsch" keeps its name as any language with an entry.
inline void ExpectANameForALanguageWithoutAFreeEntryIsRefusedWithANote(const TFieldsForm& f, const std::string& file,
                                                                       const std::string& path,
                                                                       const TReadBack& read) {
  const TSavedNames loaded = read(path);
  ASSERT_EQ(loaded.Names[19].Language.str(), "Deutsch");
  f.LoadFromTheList(file);
  ASSERT_TRUE(f.Boxes->empty());
  editor_test::PickWithTheMouse(f.Language, "English");
  ASSERT_EQ(f.Language->currentText(), "English");
  EXPECT_EQ(f.Name->text(), "");
  const QString note = "No name entry is left for English: the 20 entries hold the names of other languages.";
  f.Name->setFocus();
  QTest::keyClicks(f.Name, "Crowded");
  EXPECT_EQ(f.Name->text(), "");
  editor_test::ExpectNote(f.Name, note, "typed");
  for (const editor_test::TPasteWay& way : editor_test::PasteWays()) {
    way.Put(f.Name, "Crowded");
    EXPECT_EQ(f.Name->text(), "") << way.Name;
    editor_test::ExpectNote(f.Name, note, way.Name);
  }
  // Left empty, as the load shows it, the name blocks no save, and the document is saved as loaded.
  QTest::mouseClick(f.Save, Qt::LeftButton);
  EXPECT_TRUE(f.Boxes->empty());
  ExpectSavedWithTheName(read, path, loaded, "Deutsch", "Kiste");

  editor_test::PickWithTheMouse(f.Language, "Deutsch");
  EXPECT_EQ(f.Name->text(), "Kiste");
  QTest::keyClick(f.Name, Qt::Key_End);
  QTest::keyClicks(f.Name, " 2");
  EXPECT_EQ(f.Name->text(), "Kiste 2");
  EXPECT_FALSE(editor_test::FieldNote(f.Name)->isVisible());
  editor_test::PickWithTheMouse(f.Language, "English");
  EXPECT_EQ(f.Name->text(), "");
  QTest::mouseClick(f.Save, Qt::LeftButton);
  EXPECT_TRUE(f.Boxes->empty());
  ExpectSavedWithTheName(read, path, loaded, "Deutsch", "Kiste 2");
}

// A text field of a loaded document whose text holds characters no one-line field takes from the
// author: a tab, a line break, a byte Windows-1252 leaves unassigned (what names typed under
// another code page hold).
struct TLoadedTextCase {
  const char* Field;
  std::string Loaded;                 // the field's bytes in the file (Windows-1252)
  std::function<QLineEdit*()> Edit;   // the field's edit as the author reaches it (a cell's editor opened)
  std::function<std::string(const std::string& path)> Saved;  // the field's bytes in the file at `path`
};

// A letter Windows-1252 lacks typed, and a text holding a line break and a tab put in by every way
// but the keys, each refused with its note: the edit's text stays `text`.
inline void ExpectTheNextChangesJudged(QLineEdit* edit, const QString& text, const std::string& after) {
  edit->end(false);
  editor_test::TypeText(edit, QString::fromUtf8("\xd0\xb6"));  // "ж"
  EXPECT_EQ(edit->text(), text) << after;
  editor_test::ExpectNote(edit, appcommon::kWinTextNote, after + ", typed");
  for (const editor_test::TPasteWay& way : editor_test::PasteWays()) {
    way.Put(edit, "A\nB\tC");
    EXPECT_EQ(edit->text(), text) << after << ", " << way.Name;
    editor_test::ExpectNote(edit, appcommon::kOneLineNote, after + ", " + way.Name);
  }
}

// An undo or a redo brings back a text the edit held, also one holding a loaded character that a
// change had deleted, and the edit's next changes are judged as ever (an undo's text judged as an
// addition was called invalid, the edit kept it all the same and then took the next change
// unjudged). In turn: a letter typed at the end and the first loaded control character deleted,
// both taken; undo, redo, undo, each after taken changes; then undo after refused ones.
inline void ExpectUndoAndRedoLeaveTheFieldJudged(QLineEdit* edit, const QString& loaded) {
  const qsizetype at = std::find_if(loaded.begin(), loaded.end(),
                                    [](QChar c) { return c.category() == QChar::Other_Control; }) -
                       loaded.begin();
  ASSERT_LT(at, loaded.size());
  const QString typed = loaded + "Z", deleted = QString(typed).remove(at, 1);
  for (const editor_test::TUndoWay& way : editor_test::UndoWays()) {
    SCOPED_TRACE(way.Name);
    ASSERT_EQ(edit->text(), loaded);
    edit->end(false);
    editor_test::TypeText(edit, "Z");
    edit->setCursorPosition(static_cast<int>(at) + 1);
    QTest::keyClick(edit, Qt::Key_Backspace);
    ASSERT_EQ(edit->text(), deleted);
    way.Undo(edit);
    EXPECT_EQ(edit->text(), typed);
    EXPECT_FALSE(editor_test::FieldNote(edit) && editor_test::FieldNote(edit)->isVisible());
    way.Redo(edit);
    EXPECT_EQ(edit->text(), deleted);
    ExpectTheNextChangesJudged(edit, deleted, "after a redo");
    way.Undo(edit);
    EXPECT_EQ(edit->text(), typed);
    ExpectTheNextChangesJudged(edit, typed, "after an undo");
    way.Undo(edit);
    EXPECT_EQ(edit->text(), loaded);
    ExpectTheNextChangesJudged(edit, loaded, "after an undo past refused changes");
  }
}

// A loaded character the author deleted and then puts back by a paste, a drop or an input method
// is an addition like any other, and refused: also where the text it would leave is one the edit
// held before (the loaded text with a letter typed), and also after the program set the very text
// the edit showed (a language whose name is the one left). `file` (at `path`) names the building
// or vehicle `plainName` + U+0081 in the language `withByte`, which the name field shows at the
// load, and `plainName` (plain ASCII) in the language `plain`. An undo after the change of
// language brings nothing of the other language back. Saved, both languages are named `plainName`.
inline void ExpectADeletedLoadedCharacterPutBackIsRefused(const TFieldsForm& f, const std::string& file,
                                                          const std::string& path, const TReadBack& read,
                                                          const std::string& withByte, const std::string& plain,
                                                          const std::string& plainName) {
  const TSavedNames before = read(path);
  const QString name = QString::fromStdString(plainName), loaded = name + QChar(0x81);
  const auto putBack = [&f](const QString& shown, const std::string& after) {
    for (const editor_test::TPasteWay& way : editor_test::PasteWays()) {
      f.Name->end(false);
      way.Put(f.Name, QString(QChar(0x81)));
      EXPECT_EQ(f.Name->text(), shown) << after << ", " << way.Name;
      editor_test::ExpectNote(f.Name, appcommon::kOneLineNote, after + ", " + way.Name);
    }
  };
  // "Z" + the loaded name, then the loaded byte deleted: the byte put back at the end would leave
  // "Z" + the loaded name, a text the edit held.
  f.LoadFromTheList(file);
  ASSERT_TRUE(f.Boxes->empty());
  ASSERT_EQ(f.Language->currentText().toStdString(), withByte);
  ASSERT_EQ(f.Name->text(), loaded);
  QTest::mouseClick(f.Name, Qt::LeftButton, {}, QPoint(2, f.Name->height() / 2));
  f.Name->home(false);
  editor_test::TypeText(f.Name, "Z");
  f.Name->end(false);
  QTest::keyClick(f.Name, Qt::Key_Backspace);
  ASSERT_EQ(f.Name->text(), "Z" + name);
  putBack("Z" + name, "a text the edit held");

  // The loaded byte deleted, and the other language picked, whose name is the text left.
  f.LoadFromTheList(file);
  ASSERT_TRUE(f.Boxes->empty());
  ASSERT_EQ(f.Name->text(), loaded);
  f.Name->end(false);
  QTest::keyClick(f.Name, Qt::Key_Backspace);
  ASSERT_EQ(f.Name->text(), name);
  editor_test::PickWithTheMouse(f.Language, QString::fromStdString(plain));
  ASSERT_EQ(f.Name->text(), name);
  for (const editor_test::TUndoWay& way : editor_test::UndoWays()) {
    way.Undo(f.Name);
    EXPECT_EQ(f.Name->text(), name) << way.Name;
  }
  putBack(name, "after a change of language to the same text");
  QTest::mouseClick(f.Save, Qt::LeftButton);
  EXPECT_TRUE(f.Boxes->empty());
  const TSavedNames after = read(path);
  for (size_t i = 0; i < after.Names.size(); ++i) {
    const std::string language = before.Names[i].Language.str();
    EXPECT_EQ(after.Names[i].Language.str(), language);
    EXPECT_EQ(after.Names[i].Name.str(), language == withByte || language == plain
                                             ? plainName
                                             : before.Names[i].Name.str());
  }
  EXPECT_TRUE(after.Rest == before.Rest);
}

// The document `file` (at `path`) holds each case's loaded text. Saved untouched, it keeps every
// byte. In each field, clicked into, only what the author adds is judged: a letter is taken; a line
// break, a tab or a character Windows-1252 lacks, typed, pasted or dropped, is refused with its
// note (judged whole, the loaded character made every change invalid, and the edit then took any
// change unchecked), also after an undo or a redo. A letter typed at the end is saved after the
// loaded characters, kept.
inline void ExpectOnlyWhatTheAuthorAddsIsJudged(const TFieldsForm& f, const std::string& file,
                                                const std::string& path, const std::vector<TLoadedTextCase>& cases) {
  const std::string original = testing_support::ReadFileBytes(path);
  f.LoadFromTheList(file);
  ASSERT_TRUE(f.Boxes->empty());
  QTest::mouseClick(f.Save, Qt::LeftButton);
  EXPECT_TRUE(f.Boxes->empty());
  EXPECT_TRUE(testing_support::ReadFileBytes(path) == original);
  for (const TLoadedTextCase& c : cases) {
    SCOPED_TRACE(c.Field);
    QLineEdit* edit = c.Edit();
    ASSERT_NE(edit, nullptr);
    const QString loaded = platform::FromWinText(c.Loaded);
    ASSERT_EQ(edit->text(), loaded);
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(2, edit->height() / 2));
    editor_test::ExpectRefusalsShowTheNote(edit);
    ASSERT_EQ(edit->text(), loaded);
    ExpectUndoAndRedoLeaveTheFieldJudged(edit, loaded);
    edit->end(false);
    editor_test::TypeText(edit, "X");
    EXPECT_EQ(edit->text(), loaded + "X");
    // A cell's editor hands its text to the cell at Enter.
    if (qobject_cast<QAbstractItemView*>(edit->parentWidget()->parentWidget())) {
      QTest::keyClick(edit, Qt::Key_Return);
      QCoreApplication::processEvents();
    }
  }
  QTest::mouseClick(f.Save, Qt::LeftButton);
  EXPECT_TRUE(f.Boxes->empty()) << f.Boxes->front().second;
  for (const TLoadedTextCase& c : cases) EXPECT_EQ(c.Saved(path), c.Loaded + "X") << c.Field;
}

// A text put into a text field past the field's own check: by the edit's or the cell's setter
// after the load, as an input method or some way not foreseen might.
struct TBypassCase {
  const char* Field;            // as the save's refusal names it
  std::function<void()> Put;    // puts the text in
  std::string Refusal;          // what the box says after the field's name; empty: the save goes through
};

// The document `file` (at `path`) is loaded afresh for each case, and its text put in. "Save file"
// judges every text field against the text its load put there: a character the field does not
// take, beyond those the loaded text held, refuses the save with one box naming the field, and
// the file stays whole. A text holding only characters its loaded text held is saved.
inline void ExpectTheSaveJudgesWhatBypassedTheFields(const TFieldsForm& f, const std::string& file,
                                                     const std::string& path, const std::vector<TBypassCase>& cases) {
  for (const TBypassCase& c : cases) {
    SCOPED_TRACE(std::string(c.Field) + ": " + (c.Refusal.empty() ? "saved" : c.Refusal));
    f.LoadFromTheList(file);
    ASSERT_TRUE(f.Boxes->empty()) << f.Boxes->front().second;
    const std::string saved = testing_support::ReadFileBytes(path);
    c.Put();
    QTest::mouseClick(f.Save, Qt::LeftButton);
    if (c.Refusal.empty()) {
      EXPECT_TRUE(f.Boxes->empty()) << f.Boxes->front().second;
      EXPECT_NE(testing_support::ReadFileBytes(path), saved);
      continue;
    }
    ASSERT_EQ(f.Boxes->size(), 1u);
    EXPECT_EQ(f.Boxes->front().first, f.Caption);
    EXPECT_EQ(f.Boxes->front().second, "The " + f.Document + " was not saved: " + c.Field + " " + c.Refusal);
    EXPECT_TRUE(testing_support::ReadFileBytes(path) == saved);
    f.Boxes->clear();
  }
}

// A number typed into a control (an edit, an editable combo box, or a grid cell) that the save's
// check refuses, and what is then typed instead.
struct TNumberCase {
  const char* Control;  // an edit, an editable combo box, or a grid with the cell below
  int Col, Row;
  const char* Typed;
  const char* Field;           // named by the refusal
  const char* Fixed;           // then typed instead: saved
  const char* ShownAfterLoad;  // what the field shows once that file is loaded
};

// A number typed with a stray character (a comma for the point, letters O for zeros, a unit) would
// be saved as its leading digits, and a float beyond the float range as the largest float: "Save
// file" refuses each with one box naming the field and leaves the file at `path` as it was; the
// same field typed as a number then saves. Edits are typed into key by key, cells through their
// editors. The document at `path` is loaded and selected in the list.
inline void ExpectNumbersTheFileCannotKeepRefused(const TFieldsForm& f, const std::string& path,
                                                  const std::vector<TNumberCase>& cases) {
  const auto find = [&](const TNumberCase& c) {
    QObject* o = f.Form->findChild<QObject*>(c.Control);
    EXPECT_NE(o, nullptr) << c.Control;
    return o;
  };
  const auto edit = [&](const TNumberCase& c) {
    QObject* o = find(c);
    auto* combo = qobject_cast<QComboBox*>(o);
    return combo ? combo->lineEdit() : qobject_cast<QLineEdit*>(o);
  };
  // The grid of a cell case (a grid has no meta-object of its own to cast to).
  const auto grid = [&](const TNumberCase& c) {
    auto* g = f.Form->findChild<platform::StringGrid*>(c.Control);
    EXPECT_NE(g, nullptr) << c.Control;
    return g;
  };
  const auto put = [&](const TNumberCase& c, const QString& text) {
    if (c.Col >= 0) return editor_test::TypeIntoCell(grid(c), c.Col, c.Row, text);
    QLineEdit* e = edit(c);
    e->clear();
    QTest::keyClicks(e, text);
  };
  const auto shown = [&](const TNumberCase& c) {
    if (c.Col >= 0) return grid(c)->cell(c.Col, c.Row);
    return edit(c)->text();
  };
  const std::string lead = "The " + f.Document + " was not saved: ";
  for (const TNumberCase& c : cases) {
    SCOPED_TRACE(std::string(c.Field) + ": \"" + c.Typed + "\"");
    const std::string saved = testing_support::ReadFileBytes(path);
    const QString caption = f.Form->windowTitle();
    f.Boxes->clear();
    put(c, c.Typed);
    ASSERT_EQ(shown(c), c.Typed);
    QTest::mouseClick(f.Save, Qt::LeftButton);
    ASSERT_EQ(f.Boxes->size(), 1u);
    const auto& [boxCaption, text] = f.Boxes->front();
    EXPECT_EQ(boxCaption, f.Caption);
    EXPECT_EQ(text.rfind(lead + c.Field + " keeps ", 0), 0u) << text;
    EXPECT_NE(text.find(std::string("not \"") + c.Typed + "\"."), std::string::npos) << text;
    EXPECT_EQ(testing_support::ReadFileBytes(path), saved);
    EXPECT_EQ(f.Form->windowTitle(), caption);

    f.Boxes->clear();
    put(c, c.Fixed);
    QTest::mouseClick(f.Save, Qt::LeftButton);
    EXPECT_TRUE(f.Boxes->empty()) << f.Boxes->front().second;
    put(c, "7");
    QTest::mouseClick(f.LoadIt, Qt::LeftButton);
    EXPECT_EQ(shown(c).toStdString(), c.ShownAfterLoad);
  }
}

}  // namespace editor_fields
