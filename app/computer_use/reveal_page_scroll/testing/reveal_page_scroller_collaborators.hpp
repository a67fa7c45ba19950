#pragma once
// RevealPageScrollerCollaborators: the production collaborators of a reveal page scroller and of the
// accessibility executor that pages with it, as a test composes them over one target and window
// server: the window and element id resolvers, the page-action scrolling, the operations' helpers,
// the requested path reader and the reveal page scroller itself.
#include "app/computer_use/accessibility_read/requested_path_reader.hpp"
#include "app/computer_use/element_resolution/canonical_element_resolver.hpp"
#include "app/computer_use/page_scroll/resolved_page_scroll.hpp"
#include "app/computer_use/reveal_page_scroll/reveal_page_scroller.hpp"
#include "app/computer_use/text_preparation/text_field_focus_preparer.hpp"
#include "app/computer_use/text_selection_reveal/text_selection_reveal.hpp"
#include "app/computer_use/window_resolution/window_resolver.hpp"

namespace wayfern::testing {

struct RevealPageScrollerCollaborators {
  // `desktop` lists the windows and tells the active one (a simulated or an X11 desktop).
  template <typename Desktop>
  RevealPageScrollerCollaborators(platform::AccessibilityClient& client, const foundation::Clock& clock, Desktop& desktop)
      : RevealPageScrollerCollaborators(client, clock, static_cast<platform::WindowListQueries&>(desktop),
                                        static_cast<platform::WindowActivation&>(desktop)) {}
  RevealPageScrollerCollaborators(platform::AccessibilityClient& client, const foundation::Clock& clock,
                                  platform::WindowListQueries& windowServer, platform::WindowActivation& activation)
      // The resolver leaves the calls the default messaging time-out, so slow targets meet the deadline.
      : windows(windowServer, client, clock,
                std::chrono::duration<float>(platform::kDefaultAccessibilityMessagingTimeout).count()),
        focus(own, activation, settlePause),
        scroller({client, clock, windows, paths, directions, operations, own}),
        pathReader(client, clock, windowServer, windows) {}

  AccessibilityOwnProcess own;
  MacOSComputerWindowResolver windows;
  MacOSComputerIndexPathResolver paths;
  MacOSComputerPageActionDirections directions;
  MacOSComputerSteadyPause settlePause;
  MacOSComputerAccessibilityPageScrolling scrolling{own, settlePause};
  MacOSComputerAccessibilityFocus focus;
  MacOSComputerTextSelectionReveal textReveal{own};
  MacOSComputerAccessibilityCollaborators operations{scrolling, focus, textReveal, windows};
  MacOSComputerObservedRevealPageScroller scroller;
  MacOSComputerRequestedPathReader pathReader;
};

}  // namespace wayfern::testing
