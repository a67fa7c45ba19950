#pragma once
// A locator plan turned into exactly one element of a tab: its backend node, accessibility identity and
// frame path, in the document the tab showed when the successful attempt began. More than one match ends
// the call at once; no match is polled until the deadline; a main document that changed is documentChanged.
#include <expected>
#include <optional>
#include <string_view>

#include "browser_provider/locator/plan/browser_locator_plan.hpp"
#include "browser_provider/page_state/element_binding/browser_page_located_element.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"
#include "browser_provider/values/frame_scope/browser_locator_frame_scope.hpp"

namespace browser_provider {

// `method` names the calling operation in failures. With `expectedMainFrame` the page must still show that
// document. With `scope` (holding an entry) the plan is taken as relative to its last frame and its frame
// path is not resolved again; without one a frame plan's owners are resolved first.
std::expected<BrowserPageLocatedElement, BrowserProgramFailure> resolveLocatorElement(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageTarget& target, std::string_view method,
    const BrowserLocatorPlan& plan, CorvaneZurireviDebuggerPageSession::TimePoint deadline,
    const std::optional<BrowserPageMainFrame>& expectedMainFrame = std::nullopt,
    const std::optional<BrowserLocatorFrameScope>& scope = std::nullopt);

// What a failure of reading the page's answer becomes for `method`: the page's strict error a
// strictMatchViolation, any other an observationInvalid naming the failure's code; a cancellation or an
// outcome-unknown failure passes unchanged, and contexts around the failure are kept.
BrowserProgramFailure locatorReadFailure(const BrowserProgramFailure& failure, std::string_view method,
                                         const BrowserPageTarget& target);

}  // namespace browser_provider
