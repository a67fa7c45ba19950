#pragma once
// A scroll region of a search as a target: the live element's process, its visible viewport, the
// evidence failure messages show, its scroll position when asked, and the ways to page it in one
// direction; and one page scroll of it with the outcome translated into the inspect failures. Also
// how a scroll bar's page part ("AXDecrementPage" / "AXIncrementPage") is found.
//
// Blocks until the target answers: call it on the blocking executor or a thread of its own.
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/computer_use/page_scroll/resolved_page_scroll.hpp"
#include "app/computer_use/page_scroll/scroll_position.hpp"
#include "app/computer_use/search/search_tree_reader.hpp"

namespace wayfern {

struct MacOSComputerSearchScrollTarget {
  std::int32_t processID = 0;
  platform::DesktopRect viewport;  // screen points: the element's frame within the window's
  ComputerAccessibilityScrollRegionEvidence regionEvidence;
  std::optional<MacOSComputerScrollPosition> position;  // only when asked for
  std::vector<MacOSComputerResolvedPageScroll> accessibilityCandidates;  // empty when the position was asked for
  MacOSComputerAccessibilityReader reader;
};

struct MacOSComputerSearchScrollTargetResolver {
  static constexpr std::chrono::seconds kResolutionBudget{10};

  const MacOSComputerWindowResolver* windowResolver = nullptr;
  const MacOSComputerCanonicalElementResolver* elementResolver = nullptr;
  const MacOSComputerPageScrolling* pageScrolling = nullptr;
  std::chrono::duration<double> messagingTimeout{0.5};

  // Within 10 seconds, or the time a scan in progress has left. `scrollScopeInvalid` for an element that has no role, cannot scroll (a group can with
  // `acceptsGroup`), has no frame or shows nothing within the window; `scrollAxisUnavailable` when its
  // scroll bars leave out the direction's axis.
  InspectResult<MacOSComputerSearchScrollTarget> resolve(std::uint32_t windowID, const ComputerAccessibilityElementID& elementID,
                                                         ComputerAccessibilityPageScrollDirection direction,
                                                         bool readsPosition,
                                                         std::optional<ComputerAccessibilityScrollMethod> preferredMethod,
                                                         bool acceptsGroup,
                                                         const MacOSComputerSearchEnvironment& environment) const;
};

struct MacOSComputerSearchScroller {
  MacOSComputerSearchScrollTargetResolver targetResolver;

  // The method that moved the content, or whose movement stayed unverified. The preferred method is tried
  // first when the element offers it.
  InspectResult<ComputerAccessibilityScrollMethod> scroll(std::uint32_t windowID,
                                                          const ComputerAccessibilityElementID& elementID,
                                                          ComputerAccessibilityPageScrollDirection direction,
                                                          std::optional<ComputerAccessibilityScrollMethod> preferredMethod,
                                                          const MacOSComputerSearchEnvironment& environment) const;
};

ComputerAccessibilityPageScrollDirection pageScrollDirectionOf(ComputerSearchDirection direction);

}  // namespace wayfern
