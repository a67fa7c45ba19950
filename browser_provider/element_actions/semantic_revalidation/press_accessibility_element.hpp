#pragma once
// A key press's element as the accessibility tree shows it now. The read is the fill's but for its
// failures, which are pagePressFailed (accessibilityObservationInvalid), and its disabled flag: every
// property entry must be an object with a text name and an object value, and any "disabled" entry whose
// inner value is true disables. A property's inner value is not required: the browser writes relation
// properties ("labelledby") with related nodes instead, on every labelled control.
#include <cstdint>
#include <expected>

#include "browser_provider/element_actions/semantic_revalidation/accessibility_element_read.hpp"

namespace browser_provider {

using BrowserPagePressAXElement = BrowserPageAXElement;

// The one entry of "nodes" that is `backendNodeID`; none or several is a failure.
std::expected<BrowserPagePressAXElement, BrowserProgramFailure> parsePressAXNodes(const BrowserProgramJSONValue& answer,
                                                                                std::int64_t backendNodeID);

// No "properties" is enabled. A "disabled" entry with false or a non-boolean value does not count, and the
// walk goes on, so a later one with true still does.
std::expected<bool, BrowserProgramFailure> readPressDisabledProperty(const foundation::Json* properties);

}  // namespace browser_provider
