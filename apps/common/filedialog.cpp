#include "apps/common/filedialog.h"

#include <QFile>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <utility>

#include "apps/common/wintext.h"
#include "engine/base/worldstate.h"
#include "engine/files/repository.h"
#include "platform/platform.h"

namespace appcommon {

namespace {

FileDialogRunner& DialogRunner() {
  static FileDialogRunner runner;
  return runner;
}

// A folder on disk in one spelling: links and "." resolved, no trailing '/'.
std::string CanonicalFolder(const std::string& folder) {
  std::error_code ec;
  std::string s = std::filesystem::weakly_canonical(std::filesystem::path(folder), ec).string();
  if (ec) return folder;
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// A path without its trailing '/' (the root keeps its own).
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// A path a dialog can show: its text gives its bytes back.
bool Showable(const std::string& path) { return DiskNameOf(FromDiskName(path)) == path; }

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

// True when `folder` holds an entry of the name `name`, also a link that leads nowhere.
bool HoldsEntry(const std::string& folder, const std::string& name) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(std::filesystem::path(folder) / name, ec));
}

// The folder of an absolute path (without its trailing '/'); the root's is the root.
std::string ParentOf(const std::string& path) {
  const std::string parent = WithoutTrailingSlash(std::filesystem::path(path).parent_path().string());
  return parent.empty() ? std::string("/") : parent;
}

// A folder's path as a box names it, with its trailing '/'.
std::string FolderText(const std::string& folder) { return folder.ends_with('/') ? folder : folder + "/"; }

// The first folder on the way to the absolute path `path` whose own name is not UTF-8.
std::string FirstFolderNotUtf8(const std::string& path) {
  std::filesystem::path walked;
  for (const std::filesystem::path& part : std::filesystem::path(path)) {
    walked /= part;
    if (!platform::IsUtf8Name(part.string())) break;
  }
  return walked.string();
}

// A folder holding an entry whose name the dialog cannot show (it leaves such names out).
bool HoldsUnshowable(const std::string& folder) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (!Showable(it->path().filename().string())) return true;
  return false;
}

// The text a dialog gives for a path: absolute, without "." and "..", no trailing '/'.
QString DialogText(const QString& path) { return QDir::cleanPath(path); }

// The entries of `folder` (on disk) that the part `shown` of a dialog's text can stand for: the
// entry it spells, else every entry that shows as it (a name that is not UTF-8 shows with U+FFFD).
std::vector<std::string> EntriesShownAs(const std::string& folder, const QString& shown) {
  const std::string spelt = DiskNameOf(shown);
  if (HoldsEntry(folder, spelt)) return {spelt};
  std::vector<std::string> alike;
  if (!shown.contains(QChar(0xFFFD))) return alike;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (FromDiskName(name) == shown) alike.push_back(std::move(name));
  }
  return alike;
}

// The entry of `folder` (on disk) that the part `shown` of a dialog's text stands for (see
// DiskPathOfShown).
std::optional<std::string> DiskEntryOfShown(const std::string& folder, const QString& shown, std::string& problem) {
  const std::string spelt = DiskNameOf(shown);
  const std::vector<std::string> entries = EntriesShownAs(folder, shown);
  if (entries.size() == 1) return entries[0];
  // None: the text names a new entry.
  if (entries.empty() && !shown.contains(QChar(0xFFFD))) return spelt;
  // U+FFFD only shows a letter the dialog cannot read: a new name spelt with it, or with a shown
  // name edited around it, would be written with U+FFFD's own bytes, a name the author never
  // typed and that shows like the name it was edited from.
  if (entries.empty())
    problem = "nothing in the folder " + FolderText(folder) + " is named " + spelt +
              ": the dialog shows \xEF\xBF\xBD in place of a letter it cannot show, and a name spelt with it would "
              "be written so. Type the letter in place of \xEF\xBF\xBD";
  else
    problem = "the name " + spelt + " in the folder " + folder + " stands for " + std::to_string(entries.size()) +
              " files whose names are not UTF-8";
  return std::nullopt;
}

// The file a record's text would name where the author typed the name a field shows: a name like
// "bär.msh2" that the folder lacks in UTF-8 is looked for by its Windows-1252 bytes, as the
// loaders look for a record's name (a copy from a Windows-1252 system keeps such a name). The path
// as it is when there is no such file.
std::string FileOfRecordText(const std::string& path) {
  const std::filesystem::path p(path);
  const std::string name = p.filename().string();
  const std::optional<std::string> text = platform::WinTextOfDiskName(name);
  if (!platform::IsUtf8Name(name) || !text || *text == name) return path;
  const std::string folder = p.parent_path().string() + "/";
  const std::string found = xRecordFileName(folder, *text);
  return found == *text ? platform::DiskPath(folder + found) : path;
}

}  // namespace

