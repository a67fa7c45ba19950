#pragma once
// The drawn artwork of the home window: the screen-recording icon (a red rounded square with a white ring
// and dot) and the background (a plain colour with a wide glow at the top edge).
#include "app/shared_ui/style/wayfern_color.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

struct HomeScreenCapturePermissionIconGeometry {
  double cornerRadius = 0;
  double ringDiameter = 0;
  double ringLineWidth = 0;
  double dotDiameter = 0;
  static HomeScreenCapturePermissionIconGeometry forSize(double size);
};

// Hidden from accessibility.
GtkWidget* makeHomeScreenCapturePermissionIcon(int size);
// White with the full glow in the light scheme; the under-page colour with the glow at 10 % otherwise.
GtkWidget* makeHomeBackground();

}  // namespace wayfern
