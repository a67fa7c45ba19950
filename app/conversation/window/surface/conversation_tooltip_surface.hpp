#pragma once
// The small capsule tooltip of the update buttons, the companion header and the home window: one line
// of text at its full width on a dark capsule in the light scheme (light in the dark one), with a soft
// shadow. It takes no pointer input and is hidden from accessibility. Main context only.
#include <string>

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class ConversationTooltipSurface {
 public:
  static constexpr const char* kCssClass = "conversation-tooltip";
  static constexpr const char* kReducedTransparencyCssClass = "reduce-transparency";

  // `reduceTransparency`: the capsule is filled plainly instead of over a translucent material (the
  // desktop has no such setting of its own; the owner passes its choice).
  ConversationTooltipSurface(const std::string& text, bool reduceTransparency);
  ~ConversationTooltipSurface();
  ConversationTooltipSurface(const ConversationTooltipSurface&) = delete;
  ConversationTooltipSurface& operator=(const ConversationTooltipSurface&) = delete;

  GtkWidget* widget() const { return root_; }
  GtkWidget* label() const { return label_; }

 private:
  GtkWidget* root_ = nullptr;
  GtkWidget* label_ = nullptr;
};

// The tooltip's style sheet for a scheme, part of the window's sheet.
std::string conversationTooltipStyleSheet(bool dark);

}  // namespace wayfern