void SetFileDialogRunner(FileDialogRunner runner) { DialogRunner() = std::move(runner); }

bool RunFileDialog(QFileDialog& dialog, QString& chosen) {
  if (DialogRunner()) return DialogRunner()(dialog, chosen);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  chosen = dialog.selectedFiles().first();
  return true;
}

bool DiskPathOfShown(const QString& shown, const std::vector<std::string>& known, std::string& path,
                     std::string& problem) {
  // A NUL (pasted or dropped into the name field) ends the name where the system reads it: "a<NUL>b.vif"
  // would write the file "a" without a question, as the dialog asked about another name.
  if (shown.contains(QChar(0))) {
    path.clear();
    problem = "the name holds a NUL character, which no file name can hold";
    return false;
  }
  const QString text = DialogText(shown);
  // The longest known path that the text is, or lies in.
  QString rest = text;
  path.clear();
  size_t best = 0;
  for (const std::string& k : known) {
    const std::string disk = WithoutTrailingSlash(k);
    const QString kText = DialogText(FromDiskName(disk));
    if (disk.empty() || static_cast<size_t>(kText.size()) < best) continue;
    if (text == kText || (text.startsWith(kText) && (kText.endsWith('/') || text[kText.size()] == '/'))) {
      best = static_cast<size_t>(kText.size());
      path = disk;
      rest = text.mid(kText.size());
    }
  }
  if (path.empty() && text.startsWith('/')) path = "/";
  for (const QString& shownPart : rest.split('/', Qt::SkipEmptyParts)) {
    const std::optional<std::string> part = DiskEntryOfShown(path.empty() ? "." : path, shownPart, problem);
    if (!part) return false;
    path += (path.empty() || path.back() == '/' ? "" : "/") + *part;
  }
  return true;
}

