// The approvals of key presses and of text inserted at the focus.
#include <string>

#include "browser_provider/approvals/action_approval/approval_message_lines.hpp"
#include "browser_provider/approvals/action_approval/approval_operation_digest.hpp"
#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/bindings/browser_page_press_binding.hpp"
#include "browser_provider/approvals/bindings/browser_page_text_input_binding.hpp"
#include "foundation/text/utf8.hpp"

namespace browser_provider {
namespace {

std::string pressModifiersText(const std::vector<BrowserPagePressModifier>& modifiers) {
  if (modifiers.empty()) return "none";
  std::string text;
  for (const auto modifier : modifiers) {
    if (!text.empty()) text += "+";
    text += rawValue(modifier);
  }
  return text;
}

std::string pressTargetLines(const BrowserPagePressTargetBinding& pressTarget) {
  const auto* element = std::get_if<BrowserPageActionElementBinding>(&pressTarget);
  if (!element) return "Press target: current focused page element\n";
  return "Press target: inspected element\n" + approvalElementLines(element->role, element->name) + "\n";
}

}  // namespace

std::string BrowserProgramActionApprovalRequest::pressMessage(const BrowserPagePressBinding& press) {
  return std::string("Corvane Talvo will press one keyboard key in the selected Chrome ") +
         "tab. It may bring the tab to the front and focus the inspected " + "element before sending the key.\n\n" +
         approvalCurrentURLLine(press.sourceDocument().url) + "Key: " + std::string(rawValue(press.key)) + "\n" +
         "Modifiers: " + pressModifiersText(press.modifiers) + "\n" + pressTargetLines(press.pressTarget);
}

BrowserProgramJSONValue BrowserProgramActionApprovalRequest::pressPresentation(const BrowserPagePressBinding& press) {
  foundation::JsonArray modifiers;
  for (const auto modifier : press.modifiers) modifiers.push_back(approvalPresentationValue(rawValue(modifier)));
  foundation::JsonObject presentation{{"current_url", approvalPresentationValue(press.sourceDocument().url)},
                                      {"key", approvalPresentationValue(rawValue(press.key))},
                                      {"modifiers", std::move(modifiers)}};
  if (const auto* element = std::get_if<BrowserPageActionElementBinding>(&press.pressTarget)) {
    presentation.emplace("target_kind", approvalPresentationValue("element"));
    presentation.emplace("element_role", approvalPresentationValue(element->role));
    presentation.emplace("element_name", approvalPresentationValue(element->name));
  } else {
    presentation.emplace("target_kind", approvalPresentationValue("current_focus"));
  }
  return presentation;
}

BrowserProgramActionApprovalBuild BrowserProgramActionApprovalRequest::makePress(const BrowserPagePressBinding& press,
                                                                                 std::string_view method,
                                                                                 const foundation::Json& argument,
                                                                                 std::string_view programSubcallID,
                                                                                 bool requiresConfirmation) {
  return boundApprovalRequest({method, programSubcallID, press.target,
                               std::make_shared<const BrowserPagePressBinding>(press), pressMessage(press),
                               pressPresentation(press), requiresConfirmation},
                              argument, "press", press.jsonValue());
}

BrowserProgramActionApprovalBuild BrowserProgramActionApprovalRequest::makeTypeText(
    const BrowserPageTextInputBinding& textInput, const foundation::Json& argument, std::string_view programSubcallID) {
  const auto length = static_cast<std::int64_t>(foundation::text::utf16Length(textInput.text));
  // The binding's rendering holds the text: the digest binds what no text shows.
  return boundApprovalRequest(
      {"browser.page.typeText", programSubcallID, textInput.target,
       std::make_shared<const BrowserPageTextInputBinding>(textInput),
       "Corvane Talvo will insert text at the current focus in the selected Chrome tab.\n\n" +
           approvalCurrentURLLine(textInput.sourceDocument.url) + "Text UTF-16 length: " + std::to_string(length),
       foundation::JsonObject{{"current_url", approvalPresentationValue(textInput.sourceDocument.url)},
                              {"text_utf16_length", length}}},
      argument, "textInput", textInput.jsonValue());
}

}  // namespace browser_provider
