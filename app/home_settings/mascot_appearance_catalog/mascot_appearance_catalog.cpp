#include "app/home_settings/mascot_appearance_catalog/mascot_appearance_catalog.hpp"

#include <unordered_set>

#include <fmt/format.h>

namespace wayfern {

std::string MascotAppearanceCatalogFailure::describe() const {
  const std::string_view name = foundation::caseName(kind);
  switch (kind) {
    case Case::unsupportedSchemaVersion:
    case Case::invalidHomeDefaultCount:
      return fmt::format("{}({}, {})", name, found, expected);
    case Case::empty:
      return std::string(name);
    case Case::duplicateID:
    case Case::defaultAppearanceMissing:
    case Case::duplicateHomeDefaultID:
    case Case::homeDefaultAppearanceMissing:
    case Case::appearanceMissing:
      return fmt::format("{}({})", name, appearanceID ? appearanceID->rawValue() : std::string());
  }
  return std::string(name);
}

std::expected<MascotAppearanceCatalog, MascotAppearanceCatalogFailure> MascotAppearanceCatalog::make(
    MascotAppearanceManifest manifest) {
  using Failure = MascotAppearanceCatalogFailure;
  if (manifest.schemaVersion != kSupportedSchemaVersion) {
    return std::unexpected(Failure::unsupportedSchemaVersion(manifest.schemaVersion, kSupportedSchemaVersion));
  }
  if (manifest.appearances.empty()) return std::unexpected(Failure::empty());
  std::unordered_map<MascotAppearanceID, MascotAppearanceDescriptor> byID;
  for (const auto& appearance : manifest.appearances) {
    if (!byID.emplace(appearance.id, appearance).second) return std::unexpected(Failure::duplicateID(appearance.id));
  }
  const auto defaultAppearance = byID.find(manifest.defaultAppearanceID);
  if (defaultAppearance == byID.end()) {
    return std::unexpected(Failure::defaultAppearanceMissing(manifest.defaultAppearanceID));
  }
  if (manifest.homeDefaultAppearanceIDs.size() != kHomeDefaultCount) {
    return std::unexpected(Failure::invalidHomeDefaultCount(manifest.homeDefaultAppearanceIDs.size(), kHomeDefaultCount));
  }
  std::unordered_set<MascotAppearanceID> seenHomeIDs;
  std::vector<MascotAppearanceDescriptor> homeDefaults;
  for (const auto& id : manifest.homeDefaultAppearanceIDs) {
    if (!seenHomeIDs.insert(id).second) return std::unexpected(Failure::duplicateHomeDefaultID(id));
    const auto found = byID.find(id);
    if (found == byID.end()) return std::unexpected(Failure::homeDefaultAppearanceMissing(id));
    homeDefaults.push_back(found->second);
  }
  auto defaultDescriptor = defaultAppearance->second;
  return MascotAppearanceCatalog(std::move(manifest.appearances), std::move(defaultDescriptor), std::move(homeDefaults),
                                 std::move(byID));
}

std::expected<MascotAppearanceDescriptor, MascotAppearanceCatalogFailure> MascotAppearanceCatalog::appearance(
    const MascotAppearanceID& id) const {
  const auto found = appearancesByID_.find(id);
  if (found == appearancesByID_.end()) return std::unexpected(MascotAppearanceCatalogFailure::appearanceMissing(id));
  return found->second;
}

}  // namespace wayfern