bool ChooseDiskFile(QFileDialog& dialog, const std::string& caption, const std::string& folder,
                    const std::string& file, TChosenFile& chosen) {
  std::vector<std::string> known;
  std::string standIn;  // on disk: the folder the dialog shows for `folder`, when it cannot show that one
  std::error_code ec;
  const std::string dir =
      folder.empty() ? std::string()
                     : WithoutTrailingSlash(std::filesystem::absolute(folder, ec).lexically_normal().string());
  if (!dir.empty()) {
    known.push_back(dir);
    std::string near = dir;
    while (near != "/" && (!Showable(near) || !IsFolder(near))) near = ParentOf(near);
    dialog.setDirectory(FromDiskName(near));
    if (!IsFolder(dir)) {
      // Removed or renamed while the program runs: the dialog would fall back to another folder
      // without a word, and a name taken there would go where the author never meant it to.
      platform::MessageBox(caption, "The folder " + platform::DiskText(FolderText(dir)) +
                                        " is not there. The file dialog opens in " +
                                        platform::DiskText(FolderText(near)) + " instead.");
    } else if (near != dir) {
      standIn = near;
      // Said once for each folder: the dialog reads every folder's names as UTF-8, and a byte that
      // forms no character leaves the folder out of its lists.
      static std::set<std::string> told;
      if (told.insert(dir).second)
        platform::MessageBox(caption, "The file dialog cannot show the folder " + platform::DiskText(FolderText(dir)) +
                                          ": the name of the folder " +
                                          platform::DiskText(FolderText(FirstFolderNotUtf8(dir))) +
                                          " is not UTF-8. It opens in " + platform::DiskText(FolderText(near)) +
                                          " instead: a file listed there is that file, and a name that folder "
                                          "does not hold is taken in " +
                                          platform::DiskText(FolderText(dir)) + ".");
    }
  }
  bool unshown = !standIn.empty();
  if (!file.empty()) {
    const std::string name = std::filesystem::path(file).filename().string();
    const QString nameText = FromDiskName(name);
    // The preset stands for the file of `folder`. Where the folder shown in its place holds an
    // entry that shows as that name, the dialog would select that entry for it: no name is preset.
    if (standIn.empty() || EntriesShownAs(standIn, nameText).empty()) {
      dialog.selectFile(nameText);
      if (!dir.empty()) known.push_back(dir + "/" + name);
      unshown = unshown || !Showable(name);
    }
  }
  // The dialog would refuse a file it cannot show as not there: in a folder holding one (the one
  // it opens in, or any the author goes to) it takes any name, and the program looks for it itself.
  const bool openExisting =
      dialog.acceptMode() == QFileDialog::AcceptOpen && dialog.fileMode() == QFileDialog::ExistingFile;
  QMetaObject::Connection following;
  if (openExisting) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const QString start = DialogText(dialog.directory().absolutePath());
    const auto follow = [&dialog, start, unshown](const QString& shownFolder) {
      const bool anyName =
          (unshown && DialogText(shownFolder) == start) || HoldsUnshowable(DiskNameOf(shownFolder));
      const auto mode = anyName ? QFileDialog::AnyFile : QFileDialog::ExistingFile;
      if (dialog.fileMode() != mode) dialog.setFileMode(mode);
    };
    follow(start);
    // The list's model reports every folder the dialog goes to, also Back and a folder typed as
    // the name, which directoryEntered leaves out.
    if (auto* model = dialog.findChild<QFileSystemModel*>())
      following = QObject::connect(model, &QFileSystemModel::rootPathChanged, &dialog, follow);
  }
  const bool ran = RunFileDialog(dialog, chosen.Shown);
  QObject::disconnect(following);
  const bool mustExist = openExisting && dialog.fileMode() == QFileDialog::AnyFile;
  if (!ran || chosen.Shown.isEmpty()) return false;
  QString shown = chosen.Shown;
  // Only while the dialog shows that folder: a path typed in another one ("../new.vif" there) that
  // leads into it names what it spells.
  if (!standIn.empty() && DialogText(dialog.directory().absolutePath()) == DialogText(FromDiskName(standIn))) {
    // A name chosen in the folder shown in place of `folder`: an entry of that folder (clicked in
    // its list, or typed) is that entry, and the document is told where it must lie where it
    // needs another folder. A name, or a path, the folder does not hold is taken in `folder`,
    // which the dialog cannot show.
    const QString text = DialogText(shown), at = DialogText(FromDiskName(standIn));
    const QString prefix = at.endsWith('/') ? at : at + '/';
    if (text.startsWith(prefix) && text.size() > prefix.size()) {
      const QString rest = text.mid(prefix.size());
      if (EntriesShownAs(standIn, rest.section('/', 0, 0)).empty()) shown = FromDiskName(dir) + "/" + rest;
    }
  }
  std::string problem;
  if (!DiskPathOfShown(shown, known, chosen.Path, problem)) {
    platform::MessageBox(caption, "The file was not taken: " + platform::DiskText(problem) + ".");
    return false;
  }
  if (openExisting && !std::filesystem::exists(std::filesystem::symlink_status(chosen.Path, ec)))
    chosen.Path = FileOfRecordText(chosen.Path);
  if (mustExist && !std::filesystem::exists(chosen.Path, ec)) {
    platform::MessageBox(caption, platform::DiskText(chosen.Path) + " was not found.");
    return false;
  }
  return true;
}

std::string WorkFolderOnDisk() { return platform::DiskPath(Work_DIR); }

TRecordFileRules DocumentFileRules(const std::string& program, const std::string& document, size_t capacity,
                                   bool inWorkFolder) {
  TRecordFileRules rules{program, document, capacity, {}};
  if (inWorkFolder) rules.WorkFolder = WorkFolderOnDisk;
  return rules;
}

bool InFolder(const std::string& file, const std::string& folder) {
  // The folder is the same one on the disk, not one whose name reads alike: a name that is not
  // UTF-8 reads alike for many.
  const std::string parent = std::filesystem::path(file).parent_path().string();
  std::error_code ec;
  const bool same = std::filesystem::equivalent(parent.empty() ? "." : parent, folder, ec);
  if (!ec) return same;
  return CanonicalFolder(parent) == CanonicalFolder(folder);
}

