#pragma once
// Clicks anywhere on the display (XInput 2 raw button presses at the root) and the window manager's
// active window (_NET_ACTIVE_WINDOW, its process from X-Resource), read on a connection of its own
// whose socket the GLib main loop watches. Main thread.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class XcbConnection;
}

namespace wayfern {

class X11ComposerFocusWatch {
 public:
  struct Handlers {
    std::function<void()> pointerPressed;
    std::function<void(std::optional<std::int32_t> processID)> activated;
  };

  // Fails with what is missing (the display, XInput 2).
  static std::expected<std::unique_ptr<X11ComposerFocusWatch>, std::string> open(const std::string& displayName,
                                                                                  Handlers handlers);
  ~X11ComposerFocusWatch();
  X11ComposerFocusWatch(const X11ComposerFocusWatch&) = delete;
  X11ComposerFocusWatch& operator=(const X11ComposerFocusWatch&) = delete;

 private:
  X11ComposerFocusWatch(std::unique_ptr<platform::XcbConnection> connection, Handlers handlers, std::uint8_t inputOpcode);
  void readEvents();
  std::optional<std::int32_t> activeWindowProcess();

  std::unique_ptr<platform::XcbConnection> connection_;
  Handlers handlers_;
  std::uint8_t inputOpcode_ = 0;
  unsigned int source_ = 0;
};

}  // namespace wayfern
