#pragma once
// The point in the tab's top-level viewport where a click or scroll reaches an element of an earlier DOM
// capture: the frames on its path checked against the live tree, the element found again through the
// references the capture left in its frame's world, scrolled into view, the centre of its visible part
// taken and carried outward through every enclosing frame owner.
#include <expected>
#include <optional>
#include <string>

#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/page_state/dom_capture/browser_dom_cua_values.hpp"
#include "browser_provider/page_state/page_identity/browser_page_main_frame.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

struct BrowserDOMCUAResolvedPoint {
  BrowserPageMainFrame mainFrame;
  double x = 0;
  double y = 0;
};

// The main frame's document when every frame of the path still shows the captured document under the same
// parent; `documentChanged` otherwise.
std::expected<BrowserPageMainFrame, BrowserProgramFailure> verifyDOMCUAFramePath(
    CorvaneZurireviDebuggerPageSession& session, const BrowserDOMCUAReference& reference);
std::expected<void, BrowserProgramFailure> checkDOMCUAFramePath(CorvaneZurireviDebuggerPageSession& session,
                                                                const BrowserDOMCUAReference& reference);

// The point script for `reference`, an expression evaluated in the capture's world of the element's frame.
std::expected<std::string, BrowserProgramFailure> makeDOMCUAPointScript(const BrowserDOMCUAReference& reference);

// The frame owner `backendNodeID` still has the client size the capture saw; a size not given is not read.
std::expected<void, BrowserProgramFailure> verifyDOMCUAFrameOwnerClientSize(CorvaneZurireviDebuggerPageSession& session,
                                                                            std::int64_t backendNodeID,
                                                                            std::optional<double> expectedWidth,
                                                                            std::optional<double> expectedHeight);

// `pageMayHaveScrolled` turns true once the script that scrolls may have run, back to false when it found the
// element gone; `method` names the action in the failures of the world and the script.
std::expected<BrowserDOMCUAResolvedPoint, BrowserProgramFailure> resolveDOMCUAElementPoint(
    CorvaneZurireviDebuggerPageSession& session, const BrowserDOMCUAReference& reference, const std::string& method,
    bool& pageMayHaveScrolled, BrowserProgramInvocationContext& invocationContext);

}  // namespace browser_provider
