// The building's script file (*.mas) as loading and saving a building reach it: it lies in the
// work folder under the name the record carries, as the script page saves it and as the vehicle
// editor finds a vehicle's script. Kept apart from the building file so that the script page joins
// here.
#pragma once

#include <string>

#include "script/scriptfile.h"

namespace brumin {

// The path on disk of the script file `scriptName` (as the record keeps it, Windows-1252) in
// `folder` (on disk; the name may be written with '\' and in any letter case).
std::string BuildingScriptPath(const std::string& folder, const std::string& scriptName);

// Reads the script a building names. No name: `out` is emptied and the building has no script.
// A script file that is missing, cannot be read or is refused gives false with a message naming
// it, and `out` stays as it was.
bool ReadBuildingScript(const std::string& folder, const std::string& scriptName, TScriptFileData& out,
                        std::string& error);

}  // namespace brumin
