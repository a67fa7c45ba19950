#pragma once
// MacOSComputerPointerElementActionAtPoint: the element a background click lands on, when it acts on
// being clicked by itself, and that action done over the accessibility bus: what a click on it does,
// without input and without the focus moving. A click the request aims at an element is that
// element's; a click at a bare point finds the deepest element of the window whose frame holds the point (breadth first, at most `kMaximumElements`, also below elements whose frame
// leaves the point out: GTK 3 gives a notebook page the frame of its tab); when it declares nothing,
// its nearest ancestor that does, passing only through text, images and groups (a label on a button).
// An item its container selects is chosen (AXPick, Selection); anything else that declares a press is
// pressed (AXPress), but for a control whose press opens a menu (a combo box, a menu button, a menu of
// a menu bar) in a window behind the person's: the menu would grab the person's pointer and keyboard.
#include <cstdint>
#include <expected>
#include <optional>
#include <stop_token>

#include "app/computer_use/pointer_input/pointer_executor.hpp"
#include "app/computer_use/request_model/computer_scroll_window_routing_failure.hpp"
#include "platform/accessibility/accessibility_client.hpp"
#include "platform/desktop/window_activation.hpp"

namespace wayfern {

struct MacOSComputerPointerElementAction {
  platform::AccessibilityElement element;
  ComputerPointerElementActivation activation = ComputerPointerElementActivation::press;
};

class MacOSComputerPointerElementActions {
 public:
  virtual ~MacOSComputerPointerElementActions() = default;
  // The action of the element at `screenPoint` (global top-left coordinates) of `owner`'s `windowID`;
  // a stop request ends the search with none.
  virtual std::optional<MacOSComputerPointerElementAction> at(std::int32_t owner, std::uint32_t windowID,
                                                              platform::DesktopPoint screenPoint,
                                                              const std::stop_token& cancellation) const = 0;
  // The action of `element` of `windowID` that a click on it does, the element named by the request
  // rather than found at a point; nothing when it has none.
  virtual std::optional<MacOSComputerPointerElementAction> of(std::uint32_t windowID,
                                                              const platform::AccessibilityElement& element) const = 0;
  // `accessibilityFocusWriteFailed` with the element's answer when it refused.
  virtual std::expected<void, ComputerScrollWindowRoutingFailure> perform(const MacOSComputerPointerElementAction& action) const = 0;
};

class MacOSComputerPointerElementActionAtPoint final : public MacOSComputerPointerElementActions {
 public:
  static constexpr std::size_t kMaximumElements = 4096;

  // Both outlive this.
  MacOSComputerPointerElementActionAtPoint(platform::AccessibilityClient& client, platform::WindowActivation& activation)
      : client_(client), activation_(activation) {}

  std::optional<MacOSComputerPointerElementAction> at(std::int32_t owner, std::uint32_t windowID,
                                                      platform::DesktopPoint screenPoint,
                                                      const std::stop_token& cancellation) const override;
  std::optional<MacOSComputerPointerElementAction> of(std::uint32_t windowID,
                                                      const platform::AccessibilityElement& element) const override;
  std::expected<void, ComputerScrollWindowRoutingFailure> perform(const MacOSComputerPointerElementAction& action) const override;

 private:
  static constexpr int kLongestAncestry = 64;

  // The action of the first element along `chain` (an element, then its ancestors) that declares one,
  // passing only through text, images and groups.
  template <typename Chain>
  std::optional<MacOSComputerPointerElementAction> actionAlong(std::uint32_t windowID, Chain&& chain) const;

  platform::AccessibilityClient& client_;
  platform::WindowActivation& activation_;
};

}  // namespace wayfern
