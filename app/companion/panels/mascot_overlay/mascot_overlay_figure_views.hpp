#pragma once
// The figure views of the overlay's panels: the animated figure of the appearance model's selection,
// drawn from the package's images, one per panel.
#include <filesystem>
#include <memory>

#include "app/companion/panels/mascot_overlay/mascot_overlay_root_view.hpp"
#include "app/home_settings/mascot_appearance_catalog/mascot_appearance_model.hpp"

namespace wayfern {

// `imagesDirectory`: the package's resources' Images folder.
MascotOverlayRootViewMaking mascotOverlayFigureViews(std::shared_ptr<MascotAppearanceModel> appearance,
                                                     std::filesystem::path imagesDirectory);

}  // namespace wayfern
