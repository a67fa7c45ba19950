#pragma once
// How a pointer operation reports a failure once its input may have reached the page: the outcome is
// unknown to the program, named by the approved call. A cancellation or an outcome already unknown passes as it is.
#include <exception>
#include <expected>
#include <string>
#include <string_view>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/page_state/page_identity/browser_page_target.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

// The approved call as its stale-approval and outcome-unknown failures name it.
struct ApprovedPointerCall {
  std::string method;
  std::string operationDigest;
  BrowserPageTarget target;

  static ApprovedPointerCall of(const BrowserProgramActionApprovalRequest& approval, const BrowserPageTarget& target) {
    return {approval.method, approval.operationDigest, target};
  }
  BrowserProgramFailure outcomeUnknown(std::string reason) const;
  // Before any input: the approval no longer holds, with `reason`.
  BrowserProgramFailure stale(std::string reason) const;
};

// `failure` with its innermost failure replaced by outcomeUnknownAfterDispatch with `reason`, every
// context kept; a cancellation or an outcome already unknown is returned unchanged.
BrowserProgramFailure markingOutcomeUnknown(const BrowserProgramFailure& failure, const ApprovedPointerCall& call,
                                            std::string reason);

// A mouse event `eventType` that failed: reason "<eventType>: <the failure's code>".
BrowserProgramFailure mouseEventOutcomeUnknown(const BrowserProgramFailure& failure, std::string_view eventType,
                                               const ApprovedPointerCall& call);

// Runs `send` (a mouse event step); a failure or a thrown exception becomes the event's outcome-unknown
// failure ("<eventType>: unexpected input dispatch failure" for an exception).
template <class Send>
std::expected<void, BrowserProgramFailure> sendMarkingOutcomeUnknown(std::string_view eventType,
                                                                     const ApprovedPointerCall& call, Send&& send) {
  std::expected<void, BrowserProgramFailure> sent;
  try {
    sent = send();
  } catch (const std::exception&) {
    return std::unexpected(call.outcomeUnknown(std::string(eventType) + ": unexpected input dispatch failure"));
  }
  if (!sent) return std::unexpected(mouseEventOutcomeUnknown(sent.error(), eventType, call));
  return {};
}

}  // namespace browser_provider
