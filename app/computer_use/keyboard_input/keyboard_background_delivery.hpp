#pragma once
// MacOSComputerKeyboardBackgroundDelivery: one keyboard batch for a window behind the person's; the
// keyboard focus stays where it is. X11 lets no client hand keys to a toolkit that reads them through
// XInput 2 (GTK 3 and GTK 4 drop sent key events), so each action goes the way the window offers:
// - text, typed or targeted, into the element that takes it over the accessibility bus (see
//   MacOSComputerKeyboardBackgroundTextTarget): a targeted action's focus point names the element and
//   is not clicked;
// - otherwise, and for key presses and pastes, key events sent to the window, where a client of it
//   reads core key events (plain X clients, such as the Xaw ones); such a client gives no receipt;
// - where neither applies, the action fails `backgroundRouting` (`frameworkUnavailable`) without a lease.
// The batch takes one focus lease at its first action that has a way (without the focus click: on X11
// the lease's synthetic focus change is what gives a client the focus), validates it before each action
// and gives it back once when the batch ends; 24 ms pass after each delivery.
#include <chrono>
#include <expected>
#include <functional>
#include <stop_token>

#include "app/computer_use/action_pause/action_pause.hpp"
#include "app/computer_use/focus_control/blocking_focus_leases.hpp"
#include "app/computer_use/keyboard_input/keyboard_event_factory.hpp"
#include "app/computer_use/request_model/computer_keyboard_failure.hpp"
#include "platform/accessibility/accessibility_client.hpp"
#include "platform/desktop/window_addressed_keys.hpp"
#include "platform/desktop/window_list_queries.hpp"

namespace wayfern {

class MacOSComputerKeyboardBackgroundDelivery {
 public:
  using Failure = ComputerKeyboardRoutingFailure;
  using PostKeys = std::function<std::expected<void, Failure>(const MacOSComputerKeyboardEventList&)>;

  struct Parts {
    platform::WindowListQueries& windows;
    const MacOSComputerActionPause& pause;
    // Without it no text goes over the accessibility bus.
    platform::AccessibilityClient* accessibility = nullptr;
    // Without them every action fails before any lease.
    const MacOSComputerBlockingFocusLeases* leases = nullptr;
    // Without them no key is sent.
    platform::WindowAddressedKeys* keys = nullptr;
  };
  // The executor's part of an action whose keys are sent: its key events as background delivery builds
  // them, and a paste, which puts its text on the clipboard around the keys `post` sends.
  struct KeyActions {
    std::function<std::expected<MacOSComputerKeyboardEventList, Failure>(const ComputerKeyboardAction&)> events;
    std::function<std::expected<void, Failure>(const ComputerKeyboardAction&, std::int32_t owner, const PostKeys& post,
                                               ComputerKeyboardResult&)>
        paste;
  };

  static constexpr std::chrono::milliseconds kSettleAfterDelivery{24};

  explicit MacOSComputerKeyboardBackgroundDelivery(Parts parts) : parts_(parts) {}

  // After the key check. Blocks: call it on the blocking executor.
  std::expected<ComputerKeyboardResult, ComputerKeyboardFailure> execute(const ComputerKeyboardRequest& request,
                                                                         const KeyActions& keyActions,
                                                                         const std::stop_token& cancellation) const;

 private:
  Parts parts_;
};

}  // namespace wayfern
