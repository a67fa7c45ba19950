#pragma once
// A read of a whole window, every element with its live element kept: what a stored reference is
// searched for in when it is no longer at its index path.
#include <cstdint>
#include <stop_token>

#include "app/computer_use/inspect/visible_tree_reader.hpp"

namespace wayfern {

class MacOSComputerWindowTreeReading {
 public:
  virtual ~MacOSComputerWindowTreeReading() = default;
  // A deadline or limit met after the first element gives a truncated tree, not a failure.
  virtual InspectResult<MacOSComputerVisibleTree> read(std::uint32_t windowID, std::int32_t processID,
                                                       foundation::Clock::TimePoint deadline,
                                                       const std::stop_token& cancellation) const = 0;
};

// The visible tree reader's walk of the window and its application's menu bar.
class MacOSComputerVisibleWindowTreeReading final : public MacOSComputerWindowTreeReading {
 public:
  MacOSComputerVisibleWindowTreeReading(platform::AccessibilityClient& client, const foundation::Clock& clock,
                                        const MacOSComputerWindowResolver& windowResolver)
      : client_(client), clock_(clock), reader_{.windowResolver = &windowResolver, .scopedRootResolver = {}} {}

  InspectResult<MacOSComputerVisibleTree> read(std::uint32_t windowID, std::int32_t processID,
                                               foundation::Clock::TimePoint deadline,
                                               const std::stop_token& cancellation) const override;

 private:
  platform::AccessibilityClient& client_;
  const foundation::Clock& clock_;
  MacOSComputerVisibleTreeReader reader_;
};

}  // namespace wayfern
