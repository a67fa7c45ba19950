#pragma once
// One appearance the mascot can wear: its ID, which also names its image, and the image drawn while it
// sits on a window's top edge, when the appearance has one.
#include <optional>
#include <string>

#include "app/shared_values/mascot_appearance_id.hpp"

namespace wayfern {

struct MascotAppearanceDescriptor {
  MascotAppearanceID id;
  std::optional<std::string> topEdgeAssetName;
  friend bool operator==(const MascotAppearanceDescriptor&, const MascotAppearanceDescriptor&) = default;
};

}  // namespace wayfern
