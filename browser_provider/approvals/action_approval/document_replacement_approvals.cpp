// The approvals of the calls that replace the tab's document: navigation, back and forward, reload. URLs in
// their messages are written unchanged: the user sees exactly where the tab goes.
#include <string>

#include "browser_provider/approvals/action_approval/approval_message_lines.hpp"
#include "browser_provider/approvals/action_approval/approval_operation_digest.hpp"
#include "browser_provider/approvals/action_approval/browser_page_history_transition.hpp"
#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"

namespace browser_provider {

BrowserProgramActionApprovalBuild BrowserProgramActionApprovalRequest::makeNavigate(
    const BrowserPageTarget& target, std::string_view url, const foundation::Json& argument,
    std::string_view programSubcallID) {
  // The program's call identifier stays out of the digest: the same navigation asked by two calls is one
  // operation.
  return digestedApprovalRequest(
      {"browser.page.navigate", programSubcallID, target, {},
       "Corvane Talvo will open this URL in the selected Chrome tab:\n\nURL: " + std::string(url),
       foundation::JsonObject{{"destination_url", approvalPresentationValue(url)}}},
      argument, {});
}

BrowserProgramActionApprovalBuild BrowserProgramActionApprovalRequest::makeHistoryMove(
    const BrowserPageTarget& target, bool forward, const BrowserPageHistoryTransition& transition,
    const foundation::Json& argument, std::string_view programSubcallID) {
  std::string message = "Corvane Talvo will ";
  message += forward ? "go forward to the exact next history entry" : "go back to the exact previous history entry";
  message += " in the ";
  message += "selected Chrome tab.\n\n";
  message += "Current URL: " + transition.currentEntry.url + "\n";
  message += forward ? "Next" : "Previous";
  message += " URL: " + transition.destinationEntry.url;
  return digestedApprovalRequest(
      {forward ? "browser.page.forward" : "browser.page.back", programSubcallID, target,
       std::make_shared<const BrowserPageHistoryTransition>(transition), std::move(message),
       foundation::JsonObject{{"current_url", approvalPresentationValue(transition.currentEntry.url)},
                              {"destination_url", approvalPresentationValue(transition.destinationEntry.url)}}},
      argument, {{"historyTransition", transition.jsonValue()}});
}

BrowserProgramActionApprovalBuild BrowserProgramActionApprovalRequest::makeReload(
    const BrowserPageTarget& target, const BrowserPageMainFrame& sourceDocument, const foundation::Json& argument,
    std::string_view programSubcallID) {
  return boundApprovalRequest(
      {"browser.page.reload", programSubcallID, target, std::make_shared<const BrowserPageMainFrame>(sourceDocument),
       "Corvane Talvo will reload the selected Chrome tab.\n\nCurrent URL: " + sourceDocument.url,
       foundation::JsonObject{{"current_url", approvalPresentationValue(sourceDocument.url)}}},
      argument, "sourceDocument", sourceDocument.jsonValue());
}

}  // namespace browser_provider
