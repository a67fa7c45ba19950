// The approvals of the calls that replace the tab's document: navigation, back and forward, reload.
#include <string>

#include "browser_provider/approvals/action_approval/approval_message_lines.hpp"
#include "browser_provider/approvals/action_approval/approval_operation_digest.hpp"
#include "browser_provider/approvals/action_approval/browser_page_history_transition.hpp"
#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"

namespace browser_provider {
// URLs in these messages are written unchanged: the user sees exactly where the tab goes.
BrowserProgramActionApprovalBuild BrowserProgramActionApprovalRequest::makeNavigate(
    const BrowserPageTarget& target, std::string_view url, const foundation::Json& argument,
    std::string_view programSubcallID) {
  constexpr std::string_view method = "browser.page.navigate";
  // The program's call identifier stays out: the same navigation asked by two calls is one operation.
  auto digest = approvalOperationDigest(method, argument, {});
  if (!digest) return std::unexpected(std::move(digest.error()));
  std::string message = "Corvane Talvo will open this URL in the selected Chrome tab:\n\n";
  message += "URL: ";
  message += url;
  return BrowserProgramActionApprovalRequest{
      .method = std::string(method),
      .programSubcallID = std::string(programSubcallID),
      .target = target,
      .binding = {},
      .requiresConfirmation = false,
      .operationDigest = std::move(*digest),
      .message = std::move(message),
      .presentation = foundation::JsonObject{{"destination_url", approvalPresentationValue(url)}},
  };
}

BrowserProgramActionApprovalBuild BrowserProgramActionApprovalRequest::makeHistoryMove(
    const BrowserPageTarget& target, bool forward, const BrowserPageHistoryTransition& transition,
    const foundation::Json& argument, std::string_view programSubcallID) {
  const std::string_view method = forward ? "browser.page.forward" : "browser.page.back";
  auto digest = approvalOperationDigest(method, argument, {{"historyTransition", transition.jsonValue()}});
  if (!digest) return std::unexpected(std::move(digest.error()));
  std::string message = "Corvane Talvo will ";
  message += forward ? "go forward to the exact next history entry" : "go back to the exact previous history entry";
  message += " in the ";
  message += "selected Chrome tab.\n\n";
  message += "Current URL: " + transition.currentEntry.url + "\n";
  message += forward ? "Next" : "Previous";
  message += " URL: " + transition.destinationEntry.url;
  return BrowserProgramActionApprovalRequest{
      .method = std::string(method),
      .programSubcallID = std::string(programSubcallID),
      .target = target,
      .binding = std::make_shared<const BrowserPageHistoryTransition>(transition),
      .requiresConfirmation = false,
      .operationDigest = std::move(*digest),
      .message = std::move(message),
      .presentation = foundation::JsonObject{{"current_url", approvalPresentationValue(transition.currentEntry.url)},
                                             {"destination_url", approvalPresentationValue(transition.destinationEntry.url)}},
  };
}

BrowserProgramActionApprovalBuild BrowserProgramActionApprovalRequest::makeReload(
    const BrowserPageTarget& target, const BrowserPageMainFrame& sourceDocument, const foundation::Json& argument,
    std::string_view programSubcallID) {
  constexpr std::string_view method = "browser.page.reload";
  auto digest = approvalOperationDigest(method, argument,
                                        {{"programSubcallId", foundation::Json(programSubcallID)},
                                         {"sourceDocument", sourceDocument.jsonValue()}});
  if (!digest) return std::unexpected(std::move(digest.error()));
  return BrowserProgramActionApprovalRequest{
      .method = std::string(method),
      .programSubcallID = std::string(programSubcallID),
      .target = target,
      .binding = std::make_shared<const BrowserPageMainFrame>(sourceDocument),
      .requiresConfirmation = false,
      .operationDigest = std::move(*digest),
      .message = "Corvane Talvo will reload the selected Chrome tab.\n\nCurrent URL: " + sourceDocument.url,
      .presentation = foundation::JsonObject{{"current_url", approvalPresentationValue(sourceDocument.url)}},
  };
}

}  // namespace browser_provider
