// The document files of both editors as the author meets them: the list along the bottom, "Load
// it" and "Open file", the caption, the boxes, the language list and the file saved. The cases are
// written once here; each editor's tests run them through a TEditorFiles of its window.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "apps/common/filedialog.h"
#include "engine/files/infofile.h"
#include "platform/platform.h"
#include "platform/wintext.h"
#include "tests/support/dialog_typing.h"
#include "tests/support/editor_form.h"
#include "tests/support/test_support.h"

namespace editor_files {

// A document file as the cases write it: the sample document of the editor with the head given
// and, where set, the script it names, its names and a whole number the window shows in a field.
// Texts are Windows-1252, as the record keeps them.
struct TDocumentFile {
  std::string Head;
  std::optional<std::string> Script;
  std::optional<std::array<TLanguageName, 20>> Names;
  std::optional<int> Value;
};

// What the cases use of one editor.
template <class Form>
struct TEditorFiles {
  std::string Program;  // the caption of its boxes: "Vadrel"
  std::string Caption;  // the window's caption without a file
  std::string Work;     // the folder of the document files, with its trailing '/'
  std::string Extension;
  QListWidget* Form::*Files;  // the hidden list of the file names
  QComboBox* Form::*Items;    // "head (file name)"
  QPushButton* Form::*LoadIt;
  QPushButton* Form::*Open;
  QPushButton* Form::*Save;
  QPushButton* Form::*SaveAs;
  QPlainTextEdit* Form::*ScriptText;  // the script page's editor, and its buttons
  QPushButton* Form::*LoadScript;
  QPushButton* Form::*SaveScript;
  QComboBox* Form::*Language;
  QLineEdit* Form::*Name;
  std::string Form::*SaveTarget;
  bool Form::*ScriptSaved;  // the script page's text is saved
  std::string Document;     // "vehicle", "building": what the save's boxes call the document
  std::function<void(const std::string& path, const TDocumentFile& file)> Write;
  // The record of the file at `path`: its head, script, names and number.
  std::function<TDocumentFile(const std::string& path)> Read;
  // Writes the sample document at `path` with a version newer than the editor loads.
  std::function<void(const std::string& path)> WriteNewer;
  // The number Write puts in, as the window shows it, and as the author types it.
  std::function<int(Form&)> Value;
  std::function<void(Form&, int)> SetValue;
  // What the window shows of the document, to be compared before and after.
  std::function<std::vector<std::string>(Form&)> Shown;
  // Starts the window, runs the body once from its main loop and closes it.
  std::function<void(const std::function<void(Form&)>&)> Run;
  editor_test::TBoxes& (*Boxes)();
  // The pickers of a mesh row's file and of a sound as the author opens them, and what the
  // picked name went into; a mesh file of the work folder.
  std::function<void(Form&)> PickMesh, PickSound;
  std::function<QString(Form&)> MeshCell, SoundField;
  std::string Mesh;
};

inline QString U(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Selects the list item of the file `file` (its name on the disk) by what the item shows, and
// clicks "Load it". Exactly one item must show that name.
inline void LoadItFromTheList(QComboBox* items, QAbstractButton* loadIt, const std::string& file) {
  const QString suffix = " (" + platform::FromDiskName(file) + ")";
  std::vector<int> found;
  for (int i = 0; i < items->count(); ++i)
    if (items->itemText(i).endsWith(suffix)) found.push_back(i);
  ASSERT_EQ(found.size(), 1u) << file;
  items->setCurrentIndex(found[0]);
  QTest::mouseClick(loadIt, Qt::LeftButton);
}

// Names from the disk show as the disk spells them, in the list, the caption and the boxes alike,
// and the program's texts (the record's head and script name) as Windows-1252, every byte value of
// the code page among them; a listed file loads and saves under its own name, its record's texts
// unchanged, a name that is not UTF-8 too; and a box naming a file names it as the list does.
template <class Form>
void ExpectNamesFromTheDiskShowAsTheDiskSpellsThem(const TEditorFiles<Form>& e) {
  std::string everyByte;
  for (int b = 1; b < 256; ++b) everyByte.push_back(static_cast<char>(b));
  // Names on the disk: UTF-8, not UTF-8 at all, both in one, and every byte a name may hold ('/'
  // and '\' separate folders): each of 0x80..0xFF forms no UTF-8 character alone.
  std::string low, high;
  for (int b = 1; b < 0x80; ++b)
    if (b != '/' && b != '\\') low.push_back(static_cast<char>(b));
  for (int b = 0x80; b < 0x100; ++b) high.push_back(static_cast<char>(b));
  struct Case {
    std::string file;          // on the disk, without the extension
    std::string head, script;  // in the record (Windows-1252)
  };
  std::vector<Case> cases = {
      {"zug-\xC3\xA4", "Zug \xE4", "skript-\xE4.mas"},
      {"zug-\xE2\x82\xAC", "Zug \x80 \x84" "Fu\xDF\x93", "skript-\x80.mas"},
      {"latin-\xE4", "Latin \xC3\xA4", "skript-\xC3\xA4.mas"},  // the head's bytes read as Windows-1252
      {"mixed-\xC3\xA4\xE4\xE2\x82\xAC\xFF", "Mixed", "\xAB" "CAF\xC9\xBB.mas"},
      {"\xD0\xB4\xD0\xBE\xD0\xBC", "Dom", "dom.mas"},
      {"low-" + low, "Low", "low.mas"},
      {"a-" + high.substr(0, 0x40), "A", "a.mas"},
      {"b-" + high.substr(0x40), "B", "b.mas"},
  };
  // The heads together hold every byte value, 40 at most to a head.
  for (size_t at = 0; at < everyByte.size(); at += 40)
    cases.push_back({"bytes-" + std::to_string(at), everyByte.substr(at, 40), "bytes.mas"});
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    std::array<TLanguageName, 20> names{};
    names[0] = {"English", c.head};  // the head a save writes
    e.Write(e.Work + c.file + e.Extension, {c.head, c.script, names, 700 + static_cast<int>(i)});
  }
  e.Run([&](Form& f) {
    for (size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      const std::string file = c.file + e.Extension, path = e.Work + file;
      SCOPED_TRACE(file);
      const QString shown = platform::FromDiskName(file);
      EXPECT_EQ((f.*e.Files)->findItems(shown, Qt::MatchExactly).size(), 1);
      EXPECT_GE((f.*e.Items)->findText(platform::FromWinText(c.head) + " (" + shown + ")"), 0);
      e.Boxes().clear();
      LoadItFromTheList(f.*e.Items, f.*e.LoadIt, file);
      EXPECT_EQ(e.Value(f), 700 + static_cast<int>(i));
      EXPECT_EQ(f.windowTitle(), U(e.Caption) + " - " + shown);
      // The box of the missing script names it as the record spells it, in the work folder.
      ASSERT_EQ(e.Boxes().size(), 1u);
      EXPECT_EQ(e.Boxes()[0].first, e.Program);
      EXPECT_NE(U(e.Boxes()[0].second).indexOf(platform::FromDiskName(e.Work) + platform::FromWinText(c.script)), -1)
          << e.Boxes()[0].second;

      e.Boxes().clear();
      QTest::mouseClick(f.*e.Save, Qt::LeftButton);
      EXPECT_TRUE(e.Boxes().empty());
      const TDocumentFile saved = e.Read(path);
      EXPECT_EQ(saved.Head, c.head);
      EXPECT_EQ(saved.Script, c.script);

      // Gone from the disk, the file is refused by a box that names it as the list does.
      std::filesystem::remove(path);
      e.Boxes().clear();
      LoadItFromTheList(f.*e.Items, f.*e.LoadIt, file);
      ASSERT_EQ(e.Boxes().size(), 1u);
      EXPECT_NE(U(e.Boxes()[0].second).indexOf(platform::FromDiskName(e.Work) + shown), -1) << e.Boxes()[0].second;
    }
  });
}

// How the author answers the file dialogs with the keyboard: Return on the name a dialog presets,
// or `Typed` typed into its name field first (always with `Replace`, else only into an empty one).
// Each dialog's preset is kept in `Presets`.
struct TKeyboardAnswer {
  QString Typed;
  bool Replace = false;
  std::vector<QString> Presets;
};
// Answers every file dialog by `answer` (which must outlive the answers) in the dialog's own name
// field. A dialog for an existing file takes only a file its own text names, as it checks before
// it closes.
inline void AnswerDialogsByKeyboard(TKeyboardAnswer& answer) {
  appcommon::SetFileDialogRunner([&answer](QFileDialog& dlg, QString& chosen) {
    auto* edit = dialog_typing::NameField(dlg);
    EXPECT_NE(edit, nullptr);
    if (!edit) return false;
    answer.Presets.push_back(edit->text());
    if (edit->text().isEmpty() || answer.Replace) dialog_typing::TypeName(dlg, *edit, answer.Typed);
    chosen = dlg.selectedFiles().value(0);
    return dlg.fileMode() != QFileDialog::ExistingFile || QFileInfo(chosen).exists();
  });
}

// A file the list shows, chosen back in the dialogs as they show it, is that file: "Save file as"
// (Return on its preset name, or the list's name typed) asks before it replaces it, where the
// dialog could not ask, and writes it and no new file; "Save file" then writes it again, and "Open
// file" loads it. For names in UTF-8, in Windows-1252 bytes and in both, and a name beginning with
// a byte-order mark beside the name without it, which stays as it was.
template <class Form>
void ExpectANameChosenBackAsItShowsIsTheFileItShowsFor(const TEditorFiles<Form>& e) {
  const std::string names[] = {"bad-\xE4", "mixed-\xC3\xA4\xE4\x80", "zug-\xC3\xA4", "\xEF\xBB\xBF" "bus"};
  for (const std::string& name : names) e.Write(e.Work + name + e.Extension, {"Head", std::nullopt, std::nullopt, 100});
  e.Write(e.Work + "bus" + e.Extension, {"Bus", std::nullopt, std::nullopt, 7});
  e.Run([&](Form& f) {
    int value = 200;
    for (const std::string& name : names) {
      const std::string file = name + e.Extension, path = e.Work + file;
      SCOPED_TRACE(file);
      const QString shown = platform::FromDiskName(file);
      const bool utf8 = platform::DiskNameOf(shown) == file;
      const std::vector<std::string> entries = testing_support::FolderEntries(e.Work);
      e.Boxes().clear();
      LoadItFromTheList(f.*e.Items, f.*e.LoadIt, file);
      ASSERT_EQ(e.Boxes().size(), 0u) << e.Boxes()[0].second;
      e.SetValue(f, ++value);
      TKeyboardAnswer answer{shown, false, {}};
      AnswerDialogsByKeyboard(answer);
      {
        editor_test::AnsweredQuestions yes(true);
        QTest::mouseClick(f.*e.SaveAs, Qt::LeftButton);
        // The dialog asks itself for a file its text names.
        const std::vector<std::string> asked =
            utf8 ? std::vector<std::string>{}
                 : std::vector<std::string>{shown.toStdString() + " already exists.\nDo you want to replace it?"};
        EXPECT_EQ(yes.Asked, asked);
      }
      ASSERT_EQ(answer.Presets.size(), 1u);
      EXPECT_TRUE(answer.Presets[0].isEmpty() || answer.Presets[0] == shown) << answer.Presets[0].toStdString();
      EXPECT_EQ(e.Read(path).Value, value);
      EXPECT_EQ(testing_support::FolderEntries(e.Work), entries);
      EXPECT_EQ(f.*e.SaveTarget, path);
      EXPECT_EQ(f.windowTitle(), U(e.Caption) + " - " + shown);
      e.SetValue(f, ++value);
      QTest::mouseClick(f.*e.Save, Qt::LeftButton);
      EXPECT_EQ(e.Read(path).Value, value);
      e.SetValue(f, 1);
      QTest::mouseClick(f.*e.Open, Qt::LeftButton);
      EXPECT_EQ(e.Value(f), value);
      EXPECT_EQ(f.*e.SaveTarget, path);
      EXPECT_EQ(testing_support::FolderEntries(e.Work), entries);
      EXPECT_TRUE(e.Boxes().empty());
      appcommon::SetFileDialogRunner(nullptr);
    }
  });
  EXPECT_EQ(e.Read(e.Work + "bus" + e.Extension).Value, 7);
}

// A script file chosen back in the script page's load dialog as the dialog shows it (the name typed,
// then Return on the name it presets) is that file, for names in UTF-8, in Windows-1252 bytes and in
// both: its text comes into the editor, with no box. The document saved then names it as the record
// spells it (a name that is not UTF-8 by its own bytes) and finds that file again at its next load.
template <class Form>
void ExpectAScriptChosenBackAsItShowsIsTheFileItShowsFor(const TEditorFiles<Form>& e) {
  const struct {
    std::string file, record;
  } names[] = {
      {"skript-\xE4.mas", "skript-\xE4.mas"},
      {"mixed-\xC3\xA4\xE4\x80.mas", "mixed-\xC3\xA4\xE4\x80.mas"},
      {"skript-\xC3\xA4.mas", "skript-\xE4.mas"},
  };
  const std::string document = "skript" + e.Extension;
  e.Write(e.Work + document, {"Skript", "plain.mas", std::nullopt, std::nullopt});
  e.Run([&](Form& f) {
    TKeyboardAnswer answer{"plain.mas", false, {}};
    AnswerDialogsByKeyboard(answer);
    (f.*e.ScriptText)->setPlainText("begin\nend;");
    (f.*e.SaveScript)->click();  // the buttons of a page behind others
    ASSERT_TRUE(std::filesystem::exists(e.Work + "plain.mas")) << (e.Boxes().empty() ? "" : e.Boxes()[0].second);
    for (size_t i = 0; i < std::size(names); ++i) {
      const std::string& name = names[i].file;
      SCOPED_TRACE(name);
      const QString shown = platform::FromDiskName(name);
      LoadItFromTheList(f.*e.Items, f.*e.LoadIt, document);
      e.Boxes().clear();  // the script the document named last is gone
      // A text of its own, in the file only while it is tried (the first name and the last are
      // spelt alike in the record), saved by Return on the document's script, which then takes
      // its own text again.
      const QString text = "begin" + QString(static_cast<qsizetype>(i) + 2, '\n') + "end;";
      answer = {"plain.mas", false, {}};
      for (const QString& saved : {text, QString("begin\nend;")}) {
        (f.*e.ScriptText)->setPlainText(saved);
        (f.*e.SaveScript)->click();
        if (saved == text) std::filesystem::copy_file(e.Work + "plain.mas", e.Work + name);
      }
      ASSERT_TRUE(e.Boxes().empty()) << e.Boxes()[0].second;
      answer = {shown, true, {}};
      for (int load = 0; load < 2; ++load) {
        answer.Replace = load == 0;  // then Return on the name the dialog presets
        (f.*e.ScriptText)->setPlainText("begin end;");
        f.ScriptSaved = true;  // no offer to save the text first
        (f.*e.LoadScript)->click();
        EXPECT_EQ((f.*e.ScriptText)->toPlainText(), text);
      }
      EXPECT_EQ(answer.Presets.size(), 2u);
      EXPECT_EQ(answer.Presets.back(), shown);
      QTest::mouseClick(f.*e.Save, Qt::LeftButton);
      EXPECT_EQ(e.Read(e.Work + document).Script, names[i].record);
      (f.*e.ScriptText)->setPlainText("begin end;");
      f.ScriptSaved = true;
      LoadItFromTheList(f.*e.Items, f.*e.LoadIt, document);
      EXPECT_EQ((f.*e.ScriptText)->toPlainText(), text);
      EXPECT_TRUE(e.Boxes().empty()) << e.Boxes()[0].second;
      std::filesystem::remove(e.Work + name);
    }
    appcommon::SetFileDialogRunner(nullptr);
  });
}

// A listed file that is gone, damaged, emptied, made a pipe or written by a newer version since the
// list was made, by "Load it", and the same files by "Open file": each is refused with a box, and
// the window stays on the document it shows, caption and "Save file" alike, which then writes that
// document and none of the refused files.
template <class Form>
void ExpectARefusedOpenKeepsTheCaptionAndTheSaveTarget(const TEditorFiles<Form>& e) {
  using testing_support::ReadFileBytes;
  using testing_support::WriteFileBytes;
  const std::string sample = "sample" + e.Extension;
  const struct {
    std::string file;
    std::function<void(const std::string& path)> spoil;  // after the list was made
    std::string says;
  } kinds[] = {
      {"removed" + e.Extension, [](const std::string& p) { std::filesystem::remove(p); },
       e.Work + "removed" + e.Extension},
      {"damaged" + e.Extension,
       [](const std::string& p) { WriteFileBytes(p, ReadFileBytes(p).substr(0, 41) + std::string(60, '\xff')); },
       e.Work + "damaged" + e.Extension},
      {"empty" + e.Extension, [](const std::string& p) { WriteFileBytes(p, ""); }, e.Work + "empty" + e.Extension},
      {"pipe" + e.Extension,
       [](const std::string& p) {
         std::filesystem::remove(p);
         ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
       },
       e.Work + "pipe" + e.Extension},
      {"newer" + e.Extension, e.WriteNewer, "created with a newer version"},
  };
  for (const std::string& stale : testing_support::FolderEntries(e.Work))
    if (stale.size() > e.Extension.size() && stale.substr(stale.size() - e.Extension.size()) == e.Extension)
      std::filesystem::remove(e.Work + stale);
  e.Write(e.Work + sample, {"Sample", std::nullopt, std::nullopt, std::nullopt});
  for (const auto& k : kinds) e.Write(e.Work + k.file, {k.file, std::nullopt, std::nullopt, std::nullopt});
  std::map<std::string, std::string> spoilt;
  e.Run([&](Form& f) {
    ASSERT_EQ((f.*e.Items)->count(), 6);
    LoadItFromTheList(f.*e.Items, f.*e.LoadIt, sample);
    ASSERT_TRUE(e.Boxes().empty());
    const std::string target = f.*e.SaveTarget;
    e.SetValue(f, 4321);
    const std::vector<std::string> before = e.Shown(f);
    for (const auto& k : kinds) {
      k.spoil(e.Work + k.file);
      if (std::filesystem::is_regular_file(e.Work + k.file)) spoilt[k.file] = ReadFileBytes(e.Work + k.file);
    }
    for (const auto& k : kinds) {
      for (const bool fromList : {true, false}) {
        SCOPED_TRACE(k.file + (fromList ? " by Load it" : " by Open file"));
        e.Boxes().clear();
        if (fromList)
          LoadItFromTheList(f.*e.Items, f.*e.LoadIt, k.file);
        else
          editor_test::ClickWithDialogAnswer(f.*e.Open, e.Work + k.file);
        ASSERT_EQ(e.Boxes().size(), 1u);
        EXPECT_NE(e.Boxes()[0].second.find(k.says), std::string::npos) << e.Boxes()[0].second;
        EXPECT_EQ(f.windowTitle(), U(e.Caption + " - " + sample));
        EXPECT_EQ(f.*e.SaveTarget, target);
        EXPECT_TRUE((f.*e.Save)->isEnabled());
        EXPECT_EQ(e.Shown(f), before);
      }
    }
    e.Boxes().clear();
    QTest::mouseClick(f.*e.Save, Qt::LeftButton);
    EXPECT_TRUE(e.Boxes().empty());
  });
  EXPECT_EQ(e.Read(e.Work + sample).Value, 4321);
  EXPECT_FALSE(std::filesystem::exists(e.Work + "removed" + e.Extension));
  EXPECT_TRUE(std::filesystem::is_fifo(e.Work + "pipe" + e.Extension));
  for (const std::string& file : {"damaged" + e.Extension, "empty" + e.Extension, "newer" + e.Extension})
    EXPECT_EQ(ReadFileBytes(e.Work + file), spoilt[file]) << file;
}

// Language files named as the records keep language names (Windows-1252): "Français.lgd" (UTF-8 on
// the disk), "Espa\xF1ol.lgd" (the byte F1, as a copy from a Windows-1252 system keeps it) and two
// names longer than the 40 characters a name entry keeps of its language. The list shows each
// language; the entry a document keeps under its name (a longer one's first 40 characters, as the
// entry keeps it) shows and takes the name typed key by key, and shows it again when the language
// is picked after another; the file saves with one entry for each language. A file whose name
// holds a letter the code page lacks ("Русский.lgd") names no language a record could keep: it is
// left out of the list.
template <class Form>
void ExpectALanguageNamedBeyondAsciiFindsItsEntries(const TEditorFiles<Form>& e, const std::string& base) {
  struct Language {
    std::string file;  // the language file's name on the disk, without ".lgd"
    QString shown;     // in the list
    std::string key;   // the language of its entry, as the document keeps it
  };
  const std::string longer = "Averyveryverylonglanguagenamewithmorethanfortyletters";
  const std::string longest = "Anotherveryverylonglanguagenamewithmorethanfortyletters";
  const Language languages[] = {
      {"Fran\xC3\xA7" "ais", U("Fran\xC3\xA7" "ais"), "Fran\xE7" "ais"},
      {"Espa\xF1ol", U("Espa\xC3\xB1ol"), "Espa\xF1ol"},
      {longest, U(longest), longest.substr(0, 40)},
      {longer, U(longer), longer.substr(0, 40)},
  };
  for (const Language& l : languages)
    testing_support::WriteFileBytes(base + "ui/" + l.file + ".lgd", "HELLO\r\nBonjour\r\n@@\r\n^^\r\n");
  // "€uro": a letter of the code page's own 0x80..0x9F.
  testing_support::WriteFileBytes(base + "ui/\xE2\x82\xACuro.lgd", "HELLO\r\nHallo\r\n@@\r\n^^\r\n");
  testing_support::WriteFileBytes(base + "ui/\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9.lgd",
                                  "HELLO\r\nPrivet\r\n@@\r\n^^\r\n");
  std::array<TLanguageName, 20> names{};
  names[0] = {"English", "Bus"};
  names[1] = {languages[0].key, "Autobus \xE9t\xE9"};
  names[2] = {languages[1].key, "Autob\xFAs"};
  names[3] = {languages[2].key, "Bus long"};
  const std::string path = e.Work + "autobus" + e.Extension;
  e.Write(path, {"Bus", std::nullopt, names, std::nullopt});
  const QString typed = U(" \xC3\xA0 Paris");
  e.Run([&](Form& f) {
    QComboBox* list = f.*e.Language;
    QStringList listed;
    for (int i = 0; i < list->count(); ++i) listed << list->itemText(i);
    EXPECT_EQ(listed, QStringList({U(longest), U(longer), "Deutsch", "English", U("Espa\xC3\xB1ol"),
                                   U("Fran\xC3\xA7" "ais"), U("\xE2\x82\xACuro")}));
    LoadItFromTheList(f.*e.Items, f.*e.LoadIt, "autobus" + e.Extension);
    EXPECT_TRUE(e.Boxes().empty());
    QLineEdit* name = f.*e.Name;
    for (size_t i = 0; i < std::size(languages); ++i) {
      SCOPED_TRACE(languages[i].file);
      editor_test::PickWithTheMouse(list, languages[i].shown);
      EXPECT_EQ(name->text(), QString::fromLatin1(names[i + 1].Name.str()));
      name->setFocus();
      name->end(false);
      editor_test::TypeText(name, typed);
    }
    for (size_t i = 0; i < std::size(languages); ++i) {
      SCOPED_TRACE(languages[i].file);
      editor_test::PickWithTheMouse(list, "English");
      EXPECT_EQ(name->text(), "Bus");
      editor_test::PickWithTheMouse(list, languages[i].shown);
      EXPECT_EQ(name->text(), QString::fromLatin1(names[i + 1].Name.str()) + typed);
    }
    QTest::mouseClick(f.*e.Save, Qt::LeftButton);
    EXPECT_TRUE(e.Boxes().empty());
  });
  std::array<TLanguageName, 20> expected = names;
  for (size_t i = 1; i <= std::size(languages); ++i) {
    expected[i].Language = languages[i - 1].key;
    expected[i].Name = expected[i].Name.str() + " \xE0 Paris";
  }
  const TDocumentFile saved = e.Read(path);
  ASSERT_TRUE(saved.Names);
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ((*saved.Names)[i].Language.str(), expected[i].Language.str());
    EXPECT_EQ((*saved.Names)[i].Name.str(), expected[i].Name.str());
  }
  EXPECT_EQ(saved.Head, "Bus");
}

