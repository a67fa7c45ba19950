#include "browser_provider/mcp/browser_program_form_requests.hpp"

#include <string>
#include <utility>

#include "foundation/text/uuid.hpp"

namespace browser_provider {

namespace {

constexpr std::string_view kAnswerWasAnError = "elicitation-json-rpc-error";

std::string freshFormID(std::string_view prefix) {
  return std::string(prefix) + foundation::Uuid::random().lowercaseText();
}

}  // namespace

std::expected<BrowserProgramActionApprovalOutcome, BrowserProgramFailure> requestActionApproval(
    const BrowserProgramFormAsking& ask, const BrowserProgramActionApprovalRequest& request) {
  auto answer = ask(freshFormID("action-"), request.elicitationParams());
  if (!answer) return std::unexpected(std::move(answer.error()));
  if (!answer->result) {
    return std::unexpected(BrowserProgramFailure::actionApprovalResponseInvalid(std::string(kAnswerWasAnError)));
  }
  return BrowserProgramActionApprovalRequest::decodeElicitationResult(*answer->result);
}

std::expected<BrowserProgramFileResolutionOutcome, BrowserProgramFailure> requestFileResolution(
    const BrowserProgramFormAsking& ask, const BrowserProgramFileResolutionRequest& request,
    const BrowserFileAuthorizations& authorizations) {
  auto answer = ask(freshFormID("file-"), request.elicitationParams());
  if (!answer) return std::unexpected(std::move(answer.error()));
  if (!answer->result) {
    return std::unexpected(BrowserProgramFailure::fileResolutionResponseInvalid(std::string(kAnswerWasAnError)));
  }
  return request.decodeElicitationResult(*answer->result, authorizations);
}

std::expected<BrowserProgramConnectionSetupOutcome, BrowserProgramFailure> requestConnectionSetup(
    const BrowserProgramFormAsking& ask, const BrowserProgramConnectionSetupRequest& request) {
  auto answer = ask("browser-setup-" + request.setupID, request.elicitationParams());
  if (!answer) return std::unexpected(std::move(answer.error()));
  if (!answer->result) {
    return std::unexpected(BrowserProgramFailure::browserSetupResponseInvalid(
        std::string(kAnswerWasAnError), std::move(answer->rpcCode), std::move(answer->rpcMessage)));
  }
  return request.decodeElicitationResult(*answer->result);
}

}  // namespace browser_provider
