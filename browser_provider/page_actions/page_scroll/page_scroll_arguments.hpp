#pragma once
// The arguments of "browser.page.scroll" and "browser.page.axScrollPoint" (the accessibility-coordinate
// scroll at a point), decoded strictly. Refusals are workerProtocolViolation with fixed messages.
#include <expected>

#include "browser_provider/approvals/bindings/browser_page_scroll_binding.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

// {"target", "scrollTarget", "direction", ["pages"]}. With `accessibilityCoordinates` the target must be a
// point and pages may be any finite number within 1e9 in magnitude; otherwise pages are 0.1 to 10.
std::expected<BrowserPageScrollRequest, BrowserProgramFailure> decodeScrollArguments(const foundation::Json& arguments,
                                                                                     bool accessibilityCoordinates);

// {"kind": "viewport"}, {"kind": "point", "x", "y"} or {"kind": "element", "snapshotId", "elementRef"}.
std::expected<BrowserPageScrollTargetRequest, BrowserProgramFailure> decodeScrollTarget(const foundation::Json& value);

// Absent: one page.
std::expected<double, BrowserProgramFailure> decodeScrollPages(const foundation::Json* value);

// Whether the approved binding describes `request`: target, direction, pages and the scroll target.
bool scrollBindingDescribes(const BrowserPageScrollBinding& binding, const BrowserPageScrollRequest& request);

}  // namespace browser_provider