// Moves the base folder `base` (with its trailing '/') into a fresh folder of its own, under a name
// that is not UTF-8, and names it in the ini file `iniName`; the new base becomes the current
// folder. Returns it, with its trailing '/'.
inline std::string MoveBaseToANameNotUtf8(const std::string& base, const std::string& iniName) {
  const std::string moved = testing_support::MakeTempFolder("shownin") + "s5-\xE4/";
  std::filesystem::rename(base, moved);
  testing_support::WriteFileBytes(moved + iniName, moved.substr(0, moved.size() - 1) + "\r\n");
  EXPECT_EQ(chdir(moved.c_str()), 0);
  return moved;
}

// A base folder `base` whose path is not UTF-8 (see MoveBaseToANameNotUtf8): the dialogs show its
// folder, the nearest they can show, in place of the work folder and of the base's "sfx". A file
// that folder lists, chosen there by name, is that file: "Open file" loads it, "Save file as"
// writes it without a question of the program's (the dialog asks itself), and the mesh picker
// refuses it, naming the work folder where the document finds meshes. A name that folder does not
// hold, and the whole path typed as the dialogs show it, are the work folder's (the base's "sfx"
// for a sound), for every picker, wherever the current folder is. The author is told once which
// folder's name the dialogs cannot read.
template <class Form>
void ExpectAFolderShownInPlaceOfTheWorkFolderKeepsItsOwnFiles(const TEditorFiles<Form>& e, const std::string& base) {
  const std::string shownIn = std::filesystem::path(base.substr(0, base.size() - 1)).parent_path().string() + "/";
  const std::string listed = "listed" + e.Extension, only = "only" + e.Extension, added = "added" + e.Extension;
  e.Write(shownIn + listed, {"Shown", std::nullopt, std::nullopt, 11});
  e.Write(e.Work + listed, {"Work", std::nullopt, std::nullopt, 22});
  e.Write(e.Work + only, {"Only", std::nullopt, std::nullopt, 33});
  std::filesystem::copy_file(e.Work + e.Mesh, shownIn + e.Mesh);
  testing_support::WriteFileBytes(base + "sfx/horn.wav", "RIFF");
  e.Run([&](Form& f) {
    TKeyboardAnswer answer{{}, true, {}};
    AnswerDialogsByKeyboard(answer);
    const auto open = [&](const QString& typed) {
      answer.Typed = typed;
      QTest::mouseClick(f.*e.Open, Qt::LeftButton);
    };
    e.Boxes().clear();
    open(U(listed));
    EXPECT_EQ(e.Value(f), 11);
    EXPECT_EQ(f.*e.SaveTarget, shownIn + listed);
    ASSERT_EQ(e.Boxes().size(), 1u);
    EXPECT_NE(e.Boxes()[0].second.find("the name of the folder " + platform::FromDiskName(base).toStdString() +
                                       " is not UTF-8. It opens in " + shownIn + " instead"),
              std::string::npos)
        << e.Boxes()[0].second;
    e.Boxes().clear();
    open(U(only));
    EXPECT_EQ(e.Value(f), 33);
    EXPECT_EQ(f.*e.SaveTarget, e.Work + only);
    open(platform::FromDiskName(e.Work + listed));
    EXPECT_EQ(e.Value(f), 22);
    EXPECT_EQ(f.*e.SaveTarget, e.Work + listed);

    open(U(listed));
    e.SetValue(f, 44);
    {
      editor_test::AnsweredQuestions yes(true);
      answer.Typed = U(listed);
      QTest::mouseClick(f.*e.SaveAs, Qt::LeftButton);
      EXPECT_EQ(yes.Asked, std::vector<std::string>{});
    }
    EXPECT_EQ(e.Read(shownIn + listed).Value, 44);
    EXPECT_EQ(e.Read(e.Work + listed).Value, 22);
    e.SetValue(f, 55);
    answer.Typed = U(added);
    QTest::mouseClick(f.*e.SaveAs, Qt::LeftButton);
    EXPECT_EQ(e.Read(e.Work + added).Value, 55);
    EXPECT_EQ(f.*e.SaveTarget, e.Work + added);
    EXPECT_TRUE(e.Boxes().empty()) << e.Boxes()[0].second;

    // The pickers, with the base folder current (as after a load of meshes that find their
    // textures there).
    ASSERT_TRUE(platform::SetCurrentDir(base));
    answer.Typed = U(e.Mesh);
    const QString cell = e.MeshCell(f);
    e.PickMesh(f);
    EXPECT_EQ(e.MeshCell(f), cell);
    ASSERT_EQ(e.Boxes().size(), 1u);
    EXPECT_NE(e.Boxes()[0].second.find("choose it in the work folder"), std::string::npos) << e.Boxes()[0].second;
    e.Boxes().clear();
    std::filesystem::remove(shownIn + e.Mesh);
    e.PickMesh(f);
    EXPECT_EQ(e.MeshCell(f), "'" + U(e.Mesh) + "'");
    answer.Typed = "horn.wav";
    e.PickSound(f);
    EXPECT_EQ(e.SoundField(f), "horn.wav");
    // The base's "sfx" is another folder the dialogs cannot show: said once for it too.
    ASSERT_EQ(e.Boxes().size(), 1u);
    EXPECT_NE(e.Boxes()[0].second.find("cannot show the folder " + platform::FromDiskName(base).toStdString() +
                                       "sfx/: the name of the folder " + platform::FromDiskName(base).toStdString() +
                                       " is not UTF-8"),
              std::string::npos)
        << e.Boxes()[0].second;
    appcommon::SetFileDialogRunner(nullptr);
  });
  EXPECT_EQ(testing_support::FolderEntries(shownIn), (std::vector<std::string>{listed, "s5-\xE4"}));
}

