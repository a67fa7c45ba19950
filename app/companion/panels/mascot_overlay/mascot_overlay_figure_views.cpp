#include "app/companion/panels/mascot_overlay/mascot_overlay_figure_views.hpp"

#include "app/companion/mascot_overlay/view/mascot_overlay_widget.hpp"

namespace wayfern {

MascotOverlayRootViewMaking mascotOverlayFigureViews(std::shared_ptr<MascotAppearanceModel> appearance,
                                                     std::filesystem::path imagesDirectory) {
  return [appearance = std::move(appearance),
          imagesDirectory = std::move(imagesDirectory)](const MascotOverlayRootViewRequest& request) {
    auto figure =
        std::make_shared<MascotOverlayWidget>(request.shadowPadding, appearance, imagesDirectory, request.usesTopEdgePose);
    figure->setPointerNearby(request.isPointerNearby);
    GtkWidget* widget = figure->widget();
    return MascotOverlayRootView{widget, std::move(figure)};
  };
}

}  // namespace wayfern
