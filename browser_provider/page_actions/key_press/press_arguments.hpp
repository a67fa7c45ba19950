#pragma once
// The arguments of "browser.page.press", decoded strictly: a target, a press target (the current focus or
// an element of a page snapshot), one of the fourteen keys, and no modifier or exactly Shift. Every refusal
// is a workerProtocolViolation with a fixed message, decided before anything reaches the browser.
#include <expected>
#include <vector>

#include "browser_provider/approvals/bindings/browser_page_press_binding.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "foundation/json/json.hpp"

namespace browser_provider {

std::expected<BrowserPagePressRequest, BrowserProgramFailure> decodePressArguments(const foundation::Json& arguments);

// {"kind": "currentFocus"} or {"kind": "element", "snapshotId", "elementRef"}.
std::expected<BrowserPagePressTargetRequest, BrowserProgramFailure> decodePressTarget(const foundation::Json& value);

// Absent gives none; only ["Shift"] gives Shift.
std::expected<std::vector<BrowserPagePressModifier>, BrowserProgramFailure> decodePressModifiers(
    const foundation::Json* value);

}  // namespace browser_provider
