#pragma once
// Reads exactly the requested elements of one window of another application, with the elements on the
// way to them and the text around them, descending only along the requested paths. A limit or the
// deadline met after a requested element was found gives a partial, truncated tree instead of a failure.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/computer_use/accessibility_read/requested_path_node.hpp"
#include "app/computer_use/element_model/macos_computer_inspect_traversal_state.hpp"
#include "app/computer_use/request_model/computer_read_accessibility_result.hpp"
#include "app/computer_use/window_resolution/window_resolver.hpp"
#include "platform/desktop/window_list_queries.hpp"

namespace wayfern {

struct MacOSComputerRequestedPathRead {
  std::uint32_t windowID = 0;
  std::int32_t processID = 0;
  platform::DesktopRect windowFrame;
  std::vector<MacOSComputerElementCandidate> candidates;
  std::vector<std::int64_t> rootCandidateIndices;
  bool truncated = false;
  std::optional<ComputerSearchCoverageStopReason> coverageStopReason;
  std::map<std::string, std::int64_t, std::less<>> requestIndexByElementID;
  std::map<std::int64_t, ComputerAccessibilityReadItemFailure> failuresByRequestIndex;
};

class MacOSComputerRequestedPathReader {
 public:
  static constexpr auto kReadCap = std::chrono::seconds(10);
  static constexpr std::int64_t kMaximumContextNodes = 2048;
  static constexpr std::int64_t kMaximumQueuedContextReads = 2048;
  static constexpr std::int64_t kMaximumDepth = 64;

  MacOSComputerRequestedPathReader(platform::AccessibilityClient& client, const foundation::Clock& clock,
                                   platform::WindowListQueries& windows, const MacOSComputerWindowResolver& windowResolver)
      : client_(client), clock_(clock), windows_(windows), windowResolver_(windowResolver) {}

  // Ids are unique (the request decoder rejects duplicates); their order gives the request indices.
  InspectResult<MacOSComputerRequestedPathRead> read(std::uint32_t windowID,
                                                     const std::vector<ComputerAccessibilityElementID>& elementIDs,
                                                     std::optional<foundation::Clock::TimePoint> deadline,
                                                     std::stop_token cancellation = {}) const;

 private:
  platform::AccessibilityClient& client_;
  const foundation::Clock& clock_;
  platform::WindowListQueries& windows_;
  const MacOSComputerWindowResolver& windowResolver_;
};

}  // namespace wayfern