// A name typed as a field shows a record's name ("bär.msh2", "glöckchen.wav") stands for the file
// the record names: where the folder lacks it in UTF-8, the file of its Windows-1252 bytes (a copy
// from a Windows-1252 system), as the loaders find it. The mesh and the sound picker take it, and
// the field shows it as typed.
template <class Form>
void ExpectANameTypedAsTheFieldShowsItIsTheFileTheRecordNames(const TEditorFiles<Form>& e, const std::string& base) {
  std::filesystem::copy_file(e.Work + e.Mesh, e.Work + "b\xE4r.msh2");
  testing_support::WriteFileBytes(base + "sfx/gl\xF6" "ckchen.wav", "RIFF");
  e.Run([&](Form& f) {
    TKeyboardAnswer answer{U("b\xC3\xA4r.msh2"), true, {}};
    AnswerDialogsByKeyboard(answer);
    e.PickMesh(f);
    EXPECT_EQ(e.MeshCell(f), U("'b\xC3\xA4r.msh2'"));
    answer.Typed = U("gl\xC3\xB6" "ckchen.wav");
    e.PickSound(f);
    EXPECT_EQ(e.SoundField(f), U("gl\xC3\xB6" "ckchen.wav"));
    EXPECT_TRUE(e.Boxes().empty()) << e.Boxes()[0].second;
    appcommon::SetFileDialogRunner(nullptr);
  });
}

