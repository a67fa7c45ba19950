#pragma once
// One text action (a selection, a value) on one accessibility-addressed element: in a select page session
// of its own the node is found again by its accessibility identity, resolved to an object (in the locator
// world of its frame, for a child frame), handed to the member's page function once and released once.
// Until the function is called every failure is reported as it is; from then on the page may have
// changed, so any failure is outcomeUnknownAfterDispatch with the action's digest.
#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "browser_provider/accessibility/text_actions/procedure/ax_frame_text_action.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

inline constexpr std::chrono::seconds kAXTextActionDeadline{25};
// Of a page exception's text, what a failure carries.
inline constexpr std::size_t kAXTextActionExceptionCharacters = 4'096;

// What tells the two members apart.
struct AXTextActionMember {
  std::string_view method;
  std::string_view descriptorKey;
  std::string_view identityChangedReason;
  std::string_view nodeUnresolvedReason;
  std::string_view exceptionDefault;
  std::string_view invalidResultEvidence;
  // The plain function, called with the node as `this`.
  std::string_view (*pageFunction)();
  // The function's one argument, made from the member's payload.
  foundation::Json (*scriptArgument)(const foundation::Json& payload);
  // Whether the call's "result" object is what the function returns on success.
  bool (*acceptsResult)(const foundation::Json& result);
};

// The main frame still shows the bound document, or, for a child-frame node, its frame path still holds.
std::expected<void, BrowserProgramFailure> verifyAXActionFrameCurrent(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageActionElementBinding& binding,
    const std::optional<CorvaneZurireviAXFrameTextAction>& frameAction);

// SHA-256 in lowercase hex of {"method", "target", "frameId", "loaderId", "backendNodeId", member key}.
std::expected<std::string, BrowserProgramFailure> axTextActionDigest(
    const BrowserPageActionElementBinding& binding, const std::optional<CorvaneZurireviAXFrameTextAction>& frameAction,
    const foundation::Json& payload, const AXTextActionMember& member);

// The action in its own page session; the function call's accepted "result" object.
std::expected<foundation::Json, BrowserProgramFailure> performAXTextAction(
    PageSessionConnection& connection, const foundation::Clock& clock, const BrowserPageActionElementBinding& binding,
    const foundation::Json& payload, BrowserProgramInvocationContext& invocation,
    const std::optional<CorvaneZurireviAXFrameTextAction>& frameAction, const AXTextActionMember& member);

// The action's steps inside a prepared session; `dispatched` turns true just before the function is called.
std::expected<foundation::Json, BrowserProgramFailure> runAXTextActionBody(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageActionElementBinding& binding,
    const std::optional<CorvaneZurireviAXFrameTextAction>& frameAction, bool& dispatched,
    BrowserProgramInvocationContext& invocation, const foundation::Json& payload, const AXTextActionMember& member);

}  // namespace browser_provider
