// The approvals of the calls that click an element, scroll the page or drive the pointer.
#include <string>

#include "browser_provider/approvals/action_approval/approval_message_lines.hpp"
#include "browser_provider/approvals/action_approval/approval_operation_digest.hpp"
#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/page_state/element_binding/browser_page_action_element_binding.hpp"

namespace browser_provider {
BrowserProgramActionApprovalBuild BrowserProgramActionApprovalRequest::makeElementClick(
    const BrowserPageActionElementBinding& element, std::string_view method, const foundation::Json& argument,
    std::string_view programSubcallID) {
  auto digest = approvalOperationDigest(method, argument,
                                        {{"element", element.jsonValue()},
                                         {"programSubcallId", foundation::Json(programSubcallID)}});
  if (!digest) return std::unexpected(std::move(digest.error()));
  std::string message = "Corvane Talvo will perform ";
  message += method == "browser.locator.dblclick" ? "one left double-click" : "one left click";
  message += " on the page element ";
  message += "below and may scroll it into view first.\n\n";
  message += approvalCurrentURLLine(element.mainFrame.url);
  message += approvalElementLines(element.role, element.name);
  return BrowserProgramActionApprovalRequest{
      .method = std::string(method),
      .programSubcallID = std::string(programSubcallID),
      .target = element.target,
      .binding = std::make_shared<const BrowserPageActionElementBinding>(element),
      .requiresConfirmation = false,
      .operationDigest = std::move(*digest),
      .message = std::move(message),
      .presentation = foundation::JsonObject{{"current_url", approvalPresentationValue(element.mainFrame.url)},
                                             {"element_name", approvalPresentationValue(element.name)},
                                             {"element_role", approvalPresentationValue(element.role)}},
  };
}

}  // namespace browser_provider
