#pragma once
// The steps a navigation and a history move share once the document they leave is read: subscribe to the
// tab's events, turn on page events, forget the tab's page state, send the command that replaces the
// document, observe the replacement and read the new document; the subscription is ended and settled
// whatever happened after it was opened.
#include <chrono>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/page_state/page_identity/browser_page_main_frame.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"

namespace browser_provider {

struct BrowserPageNavigationCompletion {
  // "sameDocument" when "Page.navigatedWithinDocument" ended the wait, else "newDocument".
  std::string kind;
  std::string triggeringEvent;
  BrowserPageMainFrame previousFrame;
  BrowserPageMainFrame currentFrame;

  // {"kind", "triggeringEvent", "previousDocument", "currentDocument"}.
  foundation::Json jsonValue() const;
};

// The page session's deadline, counted from the operation's start, for every navigation, history move
// and reload.
inline constexpr std::chrono::seconds kDocumentReplacementDeadline{10};

// `body` run in a prepared page session (operation `navigate`, deadline ten seconds after `start`) on
// `target`, given the session and the main-frame document the tab shows when the body begins.
template <class Body>
auto runDocumentReplacementSession(PageSessionConnection& connection, const foundation::Clock& clock,
                                   const BrowserPageTarget& target, foundation::Clock::TimePoint start, Body&& body)
    -> std::invoke_result_t<Body&, CorvaneZurireviDebuggerPageSession&, const BrowserPageMainFrame&> {
  CorvaneZurireviDebuggerPageSession session(connection, clock, target, CorvaneZurireviPageOperation::navigate,
                                             start + kDocumentReplacementDeadline);
  return runPrepared(session, [&](CorvaneZurireviDebuggerPageSession& prepared) {
    using Outcome = std::invoke_result_t<Body&, CorvaneZurireviDebuggerPageSession&, const BrowserPageMainFrame&>;
    auto shown = fetchFrameTree(prepared);
    if (!shown) return Outcome(std::unexpected(std::move(shown.error())));
    return body(prepared, *shown);
  });
}

// Sends the command that replaces the document; its failures as the caller maps them. True when the
// browser's answer announced a new document.
using DocumentReplacementCommand = std::function<std::expected<bool, BrowserProgramFailure>()>;

// From `previous`, the document read before anything was sent, towards `requestedURL`. A foreign error
// after the subscription becomes pageNavigationObservationInvalid `unexpectedEvidence`.
std::expected<BrowserPageNavigationCompletion, BrowserProgramFailure> replaceDocument(
    CorvaneZurireviDebuggerPageSession& session, BrowserProgramInvocationContext& invocation,
    const BrowserPageMainFrame& previous, std::string_view requestedURL, std::string_view unexpectedEvidence,
    const DocumentReplacementCommand& command);

// A command's failure once its broker request may have reached the browser: outcomeUnknownAfterDispatch
// of the approved request (a cancellation or an outcome already unknown passes unchanged); otherwise the
// failure as it came.
BrowserProgramFailure markingOutcomeUnknown(const BrowserProgramFailure& failure,
                                            const BrowserProgramActionApprovalRequest& approved);

// The members every successful document-replacing result ends with.
void addDocumentReplacementClosing(foundation::JsonObject& result, std::int64_t elapsedMilliseconds);

}  // namespace browser_provider