// A file picked whose name holds a byte Windows-1252 leaves unassigned (0x81, 0x8D, 0x8F, 0x90,
// 0x9D), chosen as the dialog shows it, goes into the field as a load would put the record's name
// there: the document saves it, and loaded again shows it, without a box. A name holding a control
// character is refused by a box that names the character, and the field keeps its text.
template <class Form>
void ExpectAPickedNameWithAnUnassignedByteIsSavedAsTheFileItNames(const TEditorFiles<Form>& e,
                                                                   const std::string& base) {
  const std::string mesh = "m\x81\x8D.msh2", sound = "bell\x8F\x90\x9D.wav", control = "bell\x01.wav";
  std::filesystem::copy_file(e.Work + e.Mesh, e.Work + mesh);
  testing_support::WriteFileBytes(base + "sfx/" + sound, "RIFF");
  testing_support::WriteFileBytes(base + "sfx/" + control, "RIFF");
  const std::string saved = "picked" + e.Extension;
  e.Run([&](Form& f) {
    TKeyboardAnswer answer{platform::FromDiskName(mesh), true, {}};
    AnswerDialogsByKeyboard(answer);
    e.PickMesh(f);
    EXPECT_EQ(e.MeshCell(f), platform::FromWinText("'" + mesh + "'"));
    answer.Typed = platform::FromDiskName(sound);
    e.PickSound(f);
    EXPECT_EQ(e.SoundField(f), platform::FromWinText(sound));
    ASSERT_TRUE(e.Boxes().empty()) << e.Boxes()[0].second;

    e.SetValue(f, 77);
    answer.Typed = U(saved);
    QTest::mouseClick(f.*e.SaveAs, Qt::LeftButton);
    ASSERT_TRUE(e.Boxes().empty()) << e.Boxes()[0].second;
    ASSERT_EQ(f.*e.SaveTarget, e.Work + saved);
    QTest::mouseClick(f.*e.Save, Qt::LeftButton);
    EXPECT_TRUE(e.Boxes().empty()) << e.Boxes()[0].second;
    e.SetValue(f, 1);
    QTest::mouseClick(f.*e.Open, Qt::LeftButton);
    EXPECT_EQ(e.Value(f), 77);
    EXPECT_EQ(e.MeshCell(f), platform::FromWinText("'" + mesh + "'"));
    EXPECT_EQ(e.SoundField(f), platform::FromWinText(sound));

    answer.Typed = U(control);
    e.PickSound(f);
    EXPECT_EQ(e.SoundField(f), platform::FromWinText(sound));
    ASSERT_EQ(e.Boxes().size(), 1u);
    EXPECT_NE(e.Boxes()[0].second.find("holds the control character 0x01, which the field cannot show"),
              std::string::npos)
        << e.Boxes()[0].second;
    appcommon::SetFileDialogRunner(nullptr);
  });
}

