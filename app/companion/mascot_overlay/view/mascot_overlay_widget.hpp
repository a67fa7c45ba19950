#pragma once
// MascotOverlayWidget: the mascot figure as the overlay panel shows it, filling the panel (the figure
// plus the shadow padding on every side). It draws the image of the selected appearance with two soft
// shadows that follow the image's outline, tilted and scaled as MascotOverlayViewModel says, over a
// clear background; the pointer entering and leaving it moves the figure as a spring, frame by frame.
// Clicks and the context menu are the panel's. A panel that lets the pointer through (an empty input
// region) never hovers it, so its figure stays tilted.
//
// For the overlay panel: `widget()` is the panel's whole content. Where no compositing manager runs,
// the panel's window shows no transparency; it can shape itself with `figureAlphaMask`, the coverage of
// the figure as drawn now (tilt and scale included, shadows left out, since a shape cannot be
// half-transparent), and reshape whenever the handler of `setFigureChangedHandler` is called.
//
// Images are `<imagesDirectory>/<name>.png` (or `.svg`), the package's resources' Images folder. The
// widget follows the shared appearance model for as long as it lives. Main thread only.
#include <cairo.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/companion/mascot_overlay/view/mascot_overlay_view_model.hpp"
#include "app/home_settings/mascot_appearance_catalog/mascot_appearance_model.hpp"

namespace wayfern {

struct CairoSurfaceRelease {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using CairoSurface = std::unique_ptr<cairo_surface_t, CairoSurfaceRelease>;

class MascotOverlayWidget {
 public:
  // `shadowPadding`: the presenter's padding around the figure, 6 in the application.
  MascotOverlayWidget(double shadowPadding, std::shared_ptr<MascotAppearanceModel> appearance,
                      std::filesystem::path imagesDirectory, bool usesTopEdgePose = false);
  ~MascotOverlayWidget();
  MascotOverlayWidget(const MascotOverlayWidget&) = delete;
  MascotOverlayWidget& operator=(const MascotOverlayWidget&) = delete;

  GtkWidget* widget() const { return widget_; }
  const MascotOverlayViewModel& model() const { return model_; }
  // The image drawn now; none when the package has no loadable image of `model().imageName()`.
  GdkTexture* texture() const;

  // Set for panels on the screen-edge layer.
  void setUsesTopEdgePose(bool usesTopEdgePose);
  // What the pointer's hover does, also for tests that cannot move a pointer.
  void setPointerNearby(bool isPointerNearby);

  // An A8 surface of `width` by `height` pixels (the panel's size in points times its scale): each
  // pixel's alpha is how much of it the figure covers. Fully transparent while no image loads.
  CairoSurface figureAlphaMask(int width, int height, double scale = 1) const;
  void setFigureChangedHandler(std::function<void()> handler) { figureChanged_ = std::move(handler); }

  // The widget's own drawing: called by GTK.
  void snapshot(GtkSnapshot* snapshot) const;

 private:
  struct Placement;
  Placement placement(double width, double height) const;
  void showImage();
  void startAnimating();
  static gboolean tick(GtkWidget* widget, GdkFrameClock* clock, gpointer self);
  void figureChanged() const;

  MascotOverlayViewModel model_;
  std::shared_ptr<MascotAppearanceModel> appearance_;
  std::filesystem::path imagesDirectory_;
  std::map<std::string, GdkTexture*> textures_;  // loaded once per name; null when it does not load
  GtkWidget* widget_ = nullptr;
  GtkEventController* motion_ = nullptr;  // owned by the widget
  guint tickCallback_ = 0;
  gint64 lastFrameTime_ = 0;
  std::function<void()> figureChanged_;
  std::uint64_t appearanceObservation_ = 0;
};

}  // namespace wayfern
