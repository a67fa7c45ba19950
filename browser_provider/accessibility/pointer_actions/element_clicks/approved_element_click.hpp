#pragma once
// The element click every accessibility-addressed click ends in: the element re-read before its approval
// is built, then, once the approval holds, the approved element checked against what the call names,
// revalidated in the live page and clicked in a click session of its own. Nothing reaches the page
// before every check passed.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <string_view>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/locator/click/click_geometry.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/page_state/element_binding/browser_page_action_element_binding.hpp"
#include "browser_provider/prepared_sessions/runner/page_session_connection.hpp"
#include "foundation/concurrency/clock.hpp"

namespace browser_provider {

inline constexpr std::string_view kPageClickMethod = "browser.page.click";
// Every click and scroll session of these calls ends by then.
inline constexpr std::chrono::seconds kAXPointerSessionTime{10};

// The page sessions of the call's target, opened once its arguments and approval were checked: the broker's
// for a service call, a browser of their own in tests. The connection lives as long as the opener.
using AXActionPages =
    std::function<std::expected<PageSessionConnection*, BrowserProgramFailure>(const BrowserPageTarget&)>;

// The element as the live page shows it now, for the approval.
std::expected<BrowserPageActionElementBinding, BrowserProgramFailure> revalidateElementForClick(
    PageSessionConnection& pages, const foundation::Clock& clock, const BrowserPageActionElementBinding& element);

// What the approved element must be: the call's tab and the snapshot id and reference it names.
struct ApprovedElementExpectation {
  const BrowserPageTarget& target;
  std::string_view snapshotID;
  std::string_view elementReference;
};

struct ApprovedElementClick {
  BrowserPageClickPoint point;
  std::int64_t elapsedMilliseconds = 0;
};

// "page.click approved element does not match request" unless the request's element is the expected one.
std::expected<void, BrowserProgramFailure> requireApprovedElement(const BrowserProgramActionApprovalRequest& request,
                                                                  const ApprovedElementExpectation& expected);

// The request's element, checked as above, clicked once.
std::expected<ApprovedElementClick, BrowserProgramFailure> clickApprovedElement(
    PageSessionConnection& pages, const foundation::Clock& clock, const BrowserProgramActionApprovalRequest& request,
    const ApprovedElementExpectation& expected, BrowserProgramInvocationContext& invocation);

// Whole milliseconds since `start`, never negative.
std::int64_t axElapsedMilliseconds(const foundation::Clock& clock, foundation::Clock::TimePoint start);

}  // namespace browser_provider
