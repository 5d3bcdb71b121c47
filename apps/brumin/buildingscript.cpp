#include "apps/brumin/buildingscript.h"

#include "engine/files/repository.h"
#include "platform/platform.h"
#include "script/scriptfile.h"

namespace brumin {

// The folder of the building file would be the plain place, but the script page saves a script
// only into the work folder: a building saved elsewhere would never find its script again.
std::string BuildingScriptPath(const std::string& folder, const std::string& scriptName) {
  return platform::DiskPath(folder + xRecordFileName(folder, scriptName));
}

bool ReadBuildingScript(const std::string& folder, const std::string& scriptName, TScriptFileData& out,
                        std::string& error) {
  if (scriptName.empty()) {
    out = TScriptFileData{};
    return true;
  }
  const std::string path = BuildingScriptPath(folder, scriptName);
  if (!platform::IsRegularFile(path)) {
    error = MissingScriptProblem(path);
    return false;
  }
  TScriptFileData data;
  // The preview runs a loaded image at once: only one that passes the interpreter's check is taken.
  if (!ReadScriptFile(path, data, error, TScriptImage::Checked)) return false;
  out = std::move(data);
  return true;
}

}  // namespace brumin
