#include "browser_provider/element_actions/text_input/locator_text_input.hpp"

#include "browser_provider/element_actions/text_input/fill_result.hpp"
#include "browser_provider/element_actions/text_input/fill_session_runs.hpp"

namespace browser_provider {

namespace {

// The approval names this request's element and value, in the mode its method writes.
bool approvedFor(const BrowserPageFillBinding& fill, const BrowserPageFillRequest& request, std::string_view method) {
  const auto& element = fill.element;
  const bool sameRequest = element.target == request.target && element.snapshotID == request.snapshotID &&
                           element.elementReference == request.elementReference && fill.value == request.value;
  const bool methodFits = fill.mode == BrowserPageFillMode::append
                              ? method == "browser.locator.type"
                              : method == "browser.page.fill" || method == "browser.locator.fill";
  return sameRequest && methodFits;
}

}  // namespace

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> executeLocatorTextInput(
    PageSessionConnection& connection, const foundation::Clock& clock, const BrowserPageFillRequest& request,
    const BrowserProgramActionApprovalRequest& approval, BrowserProgramInvocationContext& invocation) {
  const auto* fill = approval.fillBinding();
  if (fill == nullptr || !approvedFor(*fill, request, approval.method)) {
    return std::unexpected(
        BrowserProgramFailure::workerProtocolViolation("page.fill approved binding does not match request"));
  }
  const auto start = clock.now();
  CorvaneZurireviDebuggerPageSession session(connection, clock, request.target, CorvaneZurireviPageOperation::fill,
                                             start + kTextInputOperationTime);
  if (auto done = runFillDispatch(session, *fill, approval, invocation); !done) {
    return std::unexpected(std::move(done.error()));
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start).count();
  return fillResultJSON(*fill, static_cast<std::int64_t>(elapsed));
}

}  // namespace browser_provider
