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
                                                                                     std::string_view method,
                                                                                     PointerMoveApprovalBuilder rebuild,
                                                                                     const BrowserPageTarget& target,
                                                                                     bool requiresDelta) {
  auto binding =
      requireApprovedBinding(call.approvedAction, &BrowserProgramActionApprovalRequest::pointerMoveBinding, method);
  if (binding && requiresDelta && !(*binding)->scrollDelta) {
    binding = std::unexpected(pageActionViolation(std::string(method) + " approval binding missing"));
  }
  if (!binding) return std::unexpected(std::move(binding.error()));
  const auto& approved = *call.approvedAction;
  auto rebuilt =
      requireRebuiltApproval(rebuild(**binding, call.arguments, approved.programSubcallID), approved, method);
  if (!rebuilt) return std::unexpected(std::move(rebuilt.error()));
  // The call routing passes the invocation with every pointer call; without one nothing can run.
  if (call.invocation == nullptr) {
    return std::unexpected(pageActionViolation(std::string(method) + " invocation context missing"));
  }
  auto connection = acquireTargetConnection(call.connections, target);
  if (!connection) return std::unexpected(std::move(connection.error()));
  return ApprovedPointerMoveCall{std::move(*connection), &approved, call.invocation};
}

}  // namespace browser_provider
