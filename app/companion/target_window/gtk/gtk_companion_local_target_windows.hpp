#pragma once
// GtkCompanionLocalTargetWindows: our own GTK windows on the X11 desktop as a companion's target. A
// window is ours when it is one of GTK's toplevels; its frame is its outer frame (the window manager's
// frame, less a client-side shadow), as other applications' windows are read, flipped into the
// bottom-left global space about the primary monitor's top. Moves and resizes are requests to the
// window manager, which then has at most 250 ms to apply them before the call returns, so a frame read
// afterwards tells what it did. Our own panels (never managed) are never the main window: that is the
// active window when it is one of ours that may become main, else the topmost such window. Main
// context only.
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/companion/target_window/companion_local_target_windows.hpp"

namespace platform {
class XcbConnection;
class X11WindowDirectory;
struct X11ClientWindow;
}  // namespace platform

namespace wayfern {

class GtkCompanionLocalTargetWindows final : public CompanionLocalTargetWindows {
 public:
  static constexpr std::chrono::milliseconds kSettleLimit{250};

  // Over connections of its own to the X server of GTK's default display.
  static std::expected<std::unique_ptr<GtkCompanionLocalTargetWindows>, std::string> open();
  ~GtkCompanionLocalTargetWindows() override;

  std::optional<AppKitGlobalRect> frameOfWindow(std::uint32_t windowID) override;
  void setFrameOrigin(std::uint32_t windowID, AppKitGlobalPoint origin) override;
  void setFrame(std::uint32_t windowID, AppKitGlobalRect frame) override;
  AppKitGlobalRect constrainFrameToScreen(std::uint32_t windowID, AppKitGlobalRect frame) override;
  bool isActiveMainWindow(std::uint32_t windowID) override;
  std::optional<std::int64_t> mainWindowNumber() override;
  void activateAndBringToFront(std::uint32_t windowID) override;

 private:
  GtkCompanionLocalTargetWindows(std::unique_ptr<platform::XcbConnection> connection,
                                 std::unique_ptr<platform::X11WindowDirectory> directory);
  // A managed window of ours, as the X server has it now.
  std::optional<platform::X11ClientWindow> ownManagedWindow(std::uint32_t windowID);
  bool mayBeMain(std::uint32_t windowID);
  // Waits until the frame read satisfies `settled`, or the settle limit passed.
  void awaitFrame(std::uint32_t windowID, const std::function<bool(const AppKitGlobalRect&)>& settled);

  std::unique_ptr<platform::XcbConnection> connection_;
  std::unique_ptr<platform::X11WindowDirectory> directory_;
};

}  // namespace wayfern
