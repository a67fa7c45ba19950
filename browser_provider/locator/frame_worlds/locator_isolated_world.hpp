#pragma once
// The locator's own JavaScript world in a frame of a scope, apart from the page's scripts.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "browser_provider/values/frame_scope/browser_locator_frame_scope.hpp"
#include "browser_provider/locator/frame_scope/routing/browser_locator_frame_routing.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

inline constexpr std::string_view kLocatorWorldName = "corvane-talvo-locator-v1";

// The execution context of the locator world in the scope's last frame (the scope is not empty). Chromium
// hands out one world per name and document: asked again, it returns the same context with the globals
// an earlier operation left, and a new document starts a new one.
std::expected<std::int64_t, BrowserProgramFailure> createLocatorIsolatedWorld(
    CorvaneZurireviDebuggerPageSession& session, const BrowserLocatorFrameScope& scope);

// The same for the frame `frameID` whose route is already known.
std::expected<std::int64_t, BrowserProgramFailure> createLocatorWorldInFrame(
    CorvaneZurireviDebuggerPageSession& session, const std::string& frameID, const BrowserLocatorFrameRoute& route);

}  // namespace browser_provider
