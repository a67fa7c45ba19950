#pragma once
// reveal: brings an element into view and proves it by reading it again. The element's own
// "AXScrollToVisible" goes first when it offers it, then up to 16 page scrolls of the nearest scrolling
// container on its semantic path (from a read of its requested path), each followed by a 150 ms pause;
// it is revealed only when a fresh read finds the same element visible with a real frame, and its
// bounds are given relative to the window's frame of that read.
#include <expected>
#include <functional>
#include <optional>

#include "app/computer_use/accessibility_actions/accessibility_operation.hpp"
#include "app/computer_use/accessibility_read/requested_path_reader.hpp"
#include "app/computer_use/action_pause/action_pause.hpp"
#include "app/computer_use/request_model/computer_accessibility_result.hpp"
#include "app/computer_use/reveal_page_scroll/reveal_page_scroller.hpp"

namespace wayfern {

// One fresh read of the element: whether its id still names the element being revealed, and how it shows.
struct MacOSComputerRevealSighting {
  bool sameElement = false;
  bool visible = false;
  std::optional<platform::DesktopRect> frame;  // present only when finite and not empty
  platform::DesktopRect windowFrame;
};

using MacOSComputerRevealLocator = std::function<InspectResult<MacOSComputerRevealSighting>()>;

struct MacOSComputerAccessibilityRevealExecutor {
  static constexpr int kMaximumPageScrolls = 16;
  static constexpr std::chrono::milliseconds kSettlePause{150};

  const MacOSComputerActionPause& pause;
  const MacOSComputerRequestedPathReader& pathReader;
  const MacOSComputerObservedRevealPageScroller& pageScroller;

  // `elementID` names the element in the window of the operation's reader.
  std::expected<ComputerAccessibilityRevealedElement, ComputerAccessibilityFailure> reveal(
      const MacOSComputerAccessibilityOperation& operation, const MacOSComputerRevealLocator& locate,
      const ComputerAccessibilityElementID& elementID) const;
};

// The frame relative to the window frame's top-left corner.
ComputerWindowLocalBounds windowLocalBounds(const platform::DesktopRect& frame, const platform::DesktopRect& window);

}  // namespace wayfern
