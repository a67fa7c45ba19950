#pragma once
// An element as the browser's accessibility tree shows it right now, read from one
// "Accessibility.getPartialAXTree" answer for its backend node id: the node id, role, name and whether it
// is disabled. The element actions that re-read their element share the node, scalar and count rules and
// their evidence texts; each reports a malformed answer as its own failure and reads the disabled flag its
// own way.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "browser_provider/page_state/element_binding/browser_page_action_element_binding.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

struct BrowserPageAXElement {
  std::string accessibilityNodeID;
  std::string role;
  std::string name;
  bool disabled = false;
  friend bool operator==(const BrowserPageAXElement&, const BrowserPageAXElement&) = default;
};

inline constexpr std::size_t kAXNodesMaximum = 64;
inline constexpr std::size_t kAXPropertiesMaximum = 256;

struct AccessibilityReadRules {
  // The action's own failure for a malformed answer, given the evidence.
  std::function<BrowserProgramFailure(std::string evidence)> invalid;
  // The disabled flag from the requested node's "properties" (null when the node has none).
  std::function<std::expected<bool, BrowserProgramFailure>(const foundation::Json* properties)> disabled;
};

// The one entry of "nodes" that is `backendNodeID`; none or several is a failure.
std::expected<BrowserPageAXElement, BrowserProgramFailure> readAXNodes(const BrowserProgramJSONValue& answer,
                                                                       std::int64_t backendNodeID,
                                                                       const AccessibilityReadRules& rules);

// One entry of "nodes": the element when it is `backendNodeID`, none when it is another node.
std::expected<std::optional<BrowserPageAXElement>, BrowserProgramFailure> readAXNode(
    const foundation::Json& entry, std::int64_t backendNodeID, const AccessibilityReadRules& rules);

// An accessibility value object ({"type", "value"}) as text; an absent one is the empty text. Numbers are
// written in their shortest form that reads back the same, whole ones with ".0".
std::expected<std::string, BrowserProgramFailure> readAXScalar(const foundation::Json* value,
                                                               const AccessibilityReadRules& rules);

// The element's partial accessibility tree, asked in its own frame (an empty frame path is a stale
// reference); the answer as it came.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> fetchPartialAXTree(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageActionElementBinding& binding);

}  // namespace browser_provider
