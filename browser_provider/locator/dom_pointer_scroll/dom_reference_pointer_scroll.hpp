#pragma once
// The wheel at the on-screen point of an element a program named by its DOM reference. The step derives
// the scroll-point approval a wheel at that point would carry and runs the checks of an approved point
// scroll against it, so the wheel never lands in another document or at another point than the one it
// was derived for.
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "browser_provider/approvals/bindings/browser_page_pointer_binding.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/prepared_sessions/pointer_scroll/pointer_scroll_core.hpp"
#include "browser_provider/prepared_sessions/runner/page_session_connection.hpp"
#include "foundation/concurrency/clock.hpp"

namespace browser_provider {

// Where the caller found the element, in the session: its viewport point and the main frame's document.
struct DOMReferenceScrollPoint {
  BrowserPageScrollPoint point;
  BrowserPageMainFrame mainFrame;
};
using DOMReferenceScrollPointResolution =
    std::function<std::expected<DOMReferenceScrollPoint, BrowserProgramFailure>(CorvaneZurireviDebuggerPageSession&)>;

struct DOMReferencePointerScroll {
  BrowserPageTarget target;
  DOMReferenceScrollPointResolution resolvePoint;
  BrowserPageScrollDelta delta;
  // What the derived approval carries as its arguments (the DOM action's description of the call), and the
  // digest of it the caller made: the derived approval's subcall is "dom-" and that suffix.
  foundation::Json arguments;
  std::string subcallSuffix;
  // Run right before each input dispatch; may be empty.
  PointerScrollHook beforeInput;
};

// The derived scroll-point request: the resolved point and document, the delta, no modifiers.
BrowserProgramActionApprovalBuild derivedPointerScrollApproval(const DOMReferencePointerScroll& scroll,
                                                               const DOMReferenceScrollPoint& resolved);

// The binding dispatched, and the session's milliseconds from before its creation to after its cleanup.
struct DOMReferencePointerScrollOutcome {
  BrowserPagePointerMoveBinding binding;
  std::int64_t elapsedMilliseconds = 0;
};

// The whole step in a scroll page session of its own (10 seconds).
std::expected<DOMReferencePointerScrollOutcome, BrowserProgramFailure> runDOMReferencePointerScroll(
    PageSessionConnection& connection, const foundation::Clock& clock, const DOMReferencePointerScroll& scroll,
    BrowserProgramInvocationContext& invocation);

}  // namespace browser_provider
