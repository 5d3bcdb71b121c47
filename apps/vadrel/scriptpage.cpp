// The "Script" page: the vehicle's animation script with its compile, load and save buttons and
// the script file (*.mas) that holds its source and its compiled image.
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>

#include <memory>
#include <utility>

#include "apps/common/scriptpage.h"
#include "apps/vadrel/mainform.h"
#include "apps/common/wintext.h"
#include "engine/base/worldstate.h"
#include "platform/platform.h"
#include "script/sdatabase.h"

namespace vadrel {

void MainForm::connectScriptPage() {
  appcommon::TScriptPageRules rules;
  rules.Caption = "Vadrel";
  rules.SaveDialogName = "smasdlg";
  rules.LoadDialogName = "omasdlg";
  rules.ShowListing = [this](const std::vector<std::string>& lines) {
    QStringList list;
    for (const std::string& l : lines) list << FromWinText(l);
    Memox->setPlainText(list.join('\n'));
  };
  // A failed compile shows its error in a box: the author could not tell a compile that failed in
  // silence from one that worked.
  rules.ReportCompileError = [this](const std::string& outcome) { ShowScriptError(outcome); };
  rules.WorkFolder = appcommon::WorkFolderOnDisk;
  rules.Document = "vehicle";
  rules.NameCapacity = decltype(TVehicleInfo::ScriptFile)::capacity();
  scriptPage_ = std::make_unique<appcommon::TScriptPage>(this, srcmemo,
                                                         appcommon::TScriptPageState{&CodeStream, &ScriptSaved, &ScriptFileName},
                                                         std::move(rules));
  connect(Bn_CompileScript, &QPushButton::clicked, this, [this] { Bn_CompileScriptClick(); });
  connect(Bn_LoadScript, &QPushButton::clicked, this, [this] { Bn_LoadScriptClick(); });
  connect(Bn_SaveScript, &QPushButton::clicked, this, [this] { Bn_SaveScriptClick(); });
  connect(Bn_ExecuteScript, &QPushButton::clicked, this, [this] { Bn_ExecuteScriptClick(); });
}

std::vector<std::string> MainForm::ScriptLines() const { return scriptPage_->Lines(); }
void MainForm::SetScriptLines(const std::vector<std::string>& lines) { scriptPage_->SetLines(lines); }
void MainForm::Bn_CompileScriptClick() { scriptPage_->CompileClick(); }
bool MainForm::CompileScriptSource() { return scriptPage_->Compile(); }
void MainForm::Bn_SaveScriptClick() { scriptPage_->SaveClick(); }
void MainForm::Bn_LoadScriptClick() { scriptPage_->LoadClick(); }
bool MainForm::SaveScriptTo(const std::string& path) { return scriptPage_->SaveTo(path); }
bool MainForm::LoadScriptFrom(const std::string& path) { return scriptPage_->LoadFrom(path); }

std::string ScriptErrorTitle(const TScriptErrorReport& e) {
  // The error's own title; the first stage's errors have none, so their code stands in for it.
  return !e.Title.empty() ? e.Title : "Quillon-Compiler-Error (" + e.Message.substr(0, 1) + "-" + e.Code + ")";
}

void MainForm::ShowScriptError(const std::string& outcome) {
  const TScriptErrorReport& e = LastScriptError;
  if (e.Message.empty()) {
    // The flag was set without a report: there is no code or text to show.
    const std::string text = "The script has an error.";
    platform::MessageBox("Vadrel", outcome.empty() ? text : text + "\n" + outcome);
    return;
  }
  platform::MessageBox(ScriptErrorTitle(e), outcome.empty() ? e.Text : e.Text + "\n" + outcome);
}

}  // namespace vadrel
