#include "browser_provider/approvals/dialog_response/dialog_response_approval.hpp"

#include "browser_provider/approvals/action_approval/approval_operation_digest.hpp"
#include "foundation/text/utf8.hpp"

namespace browser_provider {

namespace {

constexpr std::string_view kMethod = "browser.dialog.respond";

std::string responseMessage(std::string_view action, const BrowserDialogBinding& dialog,
                            const std::optional<std::string>& promptText) {
  std::string message = "Corvane Talvo will ";
  message += action;
  message += " the exact JavaScript dialog below in the selected Chrome tab.\n\n";
  message += "Current URL: " + approvalMessageLine(dialog.sourceDocument.url) + "\n";
  message += "Dialog type: ";
  message += foundation::caseName(dialog.type);
  message += "\nDialog message (untrusted page content): " + approvalMessageLine(dialog.message);
  if (promptText) message += "\nPrompt response: " + approvalMessageLine(*promptText);
  return message;
}

BrowserProgramJSONValue responsePresentation(std::string_view action, const BrowserDialogBinding& dialog,
                                             const std::optional<std::string>& promptText) {
  const auto prompt = escapedPresentationText(promptText.value_or(""));
  return foundation::JsonObject{
      {"current_url", approvalPresentationText(dialog.sourceDocument.url).text},
      {"dialog_type", approvalPresentationText(foundation::caseName(dialog.type)).text},
      {"dialog_message", approvalPresentationText(dialog.message).text},
      {"response_action", approvalPresentationText(action).text},
      {"prompt_response", prompt.text},
      {"prompt_response_truncated", prompt.truncated},
      {"prompt_response_utf16_length",
       static_cast<std::int64_t>(promptText ? foundation::text::utf16Length(*promptText) : 0)}};
}

}  // namespace

ApprovalPresentationText escapedPresentationText(std::string_view text) {
  return escapedApprovalText(text, ApprovalControlEscape::hex);
}

BrowserProgramActionApprovalBuild makeDialogResponseApprovalRequest(const BrowserDialogResponseRequest& response,
                                                                    const BrowserDialogBinding& dialog,
                                                                    const BrowserProgramJSONValue& arguments,
                                                                    std::string_view programSubcallID) {
  const bool accepting = response.action == BrowserDialogResponseAction::accept;
  const std::string_view action = foundation::caseName(response.action);
  const foundation::Json subcall(programSubcallID);
  const foundation::Json dialogJSON = dialog.jsonValue();
  return digestedApprovalRequest(ApprovalRequestParts{.method = kMethod,
                                                      .programSubcallID = programSubcallID,
                                                      .target = dialog.target,
                                                      .binding = {},
                                                      .message = responseMessage(action, dialog, response.promptText),
                                                      .presentation = responsePresentation(action, dialog, response.promptText),
                                                      .requiresConfirmation = accepting},
                                 arguments, {{"programSubcallId", subcall}, {"dialog", dialogJSON}});
}

}  // namespace browser_provider
