#pragma once
// The whole-window read a stored element reference is searched for in: the search tree reader's read
// of the window with no scope, bounded by the caller's deadline.
#include "app/computer_use/element_resolution/window_tree_reading.hpp"
#include "app/computer_use/search/search_tree_reader.hpp"

namespace wayfern {

class MacOSComputerSearchWindowTreeReading final : public MacOSComputerWindowTreeReading {
 public:
  struct Parts {
    platform::AccessibilityClient& client;
    platform::WindowListQueries& windows;
    const foundation::Clock& clock;
    const MacOSComputerWindowResolver& windowResolver;
    const MacOSComputerCanonicalElementResolver& elementResolver;
  };

  explicit MacOSComputerSearchWindowTreeReading(Parts parts)
      : parts_(parts), reader_{.windowResolver = &parts.windowResolver, .elementResolver = &parts.elementResolver} {}

  InspectResult<MacOSComputerVisibleTree> read(std::uint32_t windowID, foundation::Clock::TimePoint deadline,
                                               const std::stop_token& cancellation) const override;

 private:
  Parts parts_;
  MacOSComputerSearchTreeReader reader_;
};

}  // namespace wayfern
