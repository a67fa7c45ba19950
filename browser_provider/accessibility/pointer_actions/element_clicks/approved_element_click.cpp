#include "browser_provider/accessibility/pointer_actions/element_clicks/approved_element_click.hpp"

#include <algorithm>

#include "browser_provider/locator/click_sequence/click_target_revalidation.hpp"
#include "browser_provider/locator/click_sequence/element_click_sequence.hpp"
#include "browser_provider/page_actions/frame/page_action_frame.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using Session = CorvaneZurireviDebuggerPageSession;

Session clickSession(PageSessionConnection& pages, const foundation::Clock& clock, const BrowserPageTarget& target) {
  return Session(pages, clock, target, CorvaneZurireviPageOperation::click, clock.now() + kAXPointerSessionTime);
}

}  // namespace

std::expected<BrowserPageActionElementBinding, Failure> revalidateElementForClick(
    PageSessionConnection& pages, const foundation::Clock& clock, const BrowserPageActionElementBinding& element) {
  auto session = clickSession(pages, clock, element.target);
  return runPrepared(session, [&](Session& prepared) { return revalidateElementBinding(prepared, element, false); });
}

std::expected<void, Failure> requireApprovedElement(const BrowserProgramActionApprovalRequest& request,
                                                    const ApprovedElementExpectation& expected) {
  const BrowserPageActionElementBinding* element = request.clickElementBinding();
  if (element == nullptr || element->target.browserInstanceID != expected.target.browserInstanceID ||
      element->target.connectionID != expected.target.connectionID || element->target.tabID != expected.target.tabID ||
      element->snapshotID != expected.snapshotID || element->elementReference != expected.elementReference) {
    return std::unexpected(pageActionViolation("page.click approved element does not match request"));
  }
  return {};
}

std::expected<ApprovedElementClick, Failure> clickApprovedElement(PageSessionConnection& pages,
                                                                  const foundation::Clock& clock,
                                                                  const BrowserProgramActionApprovalRequest& request,
                                                                  const ApprovedElementExpectation& expected,
                                                                  BrowserProgramInvocationContext& invocation) {
  if (auto same = requireApprovedElement(request, expected); !same) return std::unexpected(std::move(same.error()));
  const BrowserPageActionElementBinding& element = *request.clickElementBinding();
  const auto start = clock.now();
  auto session = clickSession(pages, clock, element.target);
  auto point = runPrepared(session, [&](Session& prepared) -> std::expected<BrowserPageClickPoint, Failure> {
    if (auto unchanged = revalidateClickTarget(prepared, element, request); !unchanged) {
      return std::unexpected(std::move(unchanged.error()));
    }
    // What the program read of the page before the click no longer names what it shows after it.
    invocation.invalidatePageState(element.target);
    return clickActionElement(prepared, ElementClickRequest{element, request, false, 1, {}});
  });
  if (!point) return std::unexpected(std::move(point.error()));
  return ApprovedElementClick{*point, axElapsedMilliseconds(clock, start)};
}

std::int64_t axElapsedMilliseconds(const foundation::Clock& clock, foundation::Clock::TimePoint start) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start).count();
  return std::max<std::int64_t>(0, elapsed);
}

}  // namespace browser_provider
