// The user's answer to a confirmation form.
#include <string>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"

namespace browser_provider {
namespace {

std::unexpected<BrowserProgramFailure> invalidAnswer(std::string_view evidence) {
  return std::unexpected(BrowserProgramFailure::actionApprovalResponseInvalid(std::string(evidence)));
}

}  // namespace

std::expected<BrowserProgramActionApprovalOutcome, BrowserProgramFailure>
BrowserProgramActionApprovalRequest::decodeElicitationResult(const foundation::Json& result) {
  const foundation::JsonObject* answer = result.ifObject();
  const std::string* action = result.findString("action");
  if (!answer || answer->empty() || !action) return invalidAnswer("elicitation-result-invalid");
  const foundation::Json* content = result.find("content");
  if (*action == "accept") {
    const foundation::JsonObject* fields = content ? content->ifObject() : nullptr;
    const foundation::Json* confirmation = fields ? content->find("confirmation") : nullptr;
    const bool* confirmed = confirmation ? confirmation->ifBool() : nullptr;
    if (!confirmed || fields->size() != 1) return invalidAnswer("elicitation-accepted-content-invalid");
    return *confirmed ? BrowserProgramActionApprovalOutcome::approved : BrowserProgramActionApprovalOutcome::declined;
  }
  const bool declined = *action == "decline";
  if (!declined && *action != "cancel") return invalidAnswer("elicitation-action-invalid");
  // A refusal carries nothing the user filled in: a content other than null is not an answer of this form.
  if (content && !content->isNull()) return invalidAnswer("elicitation-nonaccept-content-present");
  return declined ? BrowserProgramActionApprovalOutcome::declined : BrowserProgramActionApprovalOutcome::cancelled;
}

}  // namespace browser_provider
