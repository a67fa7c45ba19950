#pragma once
// Pointer input through the X server's test extension (XTest): moves, clicks of one to three presses,
// presses, drags (also into another window) and scrolls as wheel clicks, each as a timed sequence that
// never leaves a button held. It moves the server's pointer, so only foreground delivery has it: the
// window manager first activates the window, and every point is hit-tested, so a point covered by
// another window fails with that window's number rather than clicking it. A background request
// (`backgroundOnly`, `backgroundPreferred` or no delivery) leaves the pointer alone and goes the way
// the window offers (see MacOSComputerPointerBackgroundDelivery): sent button events to a client that
// reads them, an element's own action for a click on it, sent wheel buttons for a scroll; where none
// applies it fails typed with nothing posted. Whether to try the foreground after a refusal is the
// caller's choice. A background scroll aimed at an element whose window takes no sent wheel buttons
// moves the element's scroll area through accessibility instead (MacOSComputerElementAccessibilityScroll).
// The pointer stays where the last action left it: moved away at once, the target may take the click
// for one that left the button before it ended. Every wait for the server is bounded: a server that
// does not answer in `kXTestServerDeadline` fails the delivery.
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "app/computer_use/element_resolution/element_reference_resolver.hpp"
#include "app/computer_use/focus_control/blocking_focus_leases.hpp"
#include "app/computer_use/action_pause/action_pause.hpp"
#include "app/computer_use/element_visibility/element_visibility_preparer.hpp"
#include "app/computer_use/pointer_input/pointer_background_button_posting.hpp"
#include "app/computer_use/pointer_input/pointer_background_scroll_posting.hpp"
#include "app/computer_use/pointer_input/pointer_element_action_at_point.hpp"
#include "app/computer_use/pointer_input/pointer_executor.hpp"
#include "platform/desktop/window_activation.hpp"

namespace platform {
class XcbConnection;
}

namespace wayfern {

class MacOSComputerXTestPointerExecutor final : public MacOSComputerPointerExecutor {
 public:
  struct Parts {
    platform::AccessibilityClient& client;
    const foundation::Clock& clock;
    platform::WindowListQueries& windows;
    platform::WindowActivation& activation;
    const MacOSComputerElementReferenceResolver& references;
    // Background focus leases; without them a background action fails without asking for one.
    const MacOSComputerBlockingFocusLeases* backgroundFocus = nullptr;
    // The background scroll route; without it a background scroll fails `frameworkUnavailable`.
    const MacOSComputerBackgroundScrollPosting* backgroundScrolls = nullptr;
    // The background button route; without it no background click, press, drag or move is sent.
    const MacOSComputerBackgroundButtonPosting* backgroundButtons = nullptr;
  };

  // Connects to the display; the error says why not.
  static std::expected<std::unique_ptr<MacOSComputerXTestPointerExecutor>, std::string> open(
      const std::string& displayName, Parts parts);
  ~MacOSComputerXTestPointerExecutor() override;
  MacOSComputerXTestPointerExecutor(const MacOSComputerXTestPointerExecutor&) = delete;
  MacOSComputerXTestPointerExecutor& operator=(const MacOSComputerXTestPointerExecutor&) = delete;

  // Reading an element's activation takes at most this long.
  static constexpr std::chrono::seconds kElementActivationBudget{10};

  std::expected<void, ComputerPointerFailure> execute(const ComputerPointerRequest& request,
                                                      const std::stop_token& cancellation) const override;
  std::expected<std::optional<ComputerPointerElementActivation>, ComputerPointerRoutingFailure> elementActivation(
      const ComputerPointerElementTarget& target, const std::stop_token& cancellation) const override;

 private:
  class Delivery;
  MacOSComputerXTestPointerExecutor(std::unique_ptr<platform::XcbConnection> connection, Parts parts);

  std::unique_ptr<platform::XcbConnection> connection_;
  // The connection serves one thread at a time: one delivery at a time.
  mutable std::mutex delivering_;
  Parts parts_;
  MacOSComputerSteadyPause pause_;
  // Other applications' elements: no write hops to our own main context.
  MacOSComputerElementVisibilityPreparer visibility_{{}, pause_};
  MacOSComputerPointerElementActionAtPoint elementActions_;
};

}  // namespace wayfern
