/*
 * Binds the vehicle editor's file work to shared info-file routines. Each read, save, list and
 * version check passes kVehicleFileFormat or kVehicleVersionRule, and records travel as
 * TVehicleInfoBytes: unpacked after a read, packed before a write.
 */
#include "apps/vadrel/vehicledoc.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/base/text.h"
#include "platform/platform.h"

namespace vadrel {

std::string FileNamePart(const std::string& name) {
  // Either separator counts, so "a\b/c.vif" gives "c.vif"; a name with neither comes back whole.
  const size_t cut = name.find_last_of("\\/");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

platform::ShownText VehicleCaption(const std::string& fileName) {
  platform::ShownText caption = std::string("Corvane Vadrel v") + "10" + "." + "0";
  // Only the name part, converted for display, is appended; an empty name leaves the bare caption.
  if (!fileName.empty()) caption += " - " + platform::DiskText(FileNamePart(fileName));
  return caption;
}

bool ReadVehicleForEditor(const std::string& path, TVehicleInfo& info, ShortString<40>& head, std::string& error) {
  TVehicleInfoBytes bytes{};
  if (!ReadInfoFileStrict(kVehicleFileFormat, path, bytes.data(), head, error)) return false;
  // `info` is assigned only after the strict read succeeds, so a refused file leaves the caller's
  // record unchanged.
  info = VehicleInfoFromBytes(bytes);
  return true;
}

bool VehicleVersionLoadable(uint32_t version) { return InfoVersionLoadable(kVehicleVersionRule, version); }

std::string VersionRefusalText(uint32_t version) { return InfoVersionRefusalText(kVehicleVersionRule, version); }

bool WriteCheckedVehicleFile(const std::string& path, const ShortString<40>& head, const TVehicleInfo& info,
                             const std::vector<uint8_t>& stream, std::string& error) {
  const TVehicleInfoBytes bytes = VehicleInfoToBytes(info);
  return WriteCheckedInfoFile(kVehicleFileFormat, path, head, bytes.data(), stream, error);
}

// Takes no stream packed beforehand, which is its only difference from WriteCheckedVehicleFile.
bool SaveVehicleForEditor(const std::string& path, const ShortString<40>& head, const TVehicleInfo& info,
                          std::string& error) {
  const TVehicleInfoBytes bytes = VehicleInfoToBytes(info);
  return SaveInfoFileChecked(kVehicleFileFormat, path, head, bytes.data(), error);
}

std::vector<VehicleListEntry> ListVehicleFiles(const std::string& folder, std::vector<std::string>& skipped) {
  return ListInfoFiles(kVehicleFileFormat, folder, ".vif", skipped);
}

std::string VehicleListItemText(const VehicleListEntry& entry) { return InfoListItemText(entry); }

// Two decimals alone would change a value such as 0.125 at the next save: loading and saving a
// vehicle would lose data. More decimals are shown where two would not read back.
std::string FloatToControlText(float x) { return FloatToStrExact(2, x); }

// UpperShort makes the comparison ignore letter case, so "none.mas" means no script, just as an
// empty name does.
bool IsNoScriptName(const std::string& name) { return name.empty() || UpperShort(name) == kNoScriptName; }

}  // namespace vadrel
