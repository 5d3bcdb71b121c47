// The file dialogs of both editors run through one routine, so a test can answer them.
#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class QFileDialog;
class QWidget;

namespace appcommon {

// Runs a file dialog; true with the chosen file when the author confirmed. Every file dialog of
// the forms runs through it. Tests put their own runner in (an empty function restores the dialog).
using FileDialogRunner = std::function<bool(QFileDialog& dialog, QString& chosen)>;
void SetFileDialogRunner(FileDialogRunner runner);
bool RunFileDialog(QFileDialog& dialog, QString& chosen);

// ---- The dialogs' texts and the disk's names

// The path on disk that a dialog's text stands for. A name that is not UTF-8 shows with U+FFFD,
// which does not give its bytes back: a part of `shown` holding one is the entry of its folder
// that shows as it, or the path of `known` (on disk: the folder and the file the dialog was shown)
// whose text it is; spelt as it reads, it would name a new file beside that one. False, with why,
// when more than one entry shows as that part, or none does (a new name holding U+FFFD, which
// only shows a letter the dialog cannot read), and when the text holds a NUL.
bool DiskPathOfShown(const QString& shown, const std::vector<std::string>& known, std::string& path,
                     std::string& problem);

// A file chosen in a dialog: the path on disk, and the dialog's text of it.
struct TChosenFile {
  std::string Path;
  QString Shown;
};

// Runs `dialog` opened on `folder` with `file` preset (both on disk; either may be empty) and gives
// the chosen file on disk. A folder the dialog cannot show (a part of its path is not UTF-8) opens
// as its nearest folder that it can show: an entry of that folder chosen there is that entry, and
// a name or a path that folder does not hold, chosen while the dialog shows it, is taken in
// `folder`; the author is told once, under `caption`. A folder that is not there (removed or renamed) opens as its nearest one that is, and
// the author is told so. An open dialog for an existing file takes any name where it cannot show a
// file (its folder, a file of it, its preset file, or a file of a folder the author goes to), and
// the program looks for the file itself; elsewhere the dialog looks for it. There a name the folder
// lacks is looked for as a record's text is (its Windows-1252 bytes, see xRecordFileName).
bool ChooseDiskFile(QFileDialog& dialog, const std::string& caption, const std::string& folder,
                    const std::string& file, TChosenFile& chosen);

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
// Why a file's name (as the disk spells it) cannot be kept in a record field of `capacity`
// characters: longer than that, holding a character that Windows-1252 lacks, or a control
// character (a line break, a tab; the bytes Windows-1252 leaves free are kept). Empty when it fits
// as it is.
std::string RecordNameProblem(const std::string& diskName, size_t capacity);
// Why a file chosen at `path` (on disk) cannot be named by the document as the rules say: its
// folder, then its name, or another file beside it that the record's name would find. `act` says
// what the author is to do ("save it", "choose it").
std::string RecordFileProblem(const TRecordFileRules& rules, const std::string& path, const std::string& act);
// A picker's check of the chosen file (on disk): true with the name the document keeps of it
// (Windows-1252) when the document can name it; otherwise a box under the rules' caption says "The
// <what> was not taken: " and why, and false. The field shows the name as a load shows a record's
// text (ShowText, ShowTextCell), so the save keeps what it holds as it keeps a loaded name: the
// author chose the file, not its letters.
bool TakePickedFile(const TRecordFileRules& rules, const std::string& what, const std::string& chosen,
                    std::string& recordText);

// The mesh file dialog "DLG_LoadMesh" of both editors' mesh grids: it starts in the folder of the
// last chosen file (on disk) with that file selected (in the work folder when there is none);
// true with the chosen file on disk and its record name, when TakePickedFile takes it as mesh `what`.
bool ChooseMeshFile(QWidget* parent, const std::string& lastFile, const TRecordFileRules& rules,
                    const std::string& what, std::string& chosen, std::string& recordText);

// ---- A document's own file

// The file a "Save file as" writes for the file the dialog gave. The system finds its files without
// regard to letter case, so a save to "SampleBus.vif" would replace "samplebus.vif": the author is
// asked first, as the dialog asks for the exact name; and so for an existing file that the
// dialog's text did not spell itself (a name that is not UTF-8), whose question the dialog could
// not ask. True with the path to write (the existing file's after a Yes); false when the author
// says No.
bool ConfirmSaveTarget(const std::string& caption, const TChosenFile& chosen, std::string& target);

}  // namespace appcommon
