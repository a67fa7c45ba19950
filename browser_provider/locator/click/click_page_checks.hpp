#pragma once
// What an element click asks the page about its element: the remote object that stands for it, whether it
// can be clicked, where its visible box is inside a child frame, and whether the chosen point hits it.
// Commands go to the frame's flat session when a route is given, else to the tab's own session; a failure
// of a command itself is passed on as it is.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "browser_provider/locator/click/click_geometry.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

// The flat session id of the element's frame, or none for the tab's top-level document.
using ClickFrameRoute = std::optional<std::string>;

inline constexpr std::size_t kClickObjectIDMaximumBytes = 8192;
// Replaced, in the actionability script of a child frame, by the test against the running world's document.
inline constexpr std::string_view kTopLevelDocumentTest = "!!view && view === view.top";
inline constexpr std::string_view kChildFrameDocumentTest = "this.ownerDocument === document";

// "DOM.resolveNode" of the node in the page's main world; the object stays valid until it is released.
std::expected<std::string, BrowserProgramFailure> resolveClickObject(CorvaneZurireviDebuggerPageSession& session,
                                                                     std::int64_t backendNodeID);

// The returned value of a "Runtime.callFunctionOn" answer, which must be an object; a thrown script fails
// with "<label> response invalid".
std::expected<foundation::JsonObject, BrowserProgramFailure> callFunctionResultObject(
    const BrowserProgramJSONValue& answer, std::string_view label);

// The element is connected and in the top-level document (with `childFrame`, in the document of the world
// the object belongs to); unless `skipStateChecks`, it is also visible and not disabled.
std::expected<void, BrowserProgramFailure> checkClickActionability(CorvaneZurireviDebuggerPageSession& session,
                                                                   const std::string& objectID, bool skipStateChecks,
                                                                   bool childFrame, const ClickFrameRoute& route);

// The centre of the element's box clipped to its frame's viewport, in that viewport's coordinates.
std::expected<BrowserPageClickPoint, BrowserProgramFailure> childFrameClickPoint(
    CorvaneZurireviDebuggerPageSession& session, const std::string& objectID, const ClickFrameRoute& route);

// The point, in the coordinates of the element's frame, lands on the element or a descendant of it.
std::expected<void, BrowserProgramFailure> verifyClickHitTarget(CorvaneZurireviDebuggerPageSession& session,
                                                                const std::string& objectID,
                                                                const ClickFrameRoute& route,
                                                                BrowserPageClickPoint point);

}  // namespace browser_provider
