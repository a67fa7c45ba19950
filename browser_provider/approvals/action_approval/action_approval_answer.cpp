// The user's answer to a confirmation form.
#include <string>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/elicitation_answer/browser_elicitation_answer.hpp"

namespace browser_provider {

std::expected<BrowserProgramActionApprovalOutcome, BrowserProgramFailure>
BrowserProgramActionApprovalRequest::decodeElicitationResult(const foundation::Json& result) {
  const auto invalid = [](std::string_view evidence) {
    return std::unexpected(BrowserProgramFailure::actionApprovalResponseInvalid(std::string(evidence)));
  };
  const auto answer = readElicitationAnswer(result);
  if (!answer) return invalid(answer.error());
  switch (answer->action) {
    case BrowserElicitationAnswer::Action::accept: {
      const foundation::Json* confirmation = hasExactlyMembers(answer->content, {"confirmation"})
                                                 ? answer->content->find("confirmation")
                                                 : nullptr;
      const bool* confirmed = confirmation ? confirmation->ifBool() : nullptr;
      if (!confirmed) return invalid(kElicitationAcceptedContentInvalid);
      return *confirmed ? BrowserProgramActionApprovalOutcome::approved : BrowserProgramActionApprovalOutcome::declined;
    }
    case BrowserElicitationAnswer::Action::decline: return BrowserProgramActionApprovalOutcome::declined;
    case BrowserElicitationAnswer::Action::cancel: return BrowserProgramActionApprovalOutcome::cancelled;
  }
  // The reader gives only the three actions.
  return invalid(kElicitationActionInvalid);
}

}  // namespace browser_provider
