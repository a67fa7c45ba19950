#pragma once
// A plain mascot figure: a round body with two eyes inside the shadow margin, leaning back on the top
// edge for the reclining pose, transparent around it. It stands in for the animated figure view until
// that view is built.
#include <gtk/gtk.h>

#include "app/companion/panels/mascot_overlay/macos_mascot_overlay_presenter.hpp"

namespace wayfern {

GtkWidget* makeMascotFigurePlaceholder(const MascotOverlayRootViewRequest& request);

}  // namespace wayfern
