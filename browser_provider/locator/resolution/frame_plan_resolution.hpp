#pragma once
// A frame plan ({"kind": "frame", "frames": [owner plans], "inner": plan}) split into the frame path its
// owners select, one level at a time from the top document, and the plan to evaluate in the last frame.
// Every owner is resolved strictly in the frame reached so far; a frame beside its owner keeps the owner's
// route, an out-of-process one gets its flat session.
#include <expected>
#include <optional>
#include <string_view>

#include "browser_provider/page_state/page_identity/browser_page_target.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"
#include "browser_provider/values/frame_scope/browser_locator_frame_scope.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

struct BrowserLocatorPlanFrames {
  BrowserProgramJSONValue plan;
  std::optional<BrowserLocatorFrameScope> scope;  // none for a plan that is no frame plan
};

// Any other value comes back as it is, without a command sent. The scope returned was verified live.
std::expected<BrowserLocatorPlanFrames, BrowserProgramFailure> resolvePlanFrames(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageTarget& target, std::string_view method,
    const BrowserProgramJSONValue& plan, CorvaneZurireviDebuggerPageSession::TimePoint deadline);

}  // namespace browser_provider
