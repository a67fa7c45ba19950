#pragma once
// reveal: brings an element into view and proves it by reading it again. The element's own
// "AXScrollToVisible" goes first when it offers it, then up to 16 page scrolls of what holds it, each
// followed by a 150 ms pause; it is revealed only when a fresh read finds the same element visible with
// a real frame, and its bounds are given relative to the window's frame of that read.
#include <expected>
#include <functional>
#include <optional>

#include "app/computer_use/accessibility_actions/accessibility_operation.hpp"
#include "app/computer_use/action_pause/action_pause.hpp"
#include "app/computer_use/request_model/computer_accessibility_result.hpp"

namespace wayfern {

// One fresh read of the element: whether its id still names the element being revealed, and how it shows.
struct MacOSComputerRevealSighting {
  bool sameElement = false;
  bool visible = false;
  std::optional<platform::DesktopRect> frame;  // present only when finite and not empty
  platform::DesktopRect windowFrame;
};

using MacOSComputerRevealLocator = std::function<InspectResult<MacOSComputerRevealSighting>()>;

struct MacOSComputerRevealPageStep {
  bool accepted = false;  // the target acted on a scroll request
  bool moved = false;     // the content moved
};

// Pages what holds the element toward it. A failure is the reveal's failure, unchanged.
class MacOSComputerRevealPageScroller {
 public:
  virtual ~MacOSComputerRevealPageScroller() = default;
  virtual std::expected<MacOSComputerRevealPageStep, ComputerAccessibilityFailure> scroll(
      const MacOSComputerAccessibilityOperation& operation, const MacOSComputerRevealSighting& sighting) const = 0;
};

struct MacOSComputerAccessibilityRevealExecutor {
  static constexpr int kMaximumPageScrolls = 16;
  static constexpr std::chrono::milliseconds kSettlePause{150};

  const MacOSComputerActionPause& pause;

  std::expected<ComputerAccessibilityRevealedElement, ComputerAccessibilityFailure> reveal(
      const MacOSComputerAccessibilityOperation& operation, const MacOSComputerRevealLocator& locate,
      const MacOSComputerRevealPageScroller& pageScroller) const;
};

// The frame relative to the window frame's top-left corner.
ComputerWindowLocalBounds windowLocalBounds(const platform::DesktopRect& frame, const platform::DesktopRect& window);

}  // namespace wayfern
