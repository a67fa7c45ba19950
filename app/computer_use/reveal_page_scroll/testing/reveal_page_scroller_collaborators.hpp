#pragma once
// RevealPageScrollerCollaborators: the production collaborators a reveal page scroller works with in a
// test: the window and element id resolvers, the page-action scrolling and the operations' helpers.
#include "app/computer_use/element_resolution/canonical_element_resolver.hpp"
#include "app/computer_use/page_scroll/resolved_page_scroll.hpp"
#include "app/computer_use/reveal_page_scroll/reveal_page_scroller.hpp"
#include "app/computer_use/text_preparation/text_field_focus_preparer.hpp"
#include "app/computer_use/text_preparation/text_range_reveal.hpp"
#include "app/computer_use/window_resolution/window_resolver.hpp"

namespace wayfern::testing {

struct RevealPageScrollerCollaborators {
  explicit RevealPageScrollerCollaborators(platform::WindowListQueries& windowServer) : windows(windowServer) {}

  MacOSComputerObservedRevealPageScroller scroller(platform::AccessibilityClient& client,
                                                   const foundation::Clock& clock) const {
    return MacOSComputerObservedRevealPageScroller({client, clock, windows, paths, directions, operations, own});
  }

  AccessibilityOwnProcess own;
  MacOSComputerWindowNumberResolver windows;
  MacOSComputerIndexPathResolver paths;
  MacOSComputerPageActionDirections directions;
  MacOSComputerPageActionScrolling scrolling{own};
  MacOSComputerAccessibilityFocus focus{own};
  MacOSComputerUnscrolledTextReveal textReveal;
  MacOSComputerAccessibilityCollaborators operations{scrolling, focus, textReveal, windows};
};

}  // namespace wayfern::testing
