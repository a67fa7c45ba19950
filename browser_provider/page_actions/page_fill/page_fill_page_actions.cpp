#include "browser_provider/page_actions/page_fill/page_fill_page_actions.hpp"

#include "browser_provider/approvals/bindings/browser_page_fill_binding.hpp"
#include "browser_provider/element_actions/fill_control/fill_value_validation.hpp"
#include "browser_provider/element_actions/text_input/fill_session_runs.hpp"
#include "browser_provider/element_actions/text_input/locator_text_input.hpp"
#include "browser_provider/page_actions/frame/page_action_frame.hpp"
#include "browser_provider/page_actions/frame/snapshot_page_action.hpp"
#include "browser_provider/page_actions/page_fill/page_fill_arguments.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/prepared_sessions/broker_connection/broker_page_session_connection.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
constexpr std::string_view kMethod = "browser.page.fill";
constexpr std::string_view kCall = "page.fill";

std::expected<std::optional<BrowserProgramActionApprovalRequest>, Failure> prepareFillApproval(
    const foundation::Clock& clock, const PageActionApprovalCall& call) {
  auto request = decodeFillArguments(call.arguments);
  if (!request) return std::unexpected(std::move(request.error()));
  auto look = lookUpSnapshotElement(call, request->target, request->snapshotID, request->elementReference);
  if (!look) return std::unexpected(std::move(look.error()));
  const auto& element = look->element;
  BrokerPageSessionConnection pages(call.connections.brokerClient(), *look->connection);
  CorvaneZurireviDebuggerPageSession session(pages, clock, element.target, CorvaneZurireviPageOperation::fill,
                                             clock.now() + kTextInputOperationTime);
  auto control = runFillControlRevalidation(session, element);
  if (!control) return std::unexpected(std::move(control.error()));
  if (auto fits = validateFillValue(request->value, *control); !fits) return std::unexpected(std::move(fits.error()));
  const BrowserPageFillBinding fill{element, std::move(*control), request->value, BrowserPageFillMode::replace};
  return makeFillApprovalRequest(fill, call.arguments, call.programSubcallID);
}

std::expected<BrowserProgramJSONValue, Failure> executeApprovedFill(const foundation::Clock& clock,
                                                                    const BrowserOwnedCall& call) {
  auto request = decodeFillArguments(call.arguments);
  if (!request) return std::unexpected(std::move(request.error()));
  auto fill = requireApprovedBinding(call.approvedAction, &BrowserProgramActionApprovalRequest::fillBinding, kCall);
  if (!fill) return std::unexpected(std::move(fill.error()));
  auto rebuilt = makeFillApprovalRequest(**fill, call.arguments, call.approvedAction->programSubcallID);
  if (auto same = requireRebuiltApproval(rebuilt, *call.approvedAction, kCall); !same) {
    return std::unexpected(std::move(same.error()));
  }
  auto connection = acquireTargetConnection(call.connections, request->target);
  if (!connection) return std::unexpected(std::move(connection.error()));
  if (call.invocation == nullptr) return std::unexpected(pageActionViolation("page.fill invocation context missing"));
  // The executor matches the approved binding against the request itself.
  BrokerPageSessionConnection pages(call.connections.brokerClient(), **connection);
  return executeLocatorTextInput(pages, clock, *request, *rebuilt, *call.invocation);
}

}  // namespace

BrowserProgramActionApprovalBuild makeFillApprovalRequest(const BrowserPageFillBinding& fill,
                                                          const foundation::Json& arguments,
                                                          std::string_view programSubcallID) {
  return BrowserProgramActionApprovalRequest::makeFill(fill, kMethod, arguments, programSubcallID, false);
}

void addPageFillPageActions(PageActionEntries& entries, const PageActionServices& services) {
  addClockedPageAction(entries, std::string(kMethod), services, executeApprovedFill, prepareFillApproval);
}

}  // namespace browser_provider
