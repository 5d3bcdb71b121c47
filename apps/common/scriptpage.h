// The "Script" page both editors have: a source editor whose text compiles into the form's image,
// and the script file (*.mas) that holds the source with its image. The forms own the state (the
// image, whether the text is saved, the file name); the page works on it by these rules.
#pragma once

#include <QString>

#include "apps/common/filedialog.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class QPlainTextEdit;
class QWidget;

namespace appcommon {

// Where the page's compile and file steps differ between the editors.
struct TScriptPageRules {
  std::string Caption;  // of the boxes that report a script file that cannot be read or written
  QString SaveDialogName, LoadDialogName;  // the dialogs' object names
  // Saving compiles the text every time; otherwise only when it changed since the last save.
  bool CompileOnEverySave = false;
  // The save dialog starts without a file name (its folder is still the last save's).
  bool SaveStartsUnnamed = false;
  // A compile that succeeds writes its assembler lines to "DEBUGSCRIPTING.TXT" in the current folder.
  bool WriteListing = false;
  // The assembler lines of every compile, for a form that shows them; may be empty.
  std::function<void(const std::vector<std::string>& lines)> ShowListing;
  // Reports a compile that failed; `outcome` says what the failure stopped ("" for a plain compile).
  // Empty when the script registry's error sink has shown the error already.
  std::function<void(const std::string& outcome)> ReportCompileError;
  // The work folder on disk (with its trailing '/'), where a document finds its script by name.
  // When set, both dialogs open there every time, a save through the dialog elsewhere is refused
  // and a script loaded from elsewhere counts as unsaved.
  std::function<std::string()> WorkFolder;
  // The document that names the script ("vehicle", "building"), for the refusal's text.
  std::string Document;
  // The characters the document keeps of the script's file name.
  size_t NameCapacity = 40;
  // A loaded image is taken only when it passes the interpreter's check, for a program that runs
  // it at once; otherwise it is taken as it is, and the interpreter checks it when it runs.
  bool CheckLoadedImage = false;
};

// The form's state the page works on.
struct TScriptPageState {
  std::string* Code;      // the compiled image; empty when none is compiled
  bool* Saved;            // the editor's text is saved
  std::string* FileName;  // the script file's name without folder (Windows-1252)
};

constexpr const char* kScriptListingFile = "DEBUGSCRIPTING.TXT";

class TScriptPage {
 public:
  TScriptPage(QWidget* dialogParent, QPlainTextEdit* editor, TScriptPageState state, TScriptPageRules rules);

  // The editor's lines as Windows-1252 bytes, and back.
  std::vector<std::string> Lines() const;
  void SetLines(const std::vector<std::string>& lines);

  // Compiles the editor's text into the image; false (the image empty) on an error, which
  // ScriptErrorFlag also tells.
  bool Compile();
  // The buttons: "Compile" reports a failure; "Save" and "Load" ask for the file first (Load
  // offers an unsaved text for saving before), a cancelled dialog does nothing.
  void CompileClick();
  void SaveClick();
  void LoadClick();
  // The save a document's save asks for first, as "Save" does; every way it ends without a file
  // written says that the document was not saved either. True when the file was written.
  bool SaveBeforeDocument();
  // Compiles as the rules say and writes the file beside the path, renamed over it; a failed
  // compile or write writes nothing and keeps Saved. True when the file was written.
  bool SaveTo(const std::string& path);
  // Reads the file and checks it (the image as the rules say); a good one replaces the script
  // (Replace, no compile); a bad one is reported and changes nothing.
  bool LoadFrom(const std::string& path);
  // Every replacement of the script goes here (a document's load, the page's load): the editor's
  // lines, the image and Saved, and what belonged to the text replaced is reset with it. The
  // dialogs offer `diskName` (the new script's file as the disk spells it; "" for none).
  void Replace(const std::vector<std::string>& lines, const std::string& code, bool saved,
               const std::string& diskName);

 private:
  bool runDialog(bool save, TChosenFile& chosen);
  // "Save" and SaveBeforeDocument: `outcome` is what the boxes of a save that wrote nothing start
  // with; a cancelled dialog says it only for a document.
  bool saveThroughDialog(const std::string& outcome, bool forDocument);
  bool saveTo(const std::string& path, const std::string& outcome, bool forDocument);
  // Where the script must lie and what of its name the document keeps.
  TRecordFileRules fileRules() const;
  // The name of the file at `path` (on disk) into the state's FileName, as the record keeps it.
  void takeFileName(const std::string& path);
  // The folder and the name of the file at `path`, on disk, for the dialog's next start.
  static void rememberFile(const std::string& path, std::string& folder, std::string& name);

  QWidget* parent_;
  QPlainTextEdit* editor_;
  TScriptPageState state_;
  TScriptPageRules rules_;
  std::string loadFolder_, loadName_, saveFolder_, saveName_;  // on disk
};

}  // namespace appcommon
