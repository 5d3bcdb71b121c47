#include "apps/brumin/buildingdoc.h"

#include <algorithm>
#include <filesystem>

#include "apps/brumin/buildingscript.h"
#include "platform/platform.h"

namespace brumin {

platform::ShownText BuildingCaption(const std::string& fileName) {
  const std::string caption = std::string("Corvane Brumin v") + "8" + "." + "0";
  if (fileName.empty()) return caption;
  const size_t cut = fileName.find_last_of("\\/");
  return caption + " - " + platform::DiskText(cut == std::string::npos ? fileName : fileName.substr(cut + 1));
}

bool ReadBuildingForEditor(const std::string& fileName, const std::string& scriptFolder, TBuildingLoad& load,
                           TLoadRefusal& refusal) {
  std::string error;
  if (!ReadBuildingFile(platform::DiskPath(fileName), load.Info, load.Head, error)) {
    refusal = {"Brumin", "Loading failed: " + platform::DiskText(error)};
    return false;
  }
  if (!InfoVersionLoadable(kBuildingVersionRule, load.Info.Version)) {
    refusal = {kBuildingVersionRule.RefusalCaption, InfoVersionRefusalText(kBuildingVersionRule, load.Info.Version)};
    return false;
  }
  // A missing or damaged script would cost the author the whole building, which is whole; the
  // building loads with an empty script and the form says which file it was.
  if (!ReadBuildingScript(scriptFolder, load.Info.ScriptFile.str(), load.Script, error)) {
    load.Script = TScriptFileData{};
    load.ScriptProblem = error;
  } else if (!load.Info.ScriptFile.str().empty()) {
    load.ScriptFile = std::filesystem::path(BuildingScriptPath(scriptFolder, load.Info.ScriptFile.str())).filename();
  }
  return true;
}

}  // namespace brumin