// After a document's load the script page's dialogs offer its script as the load found it on the
// disk, and Return on that name loads it: a record's name found by its Windows-1252 bytes (a copy
// from a Windows-1252 system), found in UTF-8, and found in another letter case. "Save" offers the
// same file, or none, and a save there writes that file and no other.
template <class Form>
void ExpectTheScriptDialogsOfferTheScriptTheLoadFound(const TEditorFiles<Form>& e) {
  const struct {
    std::string record, disk;
  } cases[] = {
      {"skript-\xE4.mas", "skript-\xE4.mas"},
      {"skript-\xE4.mas", "skript-\xC3\xA4.mas"},
      {"SKRIPT.MAS", "Skript.mas"},
  };
  const std::string document = "skript" + e.Extension;
  e.Write(e.Work + document, {"Skript", std::nullopt, std::nullopt, std::nullopt});
  e.Run([&](Form& f) {
    TKeyboardAnswer answer{"plain.mas", false, {}};
    AnswerDialogsByKeyboard(answer);
    const QString text = "begin\n\nend;";
    (f.*e.ScriptText)->setPlainText(text);
    (f.*e.SaveScript)->click();
    ASSERT_TRUE(std::filesystem::exists(e.Work + "plain.mas")) << (e.Boxes().empty() ? "" : e.Boxes()[0].second);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.disk);
      const QString shown = platform::FromDiskName(c.disk);
      e.Write(e.Work + document, {"Skript", c.record, std::nullopt, std::nullopt});
      std::filesystem::copy_file(e.Work + "plain.mas", e.Work + c.disk);
      const std::vector<std::string> entries = testing_support::FolderEntries(e.Work);
      e.Boxes().clear();
      LoadItFromTheList(f.*e.Items, f.*e.LoadIt, document);
      EXPECT_TRUE(e.Boxes().empty()) << e.Boxes()[0].second;
      EXPECT_EQ((f.*e.ScriptText)->toPlainText(), text);
      answer = {shown, false, {}};  // typed only into a dialog that offers no name
      (f.*e.ScriptText)->setPlainText("begin end;");
      f.ScriptSaved = true;  // no offer to save the text first
      (f.*e.LoadScript)->click();
      EXPECT_EQ((f.*e.ScriptText)->toPlainText(), text);
      {
        // Asked where the dialog could not ask (a name that is not UTF-8).
        editor_test::AnsweredQuestions yes(true);
        (f.*e.SaveScript)->click();
      }
      ASSERT_EQ(answer.Presets.size(), 2u);
      EXPECT_EQ(answer.Presets[0], shown);
      EXPECT_TRUE(answer.Presets[1].isEmpty() || answer.Presets[1] == shown) << answer.Presets[1].toStdString();
      EXPECT_TRUE(e.Boxes().empty()) << e.Boxes()[0].second;
      EXPECT_EQ(testing_support::FolderEntries(e.Work), entries);
      std::filesystem::remove(e.Work + c.disk);
    }
    appcommon::SetFileDialogRunner(nullptr);
  });
}

