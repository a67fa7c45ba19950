#pragma once
// For the mascot tests: a consistent manifest of eight appearances (the seven the stored settings
// fixtures name, and "ibis", which no home list holds), its JSON text and its catalog.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/home_settings/mascot_appearance_catalog/mascot_appearance_catalog.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern::testing {

inline MascotAppearanceID mascotID(std::string_view text) { return MascotAppearanceID::make(text).value(); }

inline std::vector<MascotAppearanceID> mascotIDs(const std::vector<std::string>& texts) {
  std::vector<MascotAppearanceID> ids;
  for (const auto& text : texts) ids.push_back(mascotID(text));
  return ids;
}

inline const std::vector<std::string>& homeDefaultMascotNames() {
  static const std::vector<std::string> names{"corvid", "heron", "otter", "lynx", "moth", "newt", "wren"};
  return names;
}

// "heron" has a top-edge image of its own.
inline MascotAppearanceManifest consistentMascotManifest() {
  MascotAppearanceManifest manifest{2, mascotID("corvid"), mascotIDs(homeDefaultMascotNames()), {}};
  for (const auto& name : homeDefaultMascotNames()) {
    manifest.appearances.push_back({mascotID(name), name == "heron" ? std::optional<std::string>("heron_top_edge")
                                                                    : std::nullopt});
  }
  manifest.appearances.push_back({mascotID("ibis"), std::nullopt});
  return manifest;
}

inline std::string mascotManifestText(const MascotAppearanceManifest& manifest) {
  foundation::JsonArray home;
  for (const auto& id : manifest.homeDefaultAppearanceIDs) home.emplace_back(id.rawValue());
  foundation::JsonArray appearances;
  for (const auto& appearance : manifest.appearances) {
    foundation::JsonObject entry{{"id", appearance.id.rawValue()}};
    if (appearance.topEdgeAssetName) entry.emplace("topEdgeAssetName", *appearance.topEdgeAssetName);
    appearances.emplace_back(std::move(entry));
  }
  return foundation::writeJson(foundation::Json(foundation::JsonObject{
                                   {"schemaVersion", manifest.schemaVersion},
                                   {"defaultAppearanceID", manifest.defaultAppearanceID.rawValue()},
                                   {"homeDefaultAppearanceIDs", std::move(home)},
                                   {"appearances", std::move(appearances)},
                               }))
      .value();
}

inline MascotAppearanceCatalog consistentMascotCatalog() {
  return MascotAppearanceCatalog::make(consistentMascotManifest()).value();
}

inline MascotAppearanceDescriptor mascotAppearance(std::string_view name) {
  return consistentMascotCatalog().appearance(mascotID(name)).value();
}

}  // namespace wayfern::testing
