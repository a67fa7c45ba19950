#pragma once
// The compact, high-contrast capsule button of the account areas: dark on light, light on dark.
#include <string>

#include <gtk/gtk.h>

#include "app/shared_ui/style/figma_conversation_interface_font.hpp"
#include "app/shared_ui/style/wayfern_color.hpp"

namespace wayfern {

struct CorvaneTalvoPrimaryCapsuleButtonStyle {
  static constexpr const char* cssClass = "corvane-talvo-primary-capsule";
  static constexpr int height = 26;
  static constexpr int horizontalInset = 10;
  static constexpr double fontSize = 12;
  static constexpr int fontWeight = 500;

  // A disabled button stays at half opacity, pressed or not.
  static double opacity(bool enabled, bool pressed);
  // The label's font: the interface font at 12, weight 500.
  static FigmaConversationInterfaceFont font();
  // The style sheet of the class for a colour scheme.
  static std::string css(ColorScheme colorScheme, const FigmaConversationInterfaceFont& font);
  // Gives the button the style; the display's style sheet follows the colour scheme from then on.
  static void apply(GtkButton* button);
};

}  // namespace wayfern
