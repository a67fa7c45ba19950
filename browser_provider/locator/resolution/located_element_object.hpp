#pragma once
// The element a "resolve" evaluation answered by reference: the answer's role and name, and the element's
// backend node id read from its own remote object, so the node is exactly the element the page script
// chose (inside a shadow tree too) whatever the DOM did since. Both remote objects are released on the
// route they came from before the answer is used.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "browser_provider/locator/frame_scope/routing/browser_locator_frame_routing.hpp"
#include "browser_provider/page_state/page_identity/browser_page_target.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

struct LocatedElementObject {
  std::string role;
  std::string name;
  std::int64_t backendNodeID = 0;
};

// `result` is the "result" remote object of the evaluation; none when the script found no element. An
// answer without {selector, role, name} strings and the element is "locator resolution metadata invalid",
// a node without a positive backend id "locator backend node invalid" (observationInvalid for `method`).
std::expected<std::optional<LocatedElementObject>, BrowserProgramFailure> readLocatedElementObject(
    CorvaneZurireviDebuggerPageSession& session, const foundation::JsonObject& result,
    const BrowserLocatorFrameRoute& route, std::string_view method, const BrowserPageTarget& target);

}  // namespace browser_provider
