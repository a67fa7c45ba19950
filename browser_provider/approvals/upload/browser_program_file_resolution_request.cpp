#include "browser_provider/approvals/upload/browser_program_file_resolution_request.hpp"

#include "browser_provider/approvals/action_approval/approval_text.hpp"
#include "browser_provider/approvals/elicitation_answer/browser_elicitation_answer.hpp"
#include "browser_provider/approvals/upload/browser_file_authorizations.hpp"
#include "foundation/crypto/sha256.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "foundation/text/uuid.hpp"

namespace browser_provider {

namespace {

std::string resolutionMessage(const BrowserFileChooserBinding& binding) {
  std::string message = "Choose the local file";
  if (binding.isMultiple) message += 's';
  message += " to upload to the exact Chrome file input below. File paths ";
  message += "remain local to Corvane Talvo and are not returned to the model.\n\n";
  message += "Current URL: ";
  message += approvalMessageLine(binding.sourceDocument.url);
  message += "\nBrowser instance: " + binding.target.browserInstanceID;
  message += "\nConnection: " + binding.target.connectionID;
  message += "\nTab: " + std::to_string(binding.target.tabID);
  message += "\nSelection: ";
  message += binding.isMultiple ? "one or more files" : "one file";
  return message;
}

std::unexpected<BrowserProgramFailure> responseInvalid(std::string_view evidence) {
  return std::unexpected(BrowserProgramFailure::fileResolutionResponseInvalid(std::string(evidence)));
}

}  // namespace

std::expected<BrowserProgramFileResolutionRequest, BrowserProgramFailure> BrowserProgramFileResolutionRequest::make(
    BrowserFileChooserBinding binding, const foundation::Json& arguments, std::string programSubcallID) {
  const foundation::Json digested = foundation::JsonObject{{"method", kMethod},
                                                           {"arguments", arguments},
                                                           {"programSubcallId", programSubcallID},
                                                           {"chooser", binding.jsonValue()}};
  const auto encoded = encodedData(digested);
  if (!encoded) return std::unexpected(BrowserProgramFailure::workerProtocolViolation("file chooser arguments not encodable"));
  auto message = resolutionMessage(binding);
  return BrowserProgramFileResolutionRequest{.resolutionID = foundation::Uuid::random().lowercaseText(),
                                             .method = std::string(kMethod),
                                             .programSubcallID = std::move(programSubcallID),
                                             .binding = std::move(binding),
                                             .operationDigest = foundation::sha256Hex(*encoded),
                                             .message = std::move(message)};
}

foundation::Json BrowserProgramFileResolutionRequest::elicitationParams() const {
  const foundation::Json token = foundation::JsonObject{
      {"type", "string"},
      {"title", "Corvane Talvo file authorization"},
      {"description", "Use the Corvane Talvo file picker; do not enter a path."},
      {"minLength", 36},
      {"maxLength", 36}};
  return foundation::JsonObject{
      {"mode", "form"},
      {"message", message},
      {"requestedSchema", foundation::JsonObject{{"type", "object"},
                                                 {"properties", foundation::JsonObject{{"authorizationToken", token}}},
                                                 {"required", foundation::JsonArray{"authorizationToken"}}}},
      {"_meta", foundation::JsonObject{{"corvane_talvo_interaction_kind", "browser_file_upload"},
                                       {"file_resolution_id", resolutionID},
                                       {"operation_digest", operationDigest},
                                       {"allows_multiple", binding.isMultiple},
                                       {"maximum_file_count",
                                        binding.isMultiple ? kMaximumMultipleFileCount : std::int64_t{1}}}}};
}

std::expected<BrowserProgramFileResolutionOutcome, BrowserProgramFailure>
BrowserProgramFileResolutionRequest::decodeElicitationResult(const foundation::Json& result,
                                                             const BrowserFileAuthorizations& authorizations) const {
  const auto answer = readElicitationAnswer(result);
  if (!answer) return responseInvalid(answer.error());
  switch (answer->action) {
    case BrowserElicitationAnswer::Action::decline:
      return BrowserProgramFileResolutionOutcome{BrowserProgramFileResolutionOutcome::Declined{}};
    case BrowserElicitationAnswer::Action::cancel:
      return BrowserProgramFileResolutionOutcome{BrowserProgramFileResolutionOutcome::Cancelled{}};
    case BrowserElicitationAnswer::Action::accept:
      break;
  }
  const auto* token = hasExactlyMembers(answer->content, {"authorizationToken"})
                          ? answer->content->findString("authorizationToken")
                          : nullptr;
  if (!token || !foundation::Uuid::isLowercaseText(*token)) return responseInvalid("file-authorization-token-invalid");
  auto files = authorizations.consumeFileAuthorization(*token, *this);
  if (!files) return std::unexpected(std::move(files.error()));
  return BrowserProgramFileResolutionOutcome{BrowserProgramFileResolutionOutcome::Accepted{std::move(*files)}};
}

}  // namespace browser_provider
