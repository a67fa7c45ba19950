#include "app/home_settings/mascot_appearance_catalog/mascot_appearance_manifest.hpp"

#include <string>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

// A manifest nests three levels; a little room above that still refuses a pathological document.
constexpr std::size_t kManifestMaximumDepth = 8;

foundation::Decoded<MascotAppearanceDescriptor> decodeManifestAppearance(const foundation::Json& json) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(id, reader.required<MascotAppearanceID>("id"));
  FOUNDATION_TRY(topEdgeAssetName, reader.optional<std::string>("topEdgeAssetName"));
  return MascotAppearanceDescriptor{std::move(id), std::move(topEdgeAssetName)};
}

}  // namespace

foundation::Decoded<MascotAppearanceManifest> decodeMascotAppearanceManifest(std::string_view text) {
  const auto document = foundation::readJson(text, {.maximumDepth = kManifestMaximumDepth});
  if (!document) {
    return std::unexpected(foundation::dataCorrupted("The manifest is not JSON: " +
                                                     std::string(foundation::describe(document.error()))));
  }
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(*document));
  FOUNDATION_TRY(schemaVersion, reader.required<std::uint64_t>("schemaVersion"));
  FOUNDATION_TRY(defaultAppearanceID, reader.required<MascotAppearanceID>("defaultAppearanceID"));
  FOUNDATION_TRY(homeDefaultAppearanceIDs, reader.required<std::vector<MascotAppearanceID>>("homeDefaultAppearanceIDs"));
  FOUNDATION_TRY(appearanceElements, reader.required<std::vector<foundation::Json>>("appearances"));
  std::vector<MascotAppearanceDescriptor> appearances;
  appearances.reserve(appearanceElements.size());
  for (std::size_t index = 0; index < appearanceElements.size(); ++index) {
    auto appearance = decodeManifestAppearance(appearanceElements[index]);
    if (!appearance) {
      return std::unexpected(foundation::insideKey(
          foundation::insideKey(std::move(appearance).error(), std::to_string(index)), "appearances"));
    }
    appearances.push_back(std::move(*appearance));
  }
  return MascotAppearanceManifest{schemaVersion, std::move(defaultAppearanceID), std::move(homeDefaultAppearanceIDs),
                                  std::move(appearances)};
}

}  // namespace wayfern
