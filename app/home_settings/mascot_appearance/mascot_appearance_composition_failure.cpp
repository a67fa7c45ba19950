#include "app/home_settings/mascot_appearance/mascot_appearance_composition_failure.hpp"

#include <fmt/format.h>

namespace wayfern {

using CompositionFailure = MascotAppearanceCompositionFailure;

namespace {

CompositionFailure compositionFailureOfKind(CompositionFailure::Case kind) {
  CompositionFailure failure;
  failure.kind = kind;
  return failure;
}

}  // namespace

CompositionFailure CompositionFailure::resourceMissing(std::string name) {
  auto failure = compositionFailureOfKind(Case::resourceMissing);
  failure.text = std::move(name);
  return failure;
}
CompositionFailure CompositionFailure::resourceReadFailed(std::string path, int code) {
  auto failure = compositionFailureOfKind(Case::resourceReadFailed);
  failure.text = std::move(path);
  failure.code = code;
  return failure;
}
CompositionFailure CompositionFailure::decodingFailed(std::string path) {
  auto failure = compositionFailureOfKind(Case::decodingFailed);
  failure.text = std::move(path);
  return failure;
}
CompositionFailure CompositionFailure::catalog(MascotAppearanceCatalogFailure catalogFailure) {
  auto failure = compositionFailureOfKind(Case::catalog);
  failure.catalogFailure = std::move(catalogFailure);
  return failure;
}
CompositionFailure CompositionFailure::homeAppearances(HomeMascotAppearanceListFailure listFailure) {
  auto failure = compositionFailureOfKind(Case::homeAppearances);
  failure.homeAppearancesFailure = std::move(listFailure);
  return failure;
}
CompositionFailure CompositionFailure::assetMissing(MascotAppearanceID id) {
  auto failure = compositionFailureOfKind(Case::assetMissing);
  failure.appearanceID = std::move(id);
  return failure;
}
CompositionFailure CompositionFailure::topEdgeAssetMissing(MascotAppearanceID appearanceID, std::string assetName) {
  auto failure = compositionFailureOfKind(Case::topEdgeAssetMissing);
  failure.appearanceID = std::move(appearanceID);
  failure.text = std::move(assetName);
  return failure;
}

std::string CompositionFailure::describe() const {
  const std::string_view name = foundation::caseName(kind);
  const std::string id = appearanceID ? appearanceID->rawValue() : std::string();
  switch (kind) {
    case Case::resourceMissing:
    case Case::decodingFailed:
      return fmt::format("{}({})", name, text);
    case Case::resourceReadFailed:
      return fmt::format("{}({}, {})", name, text, code);
    case Case::catalog:
      return fmt::format("{}({})", name, catalogFailure ? catalogFailure->describe() : std::string());
    case Case::homeAppearances:
      return fmt::format("{}({})", name, homeAppearancesFailure ? homeAppearancesFailure->describe() : std::string());
    case Case::assetMissing:
      return fmt::format("{}({})", name, id);
    case Case::topEdgeAssetMissing:
      return fmt::format("{}({}, {})", name, id, text);
  }
  return std::string(name);
}

}  // namespace wayfern
