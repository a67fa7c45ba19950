#pragma once
// The accessibility identity of a resolved locator element: its node in an "Accessibility.getPartialAXTree"
// answer, found by the element's backend node id, and that node's id, role and name. Located elements and
// the approvals bound to them carry it, so later actions compare the browser's own view of the element.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

struct BrowserLocatorAccessibilityIdentity {
  std::string accessibilityNodeID;
  std::string role;
  std::string name;
  friend bool operator==(const BrowserLocatorAccessibilityIdentity&,
                         const BrowserLocatorAccessibilityIdentity&) = default;
};

inline constexpr std::size_t kAccessibilityNodeIDMaximumBytes = 8192;

// The first node of `answer` whose "backendDOMNodeId" is the integer `backendNodeID` decides: it must not
// be ignored and must have a node id of 1 to 8192 bytes. A role or name the node does not carry as
// {"value": <string>} is the one the page-side evaluation reported. Failures are locatorResolutionFailed
// (observationInvalid) for `method` on `target` (the tab's JSON form).
std::expected<BrowserLocatorAccessibilityIdentity, BrowserProgramFailure> readLocatorAccessibilityIdentity(
    const BrowserProgramJSONValue& answer, std::int64_t backendNodeID, std::string_view method,
    std::string_view fallbackRole, std::string_view fallbackName, const BrowserProgramJSONValue& target);

}  // namespace browser_provider
