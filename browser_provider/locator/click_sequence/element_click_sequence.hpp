#pragma once
// One background click on an approved element: checked, scrolled into view, watched for 50 ms until its
// geometry holds still, aimed at a point inside the viewport that nothing covers, the top document checked
// once more, its page object released, and only then the mouse events sent to the tab without activating
// it. An element inside a child frame takes the frame-scoped variant, which checks its frames again before
// each press.
#include <expected>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/locator/click/click_geometry.hpp"
#include "browser_provider/locator/click/mouse_click_dispatch.hpp"
#include "browser_provider/locator/click_sequence/click_pause.hpp"
#include "browser_provider/page_state/element_binding/browser_page_action_element_binding.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

// The time two geometry readings are apart.
inline constexpr auto kClickStabilityPause = std::chrono::milliseconds(50);

struct ElementClickRequest {
  const BrowserPageActionElementBinding& binding;
  const BrowserProgramActionApprovalRequest& approval;
  // Skips the visibility, disabled and hit-target checks (a forced setChecked).
  bool force = false;
  // 1 clicks, any other count double-clicks.
  int clickCount = 1;
  // Empty: a blocking pause on the session's clock.
  ClickPause pause;
};

// The point clicked, in CSS pixels of the top-level viewport.
std::expected<BrowserPageClickPoint, BrowserProgramFailure> clickActionElement(
    CorvaneZurireviDebuggerPageSession& session, const ElementClickRequest& request);

// How the click's failures name the approved call once input may have landed.
ApprovedClickCall approvedClickCall(const ElementClickRequest& request);

// The request's pause, or the session clock's.
void pauseBetweenReadings(CorvaneZurireviDebuggerPageSession& session, const ElementClickRequest& request);

}  // namespace browser_provider
