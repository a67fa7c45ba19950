#pragma once
// MacOSComputerObservedRevealPageScroller: when an element to act on lies outside the visible part of a
// scrolling container, pages the nearest such container on the element's semantic path by one page
// toward it, through the scrollByPage operation, and says whether the content moved. A container that
// offers no page scrolling gives way to the next outer one the element lies outside of.
//
// It reads nothing when no container needs scrolling; otherwise it resolves the window, the container
// (by its id) and the container's facts afresh with a reader of its own that caches nothing, under the
// caller's deadline capped at 10 seconds. Blocking: call it on the caller's task thread, never on a
// strand or the main context. Stateless.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <stop_token>

#include "app/computer_use/accessibility_actions/accessibility_operation.hpp"
#include "app/computer_use/accessibility_read/requested_path_reader.hpp"
#include "app/computer_use/accessibility_reader/page_scroll_directions.hpp"
#include "app/computer_use/element_model/macos_computer_semantic_candidate.hpp"
#include "app/computer_use/element_resolution/canonical_element_resolver.hpp"
#include "app/computer_use/request_model/computer_accessibility_failure.hpp"
#include "app/computer_use/window_resolution/window_resolver.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

// One observation of the element being revealed: the read of its requested path and its semantic path
// (its candidate and the candidates above it, outermost first).
struct MacOSComputerRevealObservation {
  MacOSComputerRequestedPathRead read;
  MacOSComputerSemanticPath path;
};

// A page scroll was made and the content moved; the target accepting the scroll and the content moving
// are one fact here.
struct MacOSComputerRevealPageScroll {
  bool contentMoved = false;
  bool accepted() const { return contentMoved; }
  bool moved() const { return contentMoved; }
  friend bool operator==(const MacOSComputerRevealPageScroll&, const MacOSComputerRevealPageScroll&) = default;
};

class MacOSComputerObservedRevealPageScroller {
 public:
  // The roles of the containers that page.
  static constexpr std::string_view kScrollingRoles[] = {"AXScrollArea", "AXList",    "AXTable",  "AXOutline",
                                                         "AXGrid",       "AXBrowser", "AXWebArea"};
  static constexpr auto kReadCap = std::chrono::seconds(10);

  struct Collaborators {
    platform::AccessibilityClient& client;
    const foundation::Clock& clock;
    const MacOSComputerWindowResolver& windowResolver;
    const MacOSComputerCanonicalElementResolver& elementResolver;
    const MacOSComputerPageScrollDirectionSource& directions;
    const MacOSComputerAccessibilityCollaborators& operations;
    const AccessibilityOwnProcess& own;
  };
  explicit MacOSComputerObservedRevealPageScroller(Collaborators collaborators) : with_(collaborators) {}

  // `operationIndex` and `performed` (the caller's operation within its batch and how many it performed
  // before) only go into failures. A failure to resolve the window, the container or its facts is
  // `prerequisite`; every failure of the page scroll but `operationUnavailable` passes unchanged.
  std::expected<MacOSComputerRevealPageScroll, ComputerAccessibilityFailure> scroll(
      const MacOSComputerRevealObservation& observation, std::int64_t operationIndex, std::int64_t performed,
      std::uint32_t windowID, std::optional<foundation::Clock::TimePoint> deadline,
      std::stop_token cancellation = {}) const;

 private:
  Collaborators with_;
};

// The direction that brings `target` toward the inside of `container`: down or up when it reaches past
// the bottom or above the top, else right or left; nothing when it lies within.
std::optional<ComputerAccessibilityPageScrollDirection> revealPageDirection(const platform::DesktopRect& target,
                                                                            const platform::DesktopRect& container);

}  // namespace wayfern