// A U+FFFD that a dialog shows for a letter it cannot read is no letter of a new name: "Save file
// as" onto the shown name edited ("bad-�.vif" into "bad-�2.vif"), and the script page's "Save"
// and "Load" of a name typed with it, are refused with a box that says to type the letter in its
// place. Nothing is written, and the window keeps its document, its target and its script.
template <class Form>
void ExpectAShownReplacementCharacterIsNoLetterOfANewName(const TEditorFiles<Form>& e) {
  const std::string file = "bad-\xE4" + e.Extension;
  e.Write(e.Work + file, {"Bad", std::nullopt, std::nullopt, 100});
  const std::string refusal = "Type the letter in place of \xEF\xBF\xBD.";
  e.Run([&](Form& f) {
    LoadItFromTheList(f.*e.Items, f.*e.LoadIt, file);
    ASSERT_TRUE(e.Boxes().empty()) << e.Boxes()[0].second;
    e.SetValue(f, 101);
    const std::vector<std::string> entries = testing_support::FolderEntries(e.Work);
    const QString shown = platform::FromDiskName("bad-\xE4");
    TKeyboardAnswer answer{shown + "2" + U(e.Extension), true, {}};
    AnswerDialogsByKeyboard(answer);
    editor_test::AnsweredQuestions yes(true);
    QTest::mouseClick(f.*e.SaveAs, Qt::LeftButton);
    ASSERT_EQ(answer.Presets.size(), 1u);
    // The dialog offers the document's name, or none.
    EXPECT_TRUE(answer.Presets[0].isEmpty() || answer.Presets[0] == shown + U(e.Extension));
    (f.*e.ScriptText)->setPlainText("begin\nend;");
    answer.Typed = U("skript-\xEF\xBF\xBD.mas");
    (f.*e.SaveScript)->click();
    f.ScriptSaved = true;  // no offer to save the text first
    (f.*e.LoadScript)->click();
    EXPECT_EQ(yes.Asked, std::vector<std::string>{});
    ASSERT_EQ(e.Boxes().size(), 3u);
    for (const auto& box : e.Boxes()) EXPECT_NE(box.second.find(refusal), std::string::npos) << box.second;
    EXPECT_EQ(testing_support::FolderEntries(e.Work), entries);
    EXPECT_EQ(e.Read(e.Work + file).Value, 100);
    EXPECT_EQ(e.Value(f), 101);
    EXPECT_EQ(platform::DiskPath(f.*e.SaveTarget), e.Work + file);
    EXPECT_EQ((f.*e.ScriptText)->toPlainText(), "begin\nend;");
    appcommon::SetFileDialogRunner(nullptr);
  });
}

