#pragma once
// The elements of one document of a DOM snapshot that own frames (iframe, frame, object, embed), each
// proven both ways: DOM.describeNode names the frame the element holds and DOM.getFrameOwner names the
// element back. Object and embed elements that show no frame are skipped; any other owner without a frame
// fails. Failures are pageSnapshotInvalid ("browser.ax.frameOwners", ...); nothing is retried.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "browser_provider/locator/frame_scope/routing/browser_locator_frame_routing.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider::BrowserAXFrameOwnerDiscovery {

struct Owner {
  std::int64_t backendNodeID = 0;
  std::string frameID;
  // The frame's document is in the same DevTools session as its owner (the same process).
  bool hasContentDocument = false;
  friend bool operator==(const Owner&, const Owner&) = default;
};

// The owners in the document of `frameID` in `snapshot` (DOMSnapshot.captureSnapshot's result, taken
// through `route`), in document order; the two commands per owner go through `route` too.
std::expected<std::vector<Owner>, BrowserProgramFailure> discover(const foundation::Json& snapshot,
                                                                  std::string_view frameID,
                                                                  CorvaneZurireviDebuggerPageSession& session,
                                                                  const BrowserLocatorFrameRoute& route);

}  // namespace browser_provider::BrowserAXFrameOwnerDiscovery
