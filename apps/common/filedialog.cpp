#include "apps/common/filedialog.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include <filesystem>
#include <utility>

#include "apps/common/wintext.h"
#include "engine/base/worldstate.h"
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

}  // namespace

void SetFileDialogRunner(FileDialogRunner runner) { DialogRunner() = std::move(runner); }

bool RunFileDialog(QFileDialog& dialog, QString& chosen) {
  if (DialogRunner()) return DialogRunner()(dialog, chosen);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  chosen = dialog.selectedFiles().first();
  return true;
}

std::string WorkFolderOnDisk() { return platform::DiskPath(Work_DIR.str()); }

TRecordFileRules DocumentFileRules(const std::string& program, const std::string& document, size_t capacity,
                                   bool inWorkFolder) {
  TRecordFileRules rules{program, document, capacity, {}};
  if (inWorkFolder) rules.WorkFolder = WorkFolderOnDisk;
  return rules;
}

bool InFolder(const std::string& file, const std::string& folder) {
  return CanonicalFolder(std::filesystem::path(file).parent_path().string()) == CanonicalFolder(folder);
}

std::string RecordNameProblem(const QString& fileName, size_t capacity) {
  const std::string bytes = ToWinText(fileName);
  // The box names the file as the disk spells it, not as the record would ('?' for a character
  // the code page lacks).
  const std::string shown = DiskNameOf(fileName);
  // A character the code page lacks would be kept as '?': the record would name another file.
  if (FromWinText(bytes) != fileName)
    return "its name \"" + shown + "\" holds characters that the file cannot keep (only those of Windows-1252)";
  if (bytes.size() > capacity)
    return "its name \"" + shown + "\" has " + std::to_string(bytes.size()) + " characters, and the file keeps " +
           std::to_string(capacity);
  return {};
}

std::string RecordFileProblem(const TRecordFileRules& rules, const std::string& path, const std::string& act) {
  if (rules.WorkFolder && !InFolder(path, rules.WorkFolder()))
    return act + " in the work folder " + rules.WorkFolder() + ". The " + rules.Document +
           " names it without a folder and finds it there";
  return RecordNameProblem(QFileInfo(FromDiskName(path)).fileName(), rules.Capacity);
}

bool TakePickedFile(const TRecordFileRules& rules, const std::string& what, const QString& chosen) {
  const std::string problem = RecordFileProblem(rules, DiskNameOf(chosen), "choose it");
  if (problem.empty()) return true;
  platform::MessageBox(rules.Caption, "The " + what + " was not taken: " + platform::DiskText(problem) + ".");
  return false;
}

bool ChooseMeshFile(QWidget* parent, const QString& lastFile, const TRecordFileRules& rules, const std::string& what,
                    QString& chosen) {
  const QFileInfo last(lastFile);
  QFileDialog dlg(parent, "Select mesh-file to open", lastFile.isEmpty() ? QString() : last.absolutePath());
  dlg.setObjectName("DLG_LoadMesh");
  dlg.setNameFilters({"Mesh-files (*.msh *.msh2)", "All files (*)"});
  dlg.setDefaultSuffix("msh");
  dlg.setFileMode(QFileDialog::ExistingFile);
  if (!lastFile.isEmpty()) dlg.selectFile(last.fileName());
  return RunFileDialog(dlg, chosen) && TakePickedFile(rules, what, chosen);
}

bool ConfirmSaveTarget(const std::string& caption, const QString& chosen, std::string& target) {
  const std::string exact = DiskNameOf(chosen);
  target = platform::DiskPath(exact);
  const std::string name = std::filesystem::path(exact).filename().string();
  const std::string found = std::filesystem::path(target).filename().string();
  if (found == name) return true;
  // DiskPath took an existing file whose name differs from the chosen one in letter case only.
  return platform::AskYesNo(caption, platform::DiskText(found) + " already exists.\nDo you want to replace it?");
}

}  // namespace appcommon