std::string RecordNameProblem(const std::string& diskName, size_t capacity) {
  // The box names the file as the disk spells it, not as the record would.
  const std::optional<std::string> kept = platform::WinTextOfDiskName(diskName);
  // A character the code page lacks would be kept as '?': the record would name another file.
  if (!kept)
    return "its name \"" + diskName + "\" holds characters that the file cannot keep (only those of Windows-1252)";
  // The field would show a line break or a tab in the name as a blank, and another control
  // character as nothing. The bytes Windows-1252 leaves free are no such thing: the record keeps
  // them as they stand, the field keeps them as it keeps them from a loaded record, and the save
  // writes them back.
  for (const char c : *kept) {
    const auto b = static_cast<uint8_t>(c);
    if (b >= 0x20 && b != 0x7F) continue;
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", b);
    const std::string what = b == '\t'                ? std::string("a tab")
                             : b == '\n' || b == '\r' ? std::string("a line break")
                                                      : "the control character " + std::string(code);
    return "its name \"" + diskName + "\" holds " + what + ", which the field cannot show";
  }
  if (kept->size() > capacity)
    return "its name \"" + diskName + "\" has " + std::to_string(kept->size()) + " characters, and the file keeps " +
           std::to_string(capacity);
  return {};
}

std::string RecordFileProblem(const TRecordFileRules& rules, const std::string& path, const std::string& act) {
  if (rules.WorkFolder && !InFolder(path, rules.WorkFolder()))
    return act + " in the work folder " + rules.WorkFolder() + ". The " + rules.Document +
           " names it without a folder and finds it there";
  const std::filesystem::path file(path);
  const std::string name = file.filename().string();
  std::string problem = RecordNameProblem(name, rules.Capacity);
  if (!problem.empty() || platform::IsUtf8Name(name)) return problem;
  // The record keeps such a name by its bytes, and a loader looks for it in UTF-8 first: beside a
  // file whose UTF-8 name reads as the same text, the record would name that other file.
  const std::string folder = (file.has_parent_path() ? file.parent_path().string() : std::string(".")) + "/";
  const std::string found = platform::DiskPath(folder + xRecordFileName(folder, *platform::WinTextOfDiskName(name)));
  std::error_code ec;
  if (!std::filesystem::equivalent(found, path, ec) && !ec)
    problem = "its name reads in the file as that of " + std::filesystem::path(found).filename().string() +
              " beside it, which the " + rules.Document + " would take instead";
  return problem;
}

bool TakePickedFile(const TRecordFileRules& rules, const std::string& what, const std::string& chosen,
                    std::string& recordText) {
  const std::string problem = RecordFileProblem(rules, chosen, "choose it");
  if (problem.empty()) {
    recordText = *platform::WinTextOfDiskName(std::filesystem::path(chosen).filename().string());
    return true;
  }
  platform::MessageBox(rules.Caption, "The " + what + " was not taken: " + platform::DiskText(problem) + ".");
  return false;
}

bool ChooseMeshFile(QWidget* parent, const std::string& lastFile, const TRecordFileRules& rules,
                    const std::string& what, std::string& chosen, std::string& recordText) {
  QFileDialog dlg(parent, "Select mesh-file to open");
  dlg.setObjectName("DLG_LoadMesh");
  dlg.setNameFilters({"Mesh-files (*.msh *.msh2)", "All files (*)"});
  dlg.setDefaultSuffix("msh");
  dlg.setFileMode(QFileDialog::ExistingFile);
  // Meshes lie in the work folder: without a last file the dialog starts there, not in the
  // current folder (the base folder once a vehicle's meshes were loaded).
  std::string folder = lastFile.empty() ? WorkFolderOnDisk() : std::filesystem::path(lastFile).parent_path().string();
  if (folder.empty()) folder = ".";
  TChosenFile file;
  if (!ChooseDiskFile(dlg, rules.Caption, folder, lastFile, file) ||
      !TakePickedFile(rules, what, file.Path, recordText))
    return false;
  chosen = file.Path;
  return true;
}

bool ConfirmSaveTarget(const std::string& caption, const TChosenFile& chosen, std::string& target) {
  target = platform::DiskPath(chosen.Path);
  const std::string name = std::filesystem::path(chosen.Path).filename().string();
  const std::string found = std::filesystem::path(target).filename().string();
  std::error_code ec;
  // The dialog asked for the file its text spells; the text of a name that is not UTF-8 spells
  // another one, so the dialog could not ask for this one.
  const bool dialogAsked = DiskNameOf(chosen.Shown) == chosen.Path;
  if (found == name && (dialogAsked || !std::filesystem::exists(target, ec))) return true;
  // DiskPath took an existing file whose name differs from the chosen one in letter case only, or
  // the dialog did not ask.
  return platform::AskYesNo(caption, platform::DiskText(found) + " already exists.\nDo you want to replace it?");
}

}  // namespace appcommon
