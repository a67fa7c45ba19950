#pragma once
// Keyboard input through the X server's test extension (XTest), the X11 form of the foreground path:
// the window is activated through the window manager (as the exact-window foreground preparer does it,
// so over the agent's window activations the person's takeover refuses it), and the keys go to whatever
// holds the X input focus. Each action's keys pass a delivery gate (MacOSComputerKeyboardDeliveryGate):
// before every key-down and modifier event the window is proved again (it still exists, has the same
// owner and is the active window) and the input focus must lie in a window of its owner; after it the
// server's receipt of every key is awaited and judged the same way. X11 lets no client hold back or
// re-route another client's input, so a focus change in the few milliseconds between the check and the
// event cannot be stopped, only reported at the receipt.
//
// Background delivery goes the ways X11 and the accessibility bus offer without moving the focus (see
// MacOSComputerKeyboardBackgroundDelivery); a missing delivery is background, as everywhere in the
// request model.
//
// Command stands for Control, the X toolkits' shortcut modifier (Command+V pastes); the key named
// "command" itself is Super. Function has no X modifier and is left out. Characters the layout has no
// key for are typed by lending an unused keycode to their keysym and giving it back afterwards.
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "app/computer_use/action_pause/action_pause.hpp"
#include "app/computer_use/focus_control/blocking_focus_leases.hpp"
#include "app/computer_use/keyboard_input/keyboard_background_delivery.hpp"
#include "app/computer_use/keyboard_input/keyboard_executor.hpp"
#include "app/computer_use/pointer_input/pointer_executor.hpp"
#include "platform/accessibility/accessibility_client.hpp"
#include "platform/desktop/window_activation.hpp"
#include "platform/desktop/window_list_queries.hpp"

namespace platform {
class XcbConnection;
class X11KeyReceipts;
}

namespace wayfern {

class MacOSComputerX11Clipboard;
class MacOSComputerKeyboardDeliveryGate;

class MacOSComputerXTestKeyboardExecutor final : public MacOSComputerKeyboardExecutor {
 public:
  struct Parts {
    platform::WindowListQueries& windows;
    platform::WindowActivation& activation;
    // Clicks the focus point of a targeted action.
    const MacOSComputerPointerExecutor& pointer;
    // Every pause of the input: event spacing, the settle after a focus click, activation polls.
    const MacOSComputerActionPause& pause;
    // Watches a paste settle in the target; without it a paste's settlement is `unavailable`.
    platform::AccessibilityClient* accessibility = nullptr;
    // Background focus leases; without them background delivery fails before any lease.
    const MacOSComputerBlockingFocusLeases* backgroundFocus = nullptr;
    // Keys sent to a window in the background; without them no key goes to a window behind.
    platform::WindowAddressedKeys* backgroundKeys = nullptr;
  };

  static constexpr std::chrono::milliseconds kFocusClickSettle{200};
  // How long a lent keycode stays lent after its last key, so the target has read the key first.
  static constexpr std::chrono::milliseconds kLentKeycodeSettle{50};

  // Connects to the display (one connection for the keys, one for the clipboard); the error says why not.
  static std::expected<std::unique_ptr<MacOSComputerXTestKeyboardExecutor>, std::string> open(
      const std::string& displayName, Parts parts);
  ~MacOSComputerXTestKeyboardExecutor() override;
  MacOSComputerXTestKeyboardExecutor(const MacOSComputerXTestKeyboardExecutor&) = delete;
  MacOSComputerXTestKeyboardExecutor& operator=(const MacOSComputerXTestKeyboardExecutor&) = delete;

  std::expected<ComputerKeyboardResult, ComputerKeyboardFailure> execute(const ComputerKeyboardRequest& request,
                                                                         const std::stop_token& cancellation) const override;

 private:
  using PostKeys = MacOSComputerKeyboardBackgroundDelivery::PostKeys;

  // One paste: its text on the clipboard for the window, `keys` posted, the read awaited, the clipboard
  // given back; the settlement and warnings go to `result`.
  std::expected<void, ComputerKeyboardRoutingFailure> paste(const ComputerKeyboardAction& action, std::uint32_t windowID,
                                                            std::int32_t owner, const MacOSComputerKeyboardEventList& keys,
                                                            const PostKeys& post, ComputerKeyboardResult& result,
                                                            const std::stop_token& cancellation) const;

  // Starts the gate over the key receipts, every key the server took before now forgotten.
  std::expected<void, ComputerKeyboardRoutingFailure> startGate(MacOSComputerKeyboardDeliveryGate& gate) const;

  MacOSComputerXTestKeyboardExecutor(std::unique_ptr<platform::XcbConnection> connection,
                                     std::unique_ptr<MacOSComputerX11Clipboard> clipboard,
                                     std::unique_ptr<platform::X11KeyReceipts> receipts, Parts parts);

  std::unique_ptr<platform::XcbConnection> connection_;
  std::unique_ptr<MacOSComputerX11Clipboard> clipboard_;
  // Absent when the display cannot show which keys the server took: foreground delivery is then refused.
  std::unique_ptr<platform::X11KeyReceipts> receipts_;
  // The connection serves one thread at a time: one batch at a time.
  mutable std::mutex delivering_;
  Parts parts_;
};

}  // namespace wayfern
