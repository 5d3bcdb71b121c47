#include "apps/common/filedialog.h"

#include <QFile>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>

#include <filesystem>
#include <optional>
#include <set>
#include <utility>

#include "apps/common/controls.h"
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

// A folder holding an entry whose name the dialog cannot show (it leaves such names out).
bool HoldsUnshowable(const std::string& folder) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (!Showable(it->path().filename().string())) return true;
  return false;
}

// The text a dialog gives for a path: absolute, without "." and "..", no trailing '/'.
QString DialogText(const QString& path) { return QDir::cleanPath(path); }

// The entry of `folder` (on disk) that the part `shown` of a dialog's text stands for (see
// DiskPathOfShown).
std::optional<std::string> DiskEntryOfShown(const std::string& folder, const QString& shown, std::string& problem) {
  const std::string spelt = DiskNameOf(shown);
  std::error_code ec;
  if (!shown.contains(QChar(0xFFFD)) || std::filesystem::exists(std::filesystem::path(folder) / spelt, ec))
    return spelt;
  std::string found;
  int alike = 0;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (FromDiskName(name) == shown && alike++ == 0) found = std::move(name);
  }
  // None: the text names a new entry, and there is no byte on the disk that it could hide.
  if (alike == 0) return spelt;
  if (alike == 1) return found;
  problem = "the name " + spelt + " in the folder " + folder + " stands for " + std::to_string(alike) +
            " files whose names are not UTF-8";
  return std::nullopt;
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
  QString standIn;  // the folder the dialog shows for `folder`, when it cannot show that one
  std::error_code ec;
  const std::string dir =
      folder.empty() ? std::string()
                     : WithoutTrailingSlash(std::filesystem::absolute(folder, ec).lexically_normal().string());
  if (!dir.empty()) {
    known.push_back(dir);
    std::string near = dir;
    while (!Showable(near)) near = WithoutTrailingSlash(std::filesystem::path(near).parent_path().string());
    dialog.setDirectory(FromDiskName(near));
    if (near != dir) {
      standIn = DialogText(FromDiskName(near));
      // Said once for each folder: the dialog reads every folder's names as UTF-8, and a byte that
      // forms no character leaves the folder out of its lists.
      static std::set<std::string> told;
      if (told.insert(dir).second)
        platform::MessageBox(caption, "The file dialog cannot show the folder " + platform::DiskText(dir + "/") +
                                          ": its name is not UTF-8. It opens in " + platform::DiskText(near) +
                                          " instead, and a file name chosen there alone is taken in " +
                                          platform::DiskText(dir + "/") + ".");
    }
  }
  bool unshown = !standIn.isEmpty();
  if (!file.empty()) {
    const std::string name = std::filesystem::path(file).filename().string();
    dialog.selectFile(FromDiskName(name));
    if (!dir.empty()) known.push_back(dir + "/" + name);
    unshown = unshown || !Showable(name);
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
  if (!standIn.isEmpty() && DialogText(QFileInfo(shown).path()) == standIn)
    shown = FromDiskName(dir) + "/" + QFileInfo(shown).fileName();
  std::string problem;
  if (!DiskPathOfShown(shown, known, chosen.Path, problem)) {
    platform::MessageBox(caption, "The file was not taken: " + platform::DiskText(problem) + ".");
    return false;
  }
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
  // The field would show a line break or a tab in the name as a blank.
  if (HoldsControlChar(FromWinText(*kept)))
    return "its name \"" + diskName + "\" holds a line break or a tab, which the field cannot show";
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
                    QString& recordName) {
  const std::string problem = RecordFileProblem(rules, chosen, "choose it");
  if (problem.empty()) {
    recordName = FromWinText(*platform::WinTextOfDiskName(std::filesystem::path(chosen).filename().string()));
    return true;
  }
  platform::MessageBox(rules.Caption, "The " + what + " was not taken: " + platform::DiskText(problem) + ".");
  return false;
}

bool ChooseMeshFile(QWidget* parent, const std::string& lastFile, const TRecordFileRules& rules,
                    const std::string& what, std::string& chosen, QString& recordName) {
  QFileDialog dlg(parent, "Select mesh-file to open");
  dlg.setObjectName("DLG_LoadMesh");
  dlg.setNameFilters({"Mesh-files (*.msh *.msh2)", "All files (*)"});
  dlg.setDefaultSuffix("msh");
  dlg.setFileMode(QFileDialog::ExistingFile);
  std::string folder = std::filesystem::path(lastFile).parent_path().string();
  if (folder.empty()) folder = ".";
  TChosenFile file;
  if (!ChooseDiskFile(dlg, rules.Caption, folder, lastFile, file) ||
      !TakePickedFile(rules, what, file.Path, recordName))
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
