#include "browser_provider/page_actions/native_select/native_select_page_actions.hpp"

#include <chrono>

#include "browser_provider/approvals/bindings/browser_page_select_binding.hpp"
#include "browser_provider/page_actions/frame/page_action_frame.hpp"
#include "browser_provider/page_actions/frame/snapshot_page_action.hpp"
#include "browser_provider/page_actions/native_select/select_arguments.hpp"
#include "browser_provider/page_operations/native_select/select_option_resolution.hpp"
#include "browser_provider/page_operations/native_select/select_result.hpp"
#include "browser_provider/page_operations/native_select/select_session_runs.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/prepared_sessions/broker_connection/broker_page_session_connection.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Session = CorvaneZurireviDebuggerPageSession;
constexpr std::string_view kMethod = "browser.page.select";
constexpr std::string_view kCall = "page.select";

// The approved binding names this request's element and options.
bool describes(const BrowserPageSelectBinding& select, const BrowserPageSelectRequest& request) {
  return select.element.target == request.target && select.element.snapshotID == request.snapshotID &&
         select.element.elementReference == request.elementReference && select.requestedOptions == request.options;
}

std::expected<std::optional<BrowserProgramActionApprovalRequest>, Failure> prepareSelectApproval(
    const foundation::Clock& clock, const PageActionApprovalCall& call) {
  auto request = decodeSelectArguments(call.arguments);
  if (!request) return std::unexpected(std::move(request.error()));
  auto look = lookUpSnapshotElement(call, request->target, request->snapshotID, request->elementReference);
  if (!look) return std::unexpected(std::move(look.error()));
  const auto& element = look->element;
  BrokerPageSessionConnection pages(call.connections.brokerClient(), *look->connection);
  Session session(pages, clock, element.target, CorvaneZurireviPageOperation::select,
                  clock.now() + kSelectOperationTime);
  auto control = runSelectControlRevalidation(session, element);
  if (!control) return std::unexpected(std::move(control.error()));
  auto resolved = resolveRequestedSelectOptions(request->options, control->multiple, control->options);
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  const BrowserPageSelectBinding select{element, std::move(*control), request->options, std::move(*resolved)};
  return makeSelectApprovalRequest(select, call.arguments, call.programSubcallID);
}

std::expected<BrowserProgramJSONValue, Failure> executeApprovedSelect(const foundation::Clock& clock,
                                                                      const BrowserOwnedCall& call) {
  auto request = decodeSelectArguments(call.arguments);
  if (!request) return std::unexpected(std::move(request.error()));
  auto select = requireApprovedBinding(call.approvedAction, &BrowserProgramActionApprovalRequest::selectBinding, kCall);
  if (!select) return std::unexpected(std::move(select.error()));
  const auto& approval = *call.approvedAction;
  if (auto rebuilt = requireRebuiltApproval(
          makeSelectApprovalRequest(**select, call.arguments, approval.programSubcallID), approval, kCall);
      !rebuilt) {
    return std::unexpected(std::move(rebuilt.error()));
  }
  auto connection = acquireTargetConnection(call.connections, request->target);
  if (!connection) return std::unexpected(std::move(connection.error()));
  if (!describes(**select, *request)) {
    return std::unexpected(pageActionViolation("page.select approved binding does not match request"));
  }
  if (call.invocation == nullptr) return std::unexpected(pageActionViolation("page.select invocation context missing"));
  const auto start = clock.now();
  BrokerPageSessionConnection pages(call.connections.brokerClient(), **connection);
  Session session(pages, clock, request->target, CorvaneZurireviPageOperation::select, start + kSelectOperationTime);
  if (auto done = runSelectDispatch(session, **select, approval, *call.invocation); !done) {
    return std::unexpected(std::move(done.error()));
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start).count();
  return selectResultJSON(**select, static_cast<std::int64_t>(elapsed));
}

}  // namespace

BrowserProgramActionApprovalBuild makeSelectApprovalRequest(const BrowserPageSelectBinding& select,
                                                            const foundation::Json& arguments,
                                                            std::string_view programSubcallID) {
  return BrowserProgramActionApprovalRequest::makeSelect(select, kMethod, arguments, programSubcallID, false);
}

void addNativeSelectPageActions(PageActionEntries& entries, const PageActionServices& services) {
  addClockedPageAction(entries, std::string(kMethod), services, executeApprovedSelect, prepareSelectApproval);
}

}  // namespace browser_provider
