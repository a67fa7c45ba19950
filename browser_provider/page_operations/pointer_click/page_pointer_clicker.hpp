#pragma once
// A click or double click at a point of a tab's viewport, after the user approved exactly that click. The
// clicker runs in a page session of its own: it takes the request and the approval from its producer
// inside the session, re-derives the approved binding, refuses when the tab no longer shows the approved
// document, then sends the mouse events and watches briefly for the navigation the click may start.
// Nothing reaches the page before both document checks passed; from the first mouse event on, a failure
// is an outcome the program cannot know.
#include <chrono>
#include <expected>
#include <functional>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/bindings/browser_page_pointer_binding.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/prepared_sessions/pointer_scroll/pointer_click_producer.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

struct CorvaneZurireviPagePointerClicker {
  // The whole click (session, commands, subscription) ends by then, counted from its start.
  static constexpr std::chrono::seconds kOperationTime{10};

  // The click result object: "status", "target", "operation", "sourceDocument", "currentDocument",
  // "point", "input", "navigation", "elapsedMilliseconds" and the closing members. `eventCheck` may be
  // empty.
  static std::expected<BrowserProgramJSONValue, BrowserProgramFailure> clickPoint(
      PageSessionConnection& connection, const foundation::Clock& clock, const BrowserPageTarget& target,
      BrowserProgramInvocationContext& invocation, const PointerClickEventCheck& eventCheck,
      const PointerClickProducer& producer);
};

}  // namespace browser_provider