// A name holding a NUL (pasted or dropped into a dialog's name field) names no file: "Save file
// as" and the script page's "Save" of "a<NUL>b" are refused with a box that says so, and the file
// "a" stays as it was (the system reads a name up to its NUL). Nothing is written, and the window
// keeps its target.
template <class Form>
void ExpectANameHoldingANulIsRefused(const TEditorFiles<Form>& e) {
  testing_support::WriteFileBytes(e.Work + "a", "kept");
  e.Run([&](Form& f) {
    const std::vector<std::string> entries = testing_support::FolderEntries(e.Work);
    const std::string target = f.*e.SaveTarget;
    TKeyboardAnswer answer{QString("a") + QChar(0) + "b" + U(e.Extension), true, {}};
    AnswerDialogsByKeyboard(answer);
    editor_test::AnsweredQuestions yes(true);
    QTest::mouseClick(f.*e.SaveAs, Qt::LeftButton);
    (f.*e.ScriptText)->setPlainText("begin\nend;");
    answer.Typed = QString("a") + QChar(0) + "b.mas";
    (f.*e.SaveScript)->click();
    EXPECT_EQ(yes.Asked, std::vector<std::string>{});
    ASSERT_EQ(e.Boxes().size(), 2u);
    for (const auto& box : e.Boxes())
      EXPECT_NE(box.second.find("the name holds a NUL character, which no file name can hold"), std::string::npos)
          << box.second;
    EXPECT_EQ(testing_support::ReadFileBytes(e.Work + "a"), "kept");
    EXPECT_EQ(testing_support::FolderEntries(e.Work), entries);
    EXPECT_EQ(f.*e.SaveTarget, target);
    appcommon::SetFileDialogRunner(nullptr);
  });
}

