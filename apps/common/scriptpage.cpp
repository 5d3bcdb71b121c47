#include "apps/common/scriptpage.h"

#include <QFile>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <utility>

#include "apps/common/fieldcheck.h"
#include "apps/common/filedialog.h"
#include "apps/common/wintext.h"
#include "engine/base/diagnostics.h"
#include "engine/base/text.h"
#include "platform/platform.h"
#include "script/compiler.h"
#include "script/scriptfile.h"
#include "script/sdatabase.h"
#include "script/sourcecompiler.h"

namespace appcommon {

namespace {

// The compiler's listing of the last good compile, for the author to read; a listing that cannot
// be written is only warned about. Only a regular file takes it: a pipe under the listing's name
// would hold the compile at the open until something read it.
void WriteListing(const TListing& lines) {
  const std::string path = platform::DiskPath(kScriptListingFile);
  errno = 0;
  std::FILE* out = platform::OpenRegularForWriting(path, platform::WriteMode::Truncate);
  platform::NoteFileWritten(path);
  if (!out) {
    SYS_Warning(std::string("Cannot write ") + kScriptListingFile + ": " + platform::OpenFailedText(errno, path));
    return;
  }
  bool written = true;
  for (const std::string_view line : lines)
    written = written && std::fwrite(line.data(), 1, line.size(), out) == line.size() && std::fputs("\r\n", out) >= 0;
  if (std::fclose(out) != 0 || !written) SYS_Warning(std::string("Cannot write ") + kScriptListingFile);
}

constexpr const char* kScriptNotSaved = "The script was not saved";
// The name a vehicle saved without a script records: a script of that name is no script at the load.
constexpr const char* kNoScriptFileName = "NONE.MAS";

}  // namespace

TScriptPage::TScriptPage(QWidget* dialogParent, QPlainTextEdit* editor, TScriptPageState state,
                         TScriptPageRules rules)
    : parent_(dialogParent), editor_(editor), state_(state), rules_(std::move(rules)) {}

std::vector<std::string> TScriptPage::Lines() const {
  const QString text = editor_->toPlainText();
  if (text.isEmpty()) return {};
  std::vector<std::string> lines;
  for (const QString& line : text.split('\n')) lines.push_back(ToWinText(line));
  return lines;
}

void TScriptPage::SetLines(const std::vector<std::string>& lines) {
  QStringList list;
  for (const std::string& l : lines) list << FromWinText(l);
  editor_->setPlainText(list.join('\n'));
}

bool TScriptPage::Compile() {
  std::string& code = *state_.Code;
  code.clear();
  ScriptErrorFlag = false;
  TListing assembler;
  CompileSource(Lines(), assembler);
  if (rules_.ShowListing) rules_.ShowListing(assembler.Lines());
  if (!ScriptErrorFlag) {
    TScriptStream stream;
    AssembleScript(assembler, stream);
    if (!ScriptErrorFlag) code.assign(stream.Bytes.begin(), stream.Bytes.end());
  }
  if (ScriptErrorFlag) {
    code.clear();
    return false;
  }
  if (rules_.WriteListing) WriteListing(assembler);
  return true;
}

void TScriptPage::CompileClick() {
  if (!Compile() && rules_.ReportCompileError) rules_.ReportCompileError("");
}

bool TScriptPage::runDialog(bool save, TChosenFile& chosen) {
  // A document finds its script in the work folder: the dialogs start there every time.
  const std::string folder = rules_.WorkFolder ? rules_.WorkFolder() : (save ? saveFolder_ : loadFolder_);
  const std::string& name = save ? saveName_ : loadName_;
  QFileDialog dlg(parent_, save ? "Save mesh-animation-script" : "Load mesh-animation-script");
  dlg.setObjectName(save ? rules_.SaveDialogName : rules_.LoadDialogName);
  dlg.setNameFilters({"Mesh-Animation-Script (*.mas)"});
  // The filter's own suffix: a name without one saved with any other would never be listed by the
  // load dialog's "*.mas" filter again.
  dlg.setDefaultSuffix("mas");
  dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  return ChooseDiskFile(dlg, rules_.Caption, folder, save && rules_.SaveStartsUnnamed ? std::string() : name, chosen);
}

void TScriptPage::SaveClick() { saveThroughDialog(kScriptNotSaved, false); }

bool TScriptPage::SaveBeforeDocument() {
  return saveThroughDialog("The script and the " + rules_.Document + " were not saved", true);
}

bool TScriptPage::saveThroughDialog(const std::string& outcome, bool forDocument) {
  TChosenFile chosen;
  if (!runDialog(true, chosen)) {
    // A document save that ends here has written nothing: said, or it would look like one that worked.
    if (forDocument) platform::MessageBox(rules_.Caption, outcome + ": the script's file was not chosen.");
    return false;
  }
  const std::string& path = chosen.Path;
  // The document records only the script's name, in a field of its own length, and looks for it
  // in the work folder: a script saved anywhere else, or under a name the field cannot keep, would
  // be lost from it, and one named as no script would be no script at the next load. Such a save is
  // refused and the text stays unsaved.
  std::string problem = RecordFileProblem(fileRules(), path, "save it");
  if (problem.empty() &&
      UpperShort(platform::WinTextOfDiskName(std::filesystem::path(path).filename().string()).value_or("")) ==
          kNoScriptFileName)
    problem = std::string("its name ") + kNoScriptFileName + " stands for no script: the " + rules_.Document +
              " would load without it";
  if (!problem.empty()) {
    platform::MessageBox(rules_.Caption, outcome + ": " + platform::DiskText(problem) + ".");
    return false;
  }
  // The dialog asks only for the exact name; a name differing in letter case alone would write a
  // second file beside the first, and a record spelling either name would find one of the two.
  // The author is asked, as the document saves ask, and a Yes writes the existing file.
  std::string target;
  if (!ConfirmSaveTarget(rules_.Caption, chosen, target)) {
    if (forDocument)
      platform::MessageBox(rules_.Caption, outcome + ": the script's file " +
                                               platform::DiskText(std::filesystem::path(target).filename().string()) +
                                               " was not replaced.");
    return false;
  }
  return saveTo(target, outcome, forDocument);
}

void TScriptPage::LoadClick() {
  // An unsaved text is offered for saving first; the load goes on either way.
  if (!*state_.Saved) SaveClick();
  TChosenFile chosen;
  if (!runDialog(false, chosen)) return;
  const std::string& path = chosen.Path;
  if (!LoadFrom(path)) return;
  // A script from outside the work folder, or under a name the document cannot keep, is not where
  // the document will look for it: it counts as unsaved, so saving the document first asks to save
  // the script into the work folder under a name that fits.
  if (!RecordFileProblem(fileRules(), path, "save it").empty()) *state_.Saved = false;
}

TRecordFileRules TScriptPage::fileRules() const {
  return {rules_.Caption, rules_.Document, rules_.NameCapacity, rules_.WorkFolder};
}

bool TScriptPage::SaveTo(const std::string& path) { return saveTo(path, kScriptNotSaved, false); }

bool TScriptPage::saveTo(const std::string& path, const std::string& outcome, bool forDocument) {
  // A character the file cannot keep would be written as '?', in a comment or a string alike: the
  // save is refused and names the line.
  TFieldCheck check("script");
  const QStringList lines = editor_->toPlainText().split('\n');
  for (qsizetype i = 0; i < lines.size(); ++i) check.Characters("line " + std::to_string(i + 1), lines[i]);
  if (!check.Problem().empty()) {
    platform::MessageBox(rules_.Caption, forDocument ? check.Problem() + "\n" + outcome + "." : check.Problem());
    return false;
  }
  const std::string source = ScriptSourceText(Lines());
  if (rules_.CompileOnEverySave || !*state_.Saved) Compile();
  // A failed compile, or an error left by the last compile or script run, writes nothing, and
  // says so: a refusal without a word would look like a save that worked.
  if (ScriptErrorFlag) {
    if (rules_.ReportCompileError)
      rules_.ReportCompileError(outcome + ".");
    else if (forDocument)
      platform::MessageBox(rules_.Caption, outcome + ": the script has an error.");
    return false;
  }
  const std::string& code = *state_.Code;
  std::string error;
  if (!WriteScriptFile(path, source, std::vector<uint8_t>(code.begin(), code.end()), error)) {
    const platform::ShownText text = platform::DiskText(error);
    platform::MessageBox(rules_.Caption, forDocument ? text + "\n" + outcome + "." : text);
    return false;
  }
  // Set only now, not before the write: a write that failed would leave a script that was never
  // written counted as saved, and a document save would then name a file that is not there.
  *state_.Saved = true;
  takeFileName(path);
  rememberFile(path, saveFolder_, saveName_);
  return true;
}

bool TScriptPage::LoadFrom(const std::string& path) {
  TScriptFileData data;
  std::string error;
  if (!ReadScriptFile(path, data, error, rules_.CheckLoadedImage ? TScriptImage::Checked : TScriptImage::AsItIs)) {
    platform::MessageBox(rules_.Caption, platform::DiskText(error));
    return false;
  }
  Replace(ScriptSourceLines(data.Source), std::string(data.Code.begin(), data.Code.end()), true,
          std::filesystem::path(path).filename().string());
  takeFileName(path);
  rememberFile(path, loadFolder_, loadName_);
  return true;
}

void TScriptPage::Replace(const std::vector<std::string>& lines, const std::string& code, bool saved,
                          const std::string& diskName) {
  SetLines(lines);
  *state_.Code = code;
  *state_.Saved = saved;
  // What the last compile or run left goes with the text it came from: its error would refuse
  // every save of the new text, its listing would read as the new text's, and a dialog offering
  // the old file would save the new text over another document's script.
  ScriptErrorFlag = false;
  LastScriptError = TScriptErrorReport();
  if (rules_.ShowListing) rules_.ShowListing({});
  loadName_ = saveName_ = diskName;
}

void TScriptPage::rememberFile(const std::string& path, std::string& folder, std::string& name) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  folder = absolute.parent_path().string();
  name = absolute.filename().string();
}

void TScriptPage::takeFileName(const std::string& path) {
  // A name the code page cannot spell is not kept: as '?' it would name another file. The text
  // then counts as unsaved, and the document's save asks for a name it can keep first.
  const std::optional<std::string> name = platform::WinTextOfDiskName(std::filesystem::path(path).filename().string());
  if (name)
    *state_.FileName = name->substr(0, 255);
  else
    *state_.Saved = false;
}

}  // namespace appcommon
