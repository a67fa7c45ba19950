#pragma once
// MacOSSignInWindowReader: an empty widget that views starting a sign-in embed; it publishes a new
// MacOSSignInWindow for the window it is shown in each time it moves into a window, and nothing when it
// leaves its window. GTK main context only.
#include <functional>
#include <memory>

#include "app/account/native_sign_in/sign_in_window/macos_sign_in_window.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class MacOSSignInWindowReader {
 public:
  // Receives what the reader publishes; called as long as the widget lives.
  using Target = std::function<void(std::shared_ptr<MacOSSignInWindow>)>;

  // A new floating widget to embed.
  static GtkWidget* makeWindowView(Target target);
};

}  // namespace wayfern
