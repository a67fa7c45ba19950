#pragma once
// Waits until the window manager has let one of our windows go after it was hidden: the window out of
// the managed clients (_NET_CLIENT_LIST) and no longer the active one (_NET_ACTIVE_WINDOW), which the
// window manager changes once it gave the keyboard to another window. A window asking for the keyboard
// before then loses it again to that hand-over. Read on a connection of its own whose socket the GLib
// main loop watches; main thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {
class XcbConnection;
}

namespace wayfern {

class X11ChooserReleaseWatch {
 public:
  // Calls `released` once, from the main loop: when the window manager has let `window` go, when
  // `limit` passed first (a window manager that keeps no such lists), or at once when the display
  // cannot be reached. Destroying the watch before then calls nothing.
  static std::unique_ptr<X11ChooserReleaseWatch> start(const std::string& displayName, std::uint32_t window,
                                                       std::chrono::milliseconds limit,
                                                       std::function<void()> released);
  ~X11ChooserReleaseWatch();
  X11ChooserReleaseWatch(const X11ChooserReleaseWatch&) = delete;
  X11ChooserReleaseWatch& operator=(const X11ChooserReleaseWatch&) = delete;

 private:
  X11ChooserReleaseWatch(std::unique_ptr<platform::XcbConnection> connection, std::uint32_t window,
                         std::function<void()> released);
  void watch(std::chrono::milliseconds limit);
  // False once it finished: the watch may be gone then.
  bool readEvents();
  bool windowManagerLetGo();
  void finish();
  // A one-off source's callback: the source forgotten, the watch finished.
  template <unsigned int X11ChooserReleaseWatch::*Source>
  static int finishFrom(void* data);

  std::unique_ptr<platform::XcbConnection> connection_;
  std::uint32_t window_;
  std::function<void()> released_;
  unsigned int readSource_ = 0;
  unsigned int limitSource_ = 0;
  unsigned int idleSource_ = 0;
};

}  // namespace wayfern
