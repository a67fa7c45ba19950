#pragma once
// The small capsule tooltip of the update buttons, the companion header and the home window: one line
// of text at its full width on a dark capsule in the light scheme (light in the dark one), with a soft
// shadow. It takes no pointer input and is hidden from accessibility. Its style sheet is installed on
// the display with the first one made. Main context only.
#include <string>

#include "app/shared_ui/style/wayfern_color.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class CapsuleTooltipSurface {
 public:
  static constexpr const char* kCssClass = "conversation-tooltip";
  static constexpr const char* kReducedTransparencyCssClass = "reduce-transparency";

  // `reduceTransparency`: the capsule is filled plainly instead of over a translucent material (the
  // desktop has no such setting of its own; the owner passes its choice).
  CapsuleTooltipSurface(const std::string& text, bool reduceTransparency);
  ~CapsuleTooltipSurface();
  CapsuleTooltipSurface(const CapsuleTooltipSurface&) = delete;
  CapsuleTooltipSurface& operator=(const CapsuleTooltipSurface&) = delete;

  GtkWidget* widget() const { return root_; }
  GtkWidget* label() const { return label_; }

 private:
  GtkWidget* root_ = nullptr;
  GtkWidget* label_ = nullptr;
};

// The tooltip's style sheet for a scheme.
std::string capsuleTooltipStyleSheet(ColorScheme scheme);

}  // namespace wayfern
