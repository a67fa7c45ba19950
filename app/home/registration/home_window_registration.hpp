#pragma once
// How the rest of the application brings the home window forward.
//
// `HomeWindowRegistration::makeView` is an empty widget the home view places: each time it moves into a
// window it records that window as the registered home window and hands `register` an action that
// brings exactly that window to the front (doing nothing once the window is gone; it never keeps the
// window alive); each time it leaves its window, or goes away, it clears the registered window and calls
// `unregister`. The actions that count are those given when the widget was made.
//
// `HomeWindowOpening` is the action that opens the home window from anywhere, also when none is open:
// it opens the "home" scene, then activates the registered home window. Registering it replaces (and
// releases) the previous action in its two places: the application's opening handler and the sign-in
// window's fallback. GTK main context only.
#include <functional>
#include <string_view>

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class HomeWindowRegistration {
 public:
  using Register = std::function<void(std::function<void()> bringToFront)>;
  using Unregister = std::function<void()>;

  // A new floating, zero-size widget.
  static GtkWidget* makeView(Register registerAction, Unregister unregisterAction);
};

class HomeWindowOpening {
 public:
  static constexpr std::string_view kHomeSceneIdentifier = "home";
  using OpenWindow = std::function<void(std::string_view sceneIdentifier)>;

  // The opening action over `openWindow`, stored through `storeHandler` (the application's opening
  // handler) and as the sign-in window's fallback presenter.
  static void registerOpening(OpenWindow openWindow, const std::function<void(std::function<void()>)>& storeHandler);
  // The action itself: opens the scene, then brings the registered home window forward.
  static std::function<void()> openingAction(OpenWindow openWindow);
};

}  // namespace wayfern
