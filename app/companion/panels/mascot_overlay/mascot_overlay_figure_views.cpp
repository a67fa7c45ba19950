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
    // The panel's window owns the widget and outlives no call of this: the figure is alive through it.
    auto opaquePixels = [view = figure.get()](int width, int height, double scale) {
      return view->figureAlphaMask(width, height, scale).release();
    };
    return MascotOverlayRootView{widget, std::move(figure), std::move(opaquePixels)};
  };
}

}  // namespace wayfern
