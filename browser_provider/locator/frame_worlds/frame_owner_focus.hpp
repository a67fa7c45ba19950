#pragma once
// Whether keyboard focus runs down a frame scope: in every ancestor document, the element owning the next
// frame is the active element. It only looks; it never moves focus. Its own failures are
// `zurireviResponseInvalid` with the method "frame-action-focus".
#include <cstddef>
#include <expected>
#include <optional>

#include "browser_provider/values/frame_scope/browser_locator_frame_scope.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {


// No scope is the top document: nothing to check and nothing sent.
std::expected<void, BrowserProgramFailure> confirmFrameOwnerFocus(CorvaneZurireviDebuggerPageSession& session,
                                                                  const std::optional<BrowserLocatorFrameScope>& scope);

}  // namespace browser_provider
