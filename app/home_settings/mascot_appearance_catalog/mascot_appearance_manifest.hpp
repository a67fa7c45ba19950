#pragma once
// The manifest of the mascot appearances the application carries: which exist, in display order, which
// is the default and which seven the home window offers first. Its content is checked by the catalog.
#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "app/home_settings/mascot_appearance_catalog/mascot_appearance_descriptor.hpp"
#include "foundation/json/json_coding.hpp"

namespace wayfern {

struct MascotAppearanceManifest {
  std::uint64_t schemaVersion = 0;
  MascotAppearanceID defaultAppearanceID;
  std::vector<MascotAppearanceID> homeDefaultAppearanceIDs;
  std::vector<MascotAppearanceDescriptor> appearances;
  friend bool operator==(const MascotAppearanceManifest&, const MascotAppearanceManifest&) = default;
};

// The JSON text of a manifest: an object with "schemaVersion", "defaultAppearanceID",
// "homeDefaultAppearanceIDs" and "appearances" ({"id", "topEdgeAssetName"?}); other members are ignored.
// Bad syntax, a missing or mistyped member and an invalid appearance ID all fail.
foundation::Decoded<MascotAppearanceManifest> decodeMascotAppearanceManifest(std::string_view text);

}  // namespace wayfern
