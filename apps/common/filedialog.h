// The file dialogs of both editors run through one routine, so a test can answer them.
#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <string>

class QFileDialog;
class QWidget;

namespace appcommon {

// Runs a file dialog; true with the chosen file when the author confirmed. Every file dialog of
// the forms runs through it. Tests put their own runner in (an empty function restores the dialog).
using FileDialogRunner = std::function<bool(QFileDialog& dialog, QString& chosen)>;
void SetFileDialogRunner(FileDialogRunner runner);
bool RunFileDialog(QFileDialog& dialog, QString& chosen);

// ---- The files a document names in its record

// What a document keeps of a file it names: the name without folder in a field of `Capacity`
// Windows-1252 characters. With a WorkFolder the file must lie there too: both editors find a
// document's script and its meshes (and vadrel the vehicles that follow a vehicle) in the work
// folder, by their bare names, wherever the document itself lies.
struct TRecordFileRules {
  std::string Caption;   // of the box that refuses a file
  std::string Document;  // "vehicle", "building"
  size_t Capacity = 40;
  std::function<std::string()> WorkFolder;  // on disk, with its trailing '/'; empty: any folder
};

// The work folder on disk, with its trailing '/': where both editors keep a document's script and
// its meshes, and vadrel its vehicles.
std::string WorkFolderOnDisk();
// The rules for a file that a document of `program` (the boxes' caption) names in a field of
// `capacity` characters; with `inWorkFolder` (the script, a mesh, a following vehicle) it must lie
// in the work folder.
TRecordFileRules DocumentFileRules(const std::string& program, const std::string& document, size_t capacity,
                                   bool inWorkFolder);

// True when the file `file` lies directly in `folder` (both paths on disk).
bool InFolder(const std::string& file, const std::string& folder);
// Why a file's name cannot be kept in a record field of `capacity` characters: longer than that,
// or holding a character that Windows-1252 lacks. Empty when it fits as it is.
std::string RecordNameProblem(const QString& fileName, size_t capacity);
// Why a file chosen at `path` (on disk) cannot be named by the document as the rules say: its
// folder, then its name. `act` says what the author is to do ("save it", "choose it").
std::string RecordFileProblem(const TRecordFileRules& rules, const std::string& path, const std::string& act);
// A picker's check of the chosen file: true when the document can name it; otherwise a box under
// the rules' caption says "The <what> was not taken: " and why, and false.
bool TakePickedFile(const TRecordFileRules& rules, const std::string& what, const QString& chosen);

// The mesh file dialog "DLG_LoadMesh" of both editors' mesh grids: it starts in the folder of the
// last chosen file with that file selected (in the current folder when there is none); true with
// the chosen file, when TakePickedFile takes it as mesh `what`.
bool ChooseMeshFile(QWidget* parent, const QString& lastFile, const TRecordFileRules& rules, const std::string& what,
                    QString& chosen);

// ---- A document's own file

// The file a "Save file as" writes for the name the dialog gave (a path on disk, never converted).
// The system finds its files without regard to letter case, so a save to "SampleBus.vif" would
// replace "samplebus.vif": the author is asked first, as the dialog asks for the exact name. True
// with the path to write (the existing file's after a Yes); false when the author says No.
bool ConfirmSaveTarget(const std::string& caption, const QString& chosen, std::string& target);

}  // namespace appcommon
