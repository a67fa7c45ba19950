#pragma once
// A tab's frame tree with each frame's parent, as DOM captures and the actions on their elements compare it.
// Failures are `pageSnapshotInvalid` of the component "browser.page.domCUA".
#include <expected>
#include <string>
#include <utility>

#include "browser_provider/page_state/dom_capture/browser_dom_cua_values.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

// Page.getFrameTree on the tab's own session, under the session's deadline.
std::expected<BrowserDOMCUAFrameTree, BrowserProgramFailure> fetchDOMCUAFrameTree(
    CorvaneZurireviDebuggerPageSession& session);

// The "frameTree" of a Page.getFrameTree answer: depth at most 256, at most 100,000 frames of distinct ids,
// at most 4,096 children to a frame, and every stated parent the frame's position in the tree.
std::expected<BrowserDOMCUAFrameTree, BrowserProgramFailure> parseDOMCUAFrameTree(const foundation::Json& answer);

// The failure every check of a DOM capture reports, with its evidence.
BrowserProgramFailure domCaptureFailure(std::string evidence);
inline std::unexpected<BrowserProgramFailure> domCaptureFailed(std::string evidence) {
  return std::unexpected(domCaptureFailure(std::move(evidence)));
}

// A failure's code with its reason, for the text of a combined failure.
std::string describedDOMCaptureFailure(const BrowserProgramFailure& failure);

}  // namespace browser_provider
