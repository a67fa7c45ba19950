#pragma once
// The mascot appearances the application offers, built from its manifest once the content is
// consistent: every appearance in display order, the default, the seven home defaults and lookups by ID.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/home_settings/mascot_appearance_catalog/mascot_appearance_manifest.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

// Why a manifest's content is inconsistent (the checks run in the order of the cases), or, for
// `appearanceMissing`, which ID a lookup did not find.
struct MascotAppearanceCatalogFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, unsupportedSchemaVersion, empty, duplicateID, defaultAppearanceMissing,
                               invalidHomeDefaultCount, duplicateHomeDefaultID, homeDefaultAppearanceMissing,
                               appearanceMissing);

  static MascotAppearanceCatalogFailure unsupportedSchemaVersion(std::uint64_t found, std::uint64_t supported) {
    return {Case::unsupportedSchemaVersion, std::nullopt, found, supported};
  }
  static MascotAppearanceCatalogFailure empty() { return {Case::empty, std::nullopt, 0, 0}; }
  static MascotAppearanceCatalogFailure duplicateID(MascotAppearanceID id) { return {Case::duplicateID, id, 0, 0}; }
  static MascotAppearanceCatalogFailure defaultAppearanceMissing(MascotAppearanceID id) {
    return {Case::defaultAppearanceMissing, id, 0, 0};
  }
  static MascotAppearanceCatalogFailure invalidHomeDefaultCount(std::uint64_t found, std::uint64_t expected) {
    return {Case::invalidHomeDefaultCount, std::nullopt, found, expected};
  }
  static MascotAppearanceCatalogFailure duplicateHomeDefaultID(MascotAppearanceID id) {
    return {Case::duplicateHomeDefaultID, id, 0, 0};
  }
  static MascotAppearanceCatalogFailure homeDefaultAppearanceMissing(MascotAppearanceID id) {
    return {Case::homeDefaultAppearanceMissing, id, 0, 0};
  }
  static MascotAppearanceCatalogFailure appearanceMissing(MascotAppearanceID id) {
    return {Case::appearanceMissing, id, 0, 0};
  }

  Case kind;
  std::optional<MascotAppearanceID> appearanceID;  // the ID the failing check is about, where there is one
  std::uint64_t found = 0;     // unsupportedSchemaVersion, invalidHomeDefaultCount
  std::uint64_t expected = 0;  // the supported version, or the home count required

  // "invalidHomeDefaultCount(6, 7)", "duplicateID(cat)": the case with its payload.
  std::string describe() const;
  friend bool operator==(const MascotAppearanceCatalogFailure&, const MascotAppearanceCatalogFailure&) = default;
};

class MascotAppearanceCatalog {
 public:
  static constexpr std::uint64_t kSupportedSchemaVersion = 2;
  static constexpr std::size_t kHomeDefaultCount = 7;

  static std::expected<MascotAppearanceCatalog, MascotAppearanceCatalogFailure> make(MascotAppearanceManifest manifest);

  const std::vector<MascotAppearanceDescriptor>& appearances() const { return appearances_; }
  const MascotAppearanceDescriptor& defaultAppearance() const { return defaultAppearance_; }
  const std::vector<MascotAppearanceDescriptor>& homeDefaultAppearances() const { return homeDefaultAppearances_; }
  const std::unordered_map<MascotAppearanceID, MascotAppearanceDescriptor>& appearancesByID() const {
    return appearancesByID_;
  }
  // The descriptor of `id`, or `appearanceMissing` naming it.
  std::expected<MascotAppearanceDescriptor, MascotAppearanceCatalogFailure> appearance(const MascotAppearanceID& id) const;

 private:
  MascotAppearanceCatalog(std::vector<MascotAppearanceDescriptor> appearances, MascotAppearanceDescriptor defaultAppearance,
                          std::vector<MascotAppearanceDescriptor> homeDefaultAppearances,
                          std::unordered_map<MascotAppearanceID, MascotAppearanceDescriptor> appearancesByID)
      : appearances_(std::move(appearances)),
        defaultAppearance_(std::move(defaultAppearance)),
        homeDefaultAppearances_(std::move(homeDefaultAppearances)),
        appearancesByID_(std::move(appearancesByID)) {}

  std::vector<MascotAppearanceDescriptor> appearances_;
  MascotAppearanceDescriptor defaultAppearance_;
  std::vector<MascotAppearanceDescriptor> homeDefaultAppearances_;
  std::unordered_map<MascotAppearanceID, MascotAppearanceDescriptor> appearancesByID_;
};

}  // namespace wayfern
