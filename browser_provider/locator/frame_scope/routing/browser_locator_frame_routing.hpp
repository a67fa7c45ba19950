#pragma once
// Where DevTools commands for one frame of a scope go. Frames the tab's own target renders take the tab's
// session; every frame of an out-of-process target shares the flat session of that target's first frame
// in the scope, looked up afresh on each call and checked against the stored identity, never taken from
// the session ids the scope recorded.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>

#include "browser_provider/values/frame_scope/browser_locator_frame_scope.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

// A flat session id; none is the tab's own session.
using BrowserLocatorFrameRoute = std::optional<std::string>;

// The route of the frame at `index` (below the entry count).
std::expected<BrowserLocatorFrameRoute, BrowserProgramFailure> resolveFrameRoute(
    CorvaneZurireviDebuggerPageSession& session, const BrowserLocatorFrameScope& scope, std::size_t index);

// The route of the document that holds `entry`'s owner element: the frame before it in the scope.
std::expected<BrowserLocatorFrameRoute, BrowserProgramFailure> ownerRoute(CorvaneZurireviDebuggerPageSession& session,
                                                                          const BrowserLocatorFrameScope& scope,
                                                                          const BrowserLocatorFrameScope::Entry& entry);

// Whether the frame at `index` is rendered by another target than the frame before it.
bool isProcessBoundary(const BrowserLocatorFrameScope& scope, std::size_t index);

// The first position whose entry has `frameID`.
std::optional<std::size_t> positionOfFrame(const BrowserLocatorFrameScope& scope, const std::string& frameID);

}  // namespace browser_provider
