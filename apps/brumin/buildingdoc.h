// The building editor's file rules that need no window: a building file, its version and its
// script are read and checked whole before the window changes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/base/types.h"
#include "engine/files/buildingfile.h"
#include "platform/platform.h"
#include "script/scriptfile.h"

namespace brumin {

// "Corvane Brumin v8.0", and " - " + the file's name without its folder when a file name (on disk)
// is given.
platform::ShownText BuildingCaption(const std::string& fileName = std::string());

// Everything a load takes: the record, its head and the script it names (empty without one, and
// empty when the script file is missing or cannot be read: ScriptProblem then says why, naming it).
struct TBuildingLoad {
  TBuildingInfo Info{};
  ShortString<40> Head{};
  TScriptFileData Script;
  // The script's file as the lookup found it on the disk (its name without folder, which the
  // script page's dialogs offer); empty without a script read.
  std::string ScriptFile;
  std::string ScriptProblem;
};

// Why a load was refused: the box to show.
struct TLoadRefusal {
  std::string Caption;
  platform::ShownText Text;
};

// Reads the building file `fileName` (a name the system writes, mapped to disk here) and
// everything it needs before the window changes: the file whole (ReadBuildingFile), its version
// (a newer one gives the "Loading Cancelled!" box) and the script file it names, which lies in
// `scriptFolder` (on disk, with its trailing '/'). False with the
// box to show when the file or its version is refused; `load` is then not to be used. A script
// file that is missing or cannot be read refuses nothing: the building loads with an empty script.
bool ReadBuildingForEditor(const std::string& fileName, const std::string& scriptFolder, TBuildingLoad& load,
                           TLoadRefusal& refusal);


}  // namespace brumin