// The work folder removed while the program runs: "Save file as" with Return on the name it
// offers (typed where it offers none) says that the folder is not there and which folder the
// dialog opens in instead, and the file goes there, where the author chose it, and nowhere else.
template <class Form>
void ExpectARemovedWorkFolderIsSaidBeforeASaveGoesElsewhere(const TEditorFiles<Form>& e, const std::string& base) {
  const std::string file = "gone" + e.Extension;
  e.Write(e.Work + file, {"Gone", std::nullopt, std::nullopt, 100});
  const std::string kept = testing_support::MakeTempFolder("keptwork");
  const std::string work = e.Work.substr(0, e.Work.size() - 1);
  e.Run([&](Form& f) {
    LoadItFromTheList(f.*e.Items, f.*e.LoadIt, file);
    ASSERT_TRUE(e.Boxes().empty()) << e.Boxes()[0].second;
    e.SetValue(f, 101);
    std::filesystem::rename(work, kept + "work");
    TKeyboardAnswer answer{U(file), false, {}};
    AnswerDialogsByKeyboard(answer);
    QTest::mouseClick(f.*e.SaveAs, Qt::LeftButton);
    ASSERT_GE(e.Boxes().size(), 1u);
    EXPECT_EQ(e.Boxes()[0].second,
              "The folder " + e.Work + " is not there. The file dialog opens in " + base + " instead.");
    EXPECT_EQ(f.*e.SaveTarget, base + file);
    EXPECT_EQ(e.Read(base + file).Value, 101);
    std::filesystem::rename(kept + "work", work);
    EXPECT_EQ(e.Read(e.Work + file).Value, 100);
    appcommon::SetFileDialogRunner(nullptr);
  });
}

// "Save file", "Save file as" and the script page's "Save" onto a read-only file, or into a
// read-only folder, of the document `document` in the work folder and its script `script` (both
// there, with `script` the document's own): refused with a box naming the file or the folder as
// read-only, both files as they were (inode, time, bytes), no new file in the folder, and the work
// still unsaved in the window. `prepare` runs after the edits, before the first save.
template <class Form>
void ExpectSavesOntoAReadOnlyFileOrIntoAReadOnlyFolderWriteNothingAndKeepTheWork(
    const TEditorFiles<Form>& e, const std::string& document, const std::string& script,
    const std::type_identity_t<std::function<void(Form&)>>& prepare) {
  namespace fs = std::filesystem;
  const std::string doc = e.Work + document, mas = e.Work + script;
  for (const std::string& p : {doc, mas})
    fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string work = e.Work.substr(0, e.Work.size() - 1);
  const auto refused = [](const std::string& why, const std::string& path) {
    return "Saving failed: " + why + ". The file " + path + " was left as it was.";
  };
  const QString typed = "definevar frame;\nbegin\nend;";
  using Boxed = std::vector<std::pair<std::string, std::string>>;
  e.Run([&](Form& f) {
    LoadItFromTheList(f.*e.Items, f.*e.LoadIt, document);  // "Save file" writes the file loaded
    ASSERT_EQ(platform::DiskPath(f.*e.SaveTarget), doc);
    e.Boxes().clear();
    e.SetValue(f, 4711);
    (f.*e.ScriptText)->setPlainText(typed);
    if (prepare) prepare(f);
    const QString caption = f.windowTitle();
    const auto click = [&f](QPushButton* Form::*button) {
      return [&f, button] { QTest::mouseClick(f.*button, Qt::LeftButton); };
    };
    const std::string fresh = e.Work + "new" + e.Extension, freshScript = e.Work + "new.mas";
    struct Route {
      const char* what;
      std::vector<std::string> answers;  // the dialogs' answers, in turn
      std::function<void()> save;
      bool scriptSaved;  // the script needs no save before the document
      bool folderShut;   // the work folder is read-only
      std::string box;
    };
    const Route routes[] = {
        {"Save file", {}, click(e.Save), true, false, refused(doc + " is read-only", doc)},
        {"Save file as", {doc}, click(e.SaveAs), true, false, refused(doc + " is read-only", doc)},
        {"the script page's Save", {mas}, click(e.SaveScript), false, false, refused(mas + " is read-only", mas)},
        {"Save file as, the compiled script saved first", {fresh, mas}, click(e.SaveAs), false, false,
         refused(mas + " is read-only", mas) + "\nThe script and the " + e.Document + " were not saved."},
        {"Save file as into a read-only folder", {fresh}, click(e.SaveAs), true, true,
         refused("the folder " + work + " is read-only", fresh)},
        {"the script page's Save into a read-only folder", {freshScript}, click(e.SaveScript), false, true,
         refused("the folder " + work + " is read-only", freshScript)},
    };
    std::vector<QString> answers;
    appcommon::SetFileDialogRunner([&answers](QFileDialog&, QString& chosen) {
      if (answers.empty()) return false;
      chosen = answers.front();
      answers.erase(answers.begin());
      return true;
    });
    for (const Route& r : routes) {
      SCOPED_TRACE(r.what);
      f.*e.ScriptSaved = r.scriptSaved;
      const std::string before[] = {testing_support::FileState(doc), testing_support::FileState(mas)};
      const std::vector<std::string> entries = testing_support::FolderEntries(e.Work);
      if (r.folderShut) fs::permissions(e.Work, fs::perms::owner_read | fs::perms::owner_exec);
      answers.clear();
      for (const std::string& a : r.answers) answers.push_back(QString::fromStdString(a));
      r.save();
      fs::permissions(e.Work, fs::perms::owner_all);
      EXPECT_EQ(e.Boxes(), (Boxed{{e.Program, r.box}}));
      e.Boxes().clear();
      EXPECT_EQ(testing_support::FileState(doc), before[0]);
      EXPECT_EQ(testing_support::FileState(mas), before[1]);
      EXPECT_EQ(testing_support::FolderEntries(e.Work), entries);
      EXPECT_EQ(f.windowTitle(), caption);
      EXPECT_EQ(platform::DiskPath(f.*e.SaveTarget), doc);
      EXPECT_EQ(e.Value(f), 4711);
      EXPECT_EQ(f.*e.ScriptSaved, r.scriptSaved);
      EXPECT_EQ((f.*e.ScriptText)->toPlainText(), typed);
    }
    appcommon::SetFileDialogRunner(nullptr);
  });
}

}  // namespace editor_files
