#include "browser_provider/page_actions/pointer_click/pointer_click_page_actions.hpp"

#include <chrono>
#include <string>

#include "browser_provider/approvals/bindings/browser_page_pointer_binding.hpp"
#include "browser_provider/page_actions/frame/page_action_frame.hpp"
#include "browser_provider/page_actions/frame/target_pages.hpp"
#include "browser_provider/page_actions/pointer_click/pointer_click_arguments.hpp"
#include "browser_provider/page_operations/pointer_click/page_pointer_clicker.hpp"
#include "browser_provider/prepared_sessions/broker_connection/broker_page_session_connection.hpp"
#include "browser_provider/prepared_sessions/frames/prepared_main_frame_read.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;

// The approval's look at the page: one main-frame read.
constexpr std::chrono::seconds kApprovalReadTime{10};

struct PointerClickMethod {
  std::string name;  // without "browser."
  std::int64_t clickCount;
};

bool describesRequest(const BrowserPagePointerClickBinding& binding, const BrowserPagePointerClickRequest& request) {
  return binding.target == request.target && binding.point.x == request.point.x &&
         binding.point.y == request.point.y && binding.button == request.button &&
         binding.modifiers == request.modifiers && (binding.clickCount == 1 || binding.clickCount == 2) &&
         binding.clickCount == request.clickCount;
}

std::expected<std::optional<BrowserProgramActionApprovalRequest>, Failure> clickPointApprovalRequest(
    const PointerClickMethod& method, const PageActionApprovalCall& call, const foundation::Clock& clock) {
  auto request = decodePointerClickArguments(call.arguments, method.clickCount, method.name);
  if (!request) return std::unexpected(std::move(request.error()));
  auto sourceDocument = withTargetPages(call.connections, request->target, [&](PageSessionConnection& pages) {
    CorvaneZurireviDebuggerPageSession session(pages, clock, request->target, CorvaneZurireviPageOperation::move,
                                               clock.now() + kApprovalReadTime);
    return runMainFrameRead(session);
  });
  if (!sourceDocument) return std::unexpected(std::move(sourceDocument.error()));
  const BrowserPagePointerClickBinding binding{request->target,    std::move(*sourceDocument), request->point,
                                               request->button,    request->modifiers,         request->clickCount};
  auto approval = BrowserProgramActionApprovalRequest::makePointerClick(binding, call.arguments, call.programSubcallID);
  if (!approval) return std::unexpected(std::move(approval.error()));
  return std::move(*approval);
}

std::expected<BrowserProgramJSONValue, Failure> executeApprovedPointerClick(const PointerClickMethod& method,
                                                                          const BrowserOwnedCall& call,
                                                                          const foundation::Clock& clock) {
  auto request = decodePointerClickArguments(call.arguments, method.clickCount, method.name);
  if (!request) return std::unexpected(std::move(request.error()));
  auto binding = requireApprovedBinding(call.approvedAction, &BrowserProgramActionApprovalRequest::pointerClickBinding,
                                        method.name);
  if (!binding) return std::unexpected(std::move(binding.error()));
  const auto& approved = *call.approvedAction;
  if (auto rebuilt = requireRebuiltApproval(
          BrowserProgramActionApprovalRequest::makePointerClick(**binding, call.arguments, approved.programSubcallID),
          approved, method.name);
      !rebuilt) {
    return std::unexpected(std::move(rebuilt.error()));
  }
  auto connection = acquireTargetConnection(call.connections, request->target);
  if (!connection) return std::unexpected(std::move(connection.error()));
  if (!describesRequest(**binding, *request)) {
    return std::unexpected(pageActionViolation("page pointer click approved target does not match request"));
  }
  if (call.invocation == nullptr) {
    return std::unexpected(pageActionViolation(method.name + " invocation context missing"));
  }
  BrokerPageSessionConnection pages(call.connections.brokerClient(), **connection);
  const ProducedPointerClick produced{*request, approved};
  return CorvaneZurireviPagePointerClicker::clickPoint(
      pages, clock, request->target, *call.invocation, {},
      [&](CorvaneZurireviDebuggerPageSession&) -> std::expected<ProducedPointerClick, Failure> { return produced; });
}

void addMethod(PageActionEntries& entries, const PageActionServices& services, std::string wireName,
               PointerClickMethod method) {
  entries.add(std::move(wireName),
              PageActionEntry{
                  [method, clock = services.clock](const BrowserOwnedCall& call) {
                    return executeApprovedPointerClick(method, call, *clock);
                  },
                  [method, clock = services.clock](const PageActionApprovalCall& call) {
                    return clickPointApprovalRequest(method, call, *clock);
                  },
                  {},
              });
}

}  // namespace

void addPointerClickPageActions(PageActionEntries& entries, const PageActionServices& services) {
  addMethod(entries, services, "browser.page.clickPoint", {"page.clickPoint", 1});
  addMethod(entries, services, "browser.page.doubleClickPoint", {"page.doubleClickPoint", 2});
}

}  // namespace browser_provider
