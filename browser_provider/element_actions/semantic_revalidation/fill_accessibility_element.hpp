#pragma once
// An element as the browser's accessibility tree shows it right now, read from one
// "Accessibility.getPartialAXTree" answer for its backend node id: the node id, role, name and whether it
// is disabled. Every shape it does not expect is pageFillFailed (accessibilityObservationInvalid).
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "browser_provider/element_actions/semantic_revalidation/accessibility_element_read.hpp"

namespace browser_provider {

using BrowserPageFillAXElement = BrowserPageAXElement;

inline constexpr std::size_t kFillAXNodesMaximum = kAXNodesMaximum;
inline constexpr std::size_t kFillAXPropertiesMaximum = kAXPropertiesMaximum;

// The one entry of "nodes" that is `backendNodeID`; none or several is a failure.
std::expected<BrowserPageFillAXElement, BrowserProgramFailure> parseFillAXNodes(const BrowserProgramJSONValue& answer,
                                                                              std::int64_t backendNodeID);

// One entry of "nodes": the element when it is `backendNodeID`, none when it is another node.
std::expected<std::optional<BrowserPageFillAXElement>, BrowserProgramFailure> parseFillAXNode(
    const foundation::Json& entry, std::int64_t backendNodeID);

// An accessibility value object ({"type", "value"}) as text; an absent one is the empty text. Numbers are
// written in their shortest form that reads back the same, whole ones with ".0".
std::expected<std::string, BrowserProgramFailure> parseFillAXScalar(const foundation::Json* value);

// The "properties" list's first "disabled" entry decides; without one the element is enabled.
std::expected<bool, BrowserProgramFailure> parseFillAXDisabled(const foundation::Json* properties);

}  // namespace browser_provider
