#pragma once
// MacOSMascotHideConfirmationPresenter: asks, in a small window of our own centred on the screen, whether
// the mascot should really hide, and tells how to reach the chat afterwards. The window has no title
// and no window-manager buttons; Cancel or Escape answers false, Hide Character or Return answers true,
// and a close by the window manager (Alt+F4) or the window's destruction answers false. Each question is
// answered exactly once, however many presses follow. The confirmation changes no setting: its caller
// records the choice. Main thread; the main loop keeps running while the question shows.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/companion/panels/mascot_hide_confirmation/mascot_hide_confirmation_view.hpp"

typedef struct _GtkWindow GtkWindow;

namespace wayfern {

class MacOSMascotHideConfirmationPresenter {
 public:
  using Answer = std::function<void(bool confirmed)>;

  explicit MacOSMascotHideConfirmationPresenter(MascotHideConfirmationImages images) : images_(std::move(images)) {}

  // Shows a new window each call and gives it the keyboard; `answer` runs once, from the main loop,
  // after the window left the screen. `shortcut`: the global shortcut to name, none when it is not
  // listening; `mascotImageName`: the selected appearance's image, none for the brand icon.
  void confirm(std::optional<WayfernGlobalShortcut> shortcut, std::optional<std::string> mascotImageName,
               WayfernLanguage language, Answer answer);

  // The window of the question showing now, else null.
  GtkWindow* presentedWindow() const { return *presented_; }

 private:
  MascotHideConfirmationImages images_;
  std::shared_ptr<GtkWindow*> presented_ = std::make_shared<GtkWindow*>(nullptr);
};

}  // namespace wayfern
