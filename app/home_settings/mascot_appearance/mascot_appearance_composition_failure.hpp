#pragma once
// Why the mascot appearance service could not be composed; the application then runs without
// appearance choices.
#include <optional>
#include <string>

#include "app/home_settings/mascot_appearance_catalog/home_mascot_appearance_list.hpp"
#include "app/home_settings/mascot_appearance_catalog/mascot_appearance_catalog.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

struct MascotAppearanceCompositionFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, resourceMissing, resourceReadFailed, decodingFailed, catalog, homeAppearances,
                               assetMissing, topEdgeAssetMissing);

  static MascotAppearanceCompositionFailure resourceMissing(std::string name);
  static MascotAppearanceCompositionFailure resourceReadFailed(std::string path, int code);
  static MascotAppearanceCompositionFailure decodingFailed(std::string path);
  static MascotAppearanceCompositionFailure catalog(MascotAppearanceCatalogFailure failure);
  static MascotAppearanceCompositionFailure homeAppearances(HomeMascotAppearanceListFailure failure);
  static MascotAppearanceCompositionFailure assetMissing(MascotAppearanceID id);
  static MascotAppearanceCompositionFailure topEdgeAssetMissing(MascotAppearanceID appearanceID, std::string assetName);

  Case kind = Case::resourceMissing;
  // resourceMissing: the resource's name; resourceReadFailed, decodingFailed: its path;
  // topEdgeAssetMissing: the asset's name.
  std::string text;
  int code = 0;  // resourceReadFailed: the file error's number
  std::optional<MascotAppearanceCatalogFailure> catalogFailure;
  std::optional<HomeMascotAppearanceListFailure> homeAppearancesFailure;
  std::optional<MascotAppearanceID> appearanceID;  // assetMissing, topEdgeAssetMissing

  // The case with its payload: "catalog(invalidHomeDefaultCount(6, 7))", "resourceMissing(MascotAppearances)".
  std::string describe() const;
  friend bool operator==(const MascotAppearanceCompositionFailure&, const MascotAppearanceCompositionFailure&) = default;
};

}  // namespace wayfern
