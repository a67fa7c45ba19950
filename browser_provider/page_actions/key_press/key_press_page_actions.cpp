#include "browser_provider/page_actions/key_press/key_press_page_actions.hpp"

#include "browser_provider/page_actions/frame/page_action_frame.hpp"
#include "browser_provider/page_actions/frame/snapshot_page_action.hpp"
#include "browser_provider/page_actions/frame/target_pages.hpp"
#include "browser_provider/page_actions/key_press/press_arguments.hpp"
#include "browser_provider/page_operations/key_press/key_press_operation.hpp"
#include "browser_provider/prepared_sessions/broker_connection/broker_page_session_connection.hpp"
#include "browser_provider/prepared_sessions/frames/prepared_main_frame_read.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Approval = BrowserProgramActionApprovalRequest;

constexpr std::string_view kPressMethod = "browser.page.press";
constexpr std::string_view kPressFamily = "page.press";

// The press target as the page shows it now: the element re-read, or the document holding the focus.
std::expected<BrowserPagePressTargetBinding, Failure> livePressTarget(const PageActionApprovalCall& call,
                                                                      const BrowserPagePressRequest& request,
                                                                      const foundation::Clock& clock) {
  return withTargetPages(
      call.connections, request.target,
      [&](PageSessionConnection& pages) -> std::expected<BrowserPagePressTargetBinding, Failure> {
        if (const auto* element = std::get_if<BrowserPagePressElementRequest>(&request.pressTarget)) {
          auto bound = call.invocation.resolveElementReference(element->snapshotID, element->elementReference,
                                                               request.target);
          if (!bound) return std::unexpected(std::move(bound.error()));
          auto live = revalidatePressTargetOnPage(pages, clock, *bound);
          if (!live) return std::unexpected(std::move(live.error()));
          return std::move(*live);
        }
        CorvaneZurireviDebuggerPageSession session(pages, clock, request.target,
                                                   CorvaneZurireviPageOperation::press,
                                                   clock.now() + kKeyPressOperationTime);
        auto mainFrame = runMainFrameRead(session);
        if (!mainFrame) return std::unexpected(std::move(mainFrame.error()));
        return BrowserPagePressCurrentFocusBinding{std::move(*mainFrame)};
      });
}

std::expected<std::optional<Approval>, Failure> preparePressApproval(const foundation::Clock& clock,
                                                                     const PageActionApprovalCall& call) {
  auto request = decodePressArguments(call.arguments);
  if (!request) return std::unexpected(std::move(request.error()));
  auto pressTarget = livePressTarget(call, *request, clock);
  if (!pressTarget) return std::unexpected(std::move(pressTarget.error()));
  const BrowserPagePressBinding press{request->target, std::move(*pressTarget), request->key, request->modifiers};
  auto approval = pagePressApprovalRequest(press, call.arguments, call.programSubcallID);
  if (!approval) return std::unexpected(std::move(approval.error()));
  return std::move(*approval);
}

// The approved binding describes this very request: tab, key, modifiers and press target.
bool describes(const BrowserPagePressBinding& press, const BrowserPagePressRequest& request) {
  if (!(press.target == request.target) || press.key != request.key || press.modifiers != request.modifiers) {
    return false;
  }
  const auto* element = std::get_if<BrowserPageActionElementBinding>(&press.pressTarget);
  if (const auto* asked = std::get_if<BrowserPagePressElementRequest>(&request.pressTarget)) {
    return element != nullptr && element->snapshotID == asked->snapshotID &&
           element->elementReference == asked->elementReference;
  }
  return element == nullptr;
}

std::expected<BrowserProgramJSONValue, Failure> executeApprovedPress(const foundation::Clock& clock,
                                                                     const BrowserOwnedCall& call) {
  auto request = decodePressArguments(call.arguments);
  if (!request) return std::unexpected(std::move(request.error()));
  auto press = requireApprovedBinding(call.invocation != nullptr ? call.approvedAction : nullptr,
                                      &Approval::pressBinding, kPressFamily);
  if (!press) return std::unexpected(std::move(press.error()));
  const auto& approved = *call.approvedAction;
  if (auto rebuilt = requireRebuiltApproval(
          pagePressApprovalRequest(**press, call.arguments, approved.programSubcallID), approved, kPressFamily);
      !rebuilt) {
    return std::unexpected(std::move(rebuilt.error()));
  }
  auto connection = acquireTargetConnection(call.connections, request->target);
  if (!connection) return std::unexpected(std::move(connection.error()));
  if (!describes(**press, *request)) {
    return std::unexpected(pageActionViolation("page.press approved binding does not match request"));
  }
  BrokerPageSessionConnection pages(call.connections.brokerClient(), **connection);
  return performKeyPress(pages, clock, **press, approved, *call.invocation);
}

}  // namespace

BrowserProgramActionApprovalBuild pagePressApprovalRequest(const BrowserPagePressBinding& press,
                                                           const foundation::Json& arguments,
                                                           std::string_view programSubcallID) {
  return Approval::makePress(press, kPressMethod, arguments, programSubcallID, false);
}

void addKeyPressPageActions(PageActionEntries& entries, const PageActionServices& services) {
  addClockedPageAction(entries, std::string(kPressMethod), services, executeApprovedPress, preparePressApproval);
}

}  // namespace browser_provider
