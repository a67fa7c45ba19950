#include "browser_provider/page_actions/pointer_move/approved_pointer_call.hpp"

#include <chrono>
#include <string>

#include "browser_provider/approvals/bindings/browser_page_pointer_binding.hpp"
#include "browser_provider/prepared_sessions/frames/prepared_main_frame_read.hpp"

namespace browser_provider {

std::expected<BrowserPageMainFrame, BrowserProgramFailure> readPointerSourceDocument(
    BrowserConnectionAcquiring& connections, const foundation::Clock& clock, const BrowserPageTarget& target) {
  return withTargetPages(connections, target, [&](PageSessionConnection& pages) {
    CorvaneZurireviDebuggerPageSession session(pages, clock, target, CorvaneZurireviPageOperation::move,
                                               clock.now() + std::chrono::seconds(10));
    return runMainFrameRead(session);
  });
}

std::expected<ApprovedPointerMoveCall, BrowserProgramFailure> approvePointerMoveCall(const BrowserOwnedCall& call,
                                                                                     const PointerApprovalRule& rule,
                                                                                     const BrowserPageTarget& target) {
  const std::string method(rule.method);
  auto binding =
      requireApprovedBinding(call.approvedAction, &BrowserProgramActionApprovalRequest::pointerMoveBinding, method);
  if (binding && rule.requiresDelta && !(*binding)->scrollDelta) {
    binding = std::unexpected(pageActionViolation(method + " approval binding missing"));
  }
  if (!binding) return std::unexpected(std::move(binding.error()));
  const auto& approved = *call.approvedAction;
  auto rebuild = rule.rebuild(**binding, call.arguments, approved.programSubcallID);
  if (!rebuild && rule.unbuiltIsInvalid) {
    rebuild = std::unexpected(pageActionViolation(method + " approval binding invalid"));
  }
  if (auto rebuilt = requireRebuiltApproval(rebuild, approved, method); !rebuilt) {
    return std::unexpected(std::move(rebuilt.error()));
  }
  // The call routing passes the invocation with every pointer call; without one nothing can run.
  if (call.invocation == nullptr) return std::unexpected(pageActionViolation(method + " invocation context missing"));
  auto connection = acquireTargetConnection(call.connections, target);
  if (!connection) return std::unexpected(std::move(connection.error()));
  return ApprovedPointerMoveCall{std::move(*connection), &approved, call.invocation};
}

}  // namespace browser_provider
