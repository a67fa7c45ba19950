#pragma once
// The route of DevTools commands to a frame that the browser hosts in a flat child session of the tab
// (an iframe of another process): found by turning on flattened auto-attach for iframes and asking each
// child session for its frame. A route holds only for the root attachment, child session and target it
// names.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

struct BrowserFlatFrameRoute {
  std::string sessionID;
  std::string targetID;
  std::string frameID;
  std::string loaderID;
  std::optional<std::string> parentFrameID;
  std::string attachmentID;
  friend bool operator==(const BrowserFlatFrameRoute&, const BrowserFlatFrameRoute&) = default;
};

// The Target.setAutoAttach parameters: iframes only, attached flat, never paused on start.
foundation::JsonObject flatAutoAttachParameters();

// The route to `frameID`, waiting for child sessions until the session deadline. The first call of a
// session prepares its flat sessions and stores their subscription at once, so the runner's cleanup ends
// it even when a later step fails; every child session is enabled once per session.
std::expected<BrowserFlatFrameRoute, BrowserProgramFailure> resolveFlatFrameRoute(
    CorvaneZurireviDebuggerPageSession& session, std::string_view frameID);

}  // namespace browser_provider
