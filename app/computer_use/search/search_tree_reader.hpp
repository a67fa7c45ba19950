#pragma once
// Reads one window's accessibility tree for a search: breadth first from the window's roots (or from one
// scope element), within 10 seconds, 4096 visited elements and 64 levels, skipping elements of other
// windows and noting those windows. Like an observation it reads every child of an element and lets
// each visit judge what shows: a parent's list of shown children only spares its listed ones that
// check. Besides the flat candidate list it keeps each candidate's live element under its id, so
// elements of the read can be read again without resolving their paths. A deadline met after the first
// candidate gives a partial tree, not a failure.
//
// Blocks for the whole read: call it on the blocking executor or a thread of its own.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <stop_token>
#include <string>

#include "app/computer_use/accessibility_reader/accessibility_role_sets.hpp"
#include "app/computer_use/element_resolution/canonical_element_resolver.hpp"
#include "app/computer_use/inspect/visible_tree_reader.hpp"
#include "app/computer_use/window_resolution/window_resolver.hpp"
#include "platform/desktop/window_list_queries.hpp"

namespace wayfern {

// What every read, position read and scroll of a search reaches the target and the window server with.
struct MacOSComputerSearchEnvironment {
  platform::AccessibilityClient& client;
  platform::WindowListQueries& windows;
  const foundation::Clock& clock;
  std::stop_token cancellation;
  // A scan in progress bounds scroll target resolutions to its remaining time.
  std::optional<foundation::Clock::TimePoint> scanDeadline = std::nullopt;
};

struct MacOSComputerSearchTreeRead {
  MacOSComputerVisibleTree tree;  // without observation evidence
  std::map<std::string, platform::AccessibilityElement, std::less<>> elementsByID;
  MacOSComputerAccessibilityReader reader;

  // The element's facts read afresh, past every cache of the read; nothing, without a call, for an id
  // the read does not hold.
  InspectResult<std::optional<MacOSComputerElementFacts>> readFacts(std::string_view elementID) const;
};

struct MacOSComputerSearchTreeReader {
  static constexpr std::chrono::seconds kMaximumReadDuration{10};
  static constexpr std::int64_t kMaximumDepth = 64;

  const MacOSComputerWindowResolver* windowResolver = nullptr;
  const MacOSComputerCanonicalElementResolver* elementResolver = nullptr;
  std::chrono::duration<double> messagingTimeout{0.5};

  // Within 10 seconds, or by the caller's deadline when that is earlier. A vanished or unresponsive
  // window is read once more (not a scope), provided its owner is still the same process.
  InspectResult<MacOSComputerSearchTreeRead> read(std::uint32_t windowID,
                                                  const std::optional<ComputerAccessibilityElementID>& scope,
                                                  std::optional<foundation::Clock::TimePoint> deadline,
                                                  const MacOSComputerSearchEnvironment& environment) const;
  InspectResult<MacOSComputerSearchTreeRead> readTree(std::uint32_t windowID,
                                                      const std::optional<ComputerAccessibilityElementID>& scope,
                                                      foundation::Clock::TimePoint deadline,
                                                      const MacOSComputerSearchEnvironment& environment) const;
};

}  // namespace wayfern
