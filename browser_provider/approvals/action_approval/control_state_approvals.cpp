// The approvals of calls that change a form control: fills, option selections and checked states.
#include <string>

#include "browser_provider/approvals/action_approval/approval_message_lines.hpp"
#include "browser_provider/approvals/action_approval/approval_operation_digest.hpp"
#include "browser_provider/approvals/action_approval/approval_text.hpp"
#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/bindings/browser_page_fill_binding.hpp"
#include "browser_provider/approvals/bindings/browser_page_select_binding.hpp"
#include "browser_provider/approvals/bindings/browser_page_set_checked_binding.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "foundation/text/utf8.hpp"

namespace browser_provider {
namespace {

constexpr std::size_t kSelectPreviewOptions = 3;

std::string_view boolText(bool value) { return value ? "true" : "false"; }

std::string optionStateText(const BrowserPageSelectOptionState& option) {
  return approvalMessageLine("index=" + std::to_string(option.index) + ", label=" + option.label +
                             ", value=" + option.value);
}

std::string optionRequestText(const BrowserPageSelectOptionRequest& option) {
  if (const auto* byValue = std::get_if<BrowserPageSelectOptionByValue>(&option)) {
    return approvalMessageLine("value=" + byValue->value);
  }
  if (const auto* byLabel = std::get_if<BrowserPageSelectOptionByLabel>(&option)) {
    return approvalMessageLine("label=" + byLabel->label);
  }
  return approvalMessageLine("index=" + std::to_string(std::get<BrowserPageSelectOptionByIndex>(option).index));
}

// Each entry is cleaned on its own and the list once more as a whole, so a line stays within 256 characters.
template <class Option, class Text>
std::string optionList(const std::vector<Option>& options, Text text, std::string_view whenEmpty) {
  if (options.empty()) return std::string(whenEmpty);
  std::string list;
  for (const auto& option : options) {
    if (!list.empty()) list += "; ";
    list += text(option);
  }
  return approvalMessageLine(list);
}

// An option is shown by its label, or by its value when the label is empty.
foundation::JsonArray optionPreview(const std::vector<BrowserPageSelectOptionState>& options) {
  foundation::JsonArray preview;
  for (std::size_t index = 0; index < options.size() && index < kSelectPreviewOptions; ++index) {
    const auto& option = options[index];
    preview.push_back(approvalPresentationValue(option.label.empty() ? option.value : option.label));
  }
  return preview;
}

}  // namespace

std::string BrowserProgramActionApprovalRequest::fillMessage(const BrowserPageFillBinding& fill) {
  const bool appends = fill.mode == BrowserPageFillMode::append;
  std::string message = "Corvane Talvo will ";
  message += appends ? "type text without clearing" : "replace the value of";
  message += " the page field below. It may ";
  message += "bring the selected Chrome tab to the front and focus the field. ";
  message += "This does not submit the page.\n\n";
  message += approvalCurrentURLLine(fill.element.mainFrame.url);
  message += approvalElementLines(fill.element.role, fill.element.name) + "\n";
  message += "Control kind: " + std::string(foundation::caseName(fill.control.kind)) + "\n";
  // The input type is the page's own word, shown unchanged.
  message += "Input type: " + fill.control.inputType.value_or("none") + "\n";
  message += "Value: " + (fill.control.sensitive ? std::string("[redacted password value]") : approvalMessageLine(fill.value)) + "\n";
  message += "Value UTF-16 length: " + std::to_string(foundation::text::utf16Length(fill.value));
  return message;
}

BrowserProgramJSONValue BrowserProgramActionApprovalRequest::fillPresentation(const BrowserPageFillBinding& fill) {
  const bool sensitive = fill.control.sensitive;
  const ApprovalPresentationText preview = sensitive ? ApprovalPresentationText{} : approvalValuePreview(fill.value);
  return foundation::JsonObject{
      {"control_kind", approvalPresentationValue(foundation::caseName(fill.control.kind))},
      {"current_url", approvalPresentationValue(fill.element.mainFrame.url)},
      {"element_name", approvalPresentationValue(fill.element.name)},
      {"element_role", approvalPresentationValue(fill.element.role)},
      // A fixed word, written as is.
      {"input_mode", foundation::caseName(fill.mode)},
      {"input_type", approvalPresentationValue(fill.control.inputType.value_or(""))},
      {"sensitive", sensitive},
      {"value_preview", preview.text},
      {"value_preview_truncated", preview.truncated},
      {"value_utf16_length", static_cast<std::int64_t>(foundation::text::utf16Length(fill.value))},
  };
}

BrowserProgramActionApprovalBuild BrowserProgramActionApprovalRequest::makeFill(const BrowserPageFillBinding& fill,
                                                                                std::string_view method,
                                                                                const foundation::Json& argument,
                                                                                std::string_view programSubcallID,
                                                                                bool requiresConfirmation) {
  return boundApprovalRequest({method, programSubcallID, fill.element.target,
                               std::make_shared<const BrowserPageFillBinding>(fill), fillMessage(fill),
                               fillPresentation(fill), requiresConfirmation},
                              argument, "fill", fill.jsonValue());
}

std::string BrowserProgramActionApprovalRequest::selectMessage(const BrowserPageSelectBinding& select) {
  std::string message = "Corvane Talvo will replace the selection in the page control below. ";
  message += "It may bring the selected Chrome tab to the front and dispatch ";
  message += "one input event followed by one change event without submitting ";
  message += "the page.\n\n";
  message += approvalCurrentURLLine(select.element.mainFrame.url);
  message += approvalElementLines(select.element.role, select.element.name) + "\n";
  message += "Multiple select: " + std::string(boolText(select.control.multiple)) + "\n";
  message += "Current options (untrusted page content): ";
  message += optionList(selectedOptionStates(select.control.options), optionStateText, "none") + "\n";
  message += "Requested descriptors: " + optionList(select.requestedOptions, optionRequestText, "") + "\n";
  message += "Resolved options (untrusted page content): ";
  message += optionList(select.resolvedOptions, optionStateText, "");
  return message;
}

BrowserProgramJSONValue BrowserProgramActionApprovalRequest::selectPresentation(const BrowserPageSelectBinding& select) {
  const auto selected = selectedOptionStates(select.control.options);
  return foundation::JsonObject{
      {"current_option_count", static_cast<std::int64_t>(selected.size())},
      {"current_options_preview", optionPreview(selected)},
      {"current_url", approvalPresentationValue(select.element.mainFrame.url)},
      {"element_name", approvalPresentationValue(select.element.name)},
      {"element_role", approvalPresentationValue(select.element.role)},
      {"multiple", select.control.multiple},
      {"resolved_option_count", static_cast<std::int64_t>(select.resolvedOptions.size())},
      {"resolved_options_preview", optionPreview(select.resolvedOptions)},
  };
}

BrowserProgramActionApprovalBuild BrowserProgramActionApprovalRequest::makeSelect(const BrowserPageSelectBinding& select,
                                                                                  std::string_view method,
                                                                                  const foundation::Json& argument,
                                                                                  std::string_view programSubcallID,
                                                                                  bool requiresConfirmation) {
  return boundApprovalRequest({method, programSubcallID, select.element.target,
                               std::make_shared<const BrowserPageSelectBinding>(select), selectMessage(select),
                               selectPresentation(select), requiresConfirmation},
                              argument, "select", select.jsonValue());
}

std::string BrowserProgramActionApprovalRequest::setCheckedMessage(const BrowserPageSetCheckedBinding& setChecked) {
  std::string message = "Corvane Talvo will change the checked state of the page control ";
  message += "below. When a change is needed, it may bring the selected Chrome ";
  message += "tab to the front and send one left click.\n\n";
  message += approvalCurrentURLLine(setChecked.mainFrame.url);
  message += "Locator: " + approvalMessageLine(approvalLocatorPlanText(setChecked.locator)) + "\n";
  message += approvalElementLines(setChecked.matchedRole, setChecked.matchedName) + "\n";
  message += "Control kind: " + std::string(foundation::caseName(setChecked.control.kind)) + "\n";
  message += "Current checked: " + std::string(boolText(setChecked.control.checked)) + "\n";
  message += "Requested checked: " + std::string(boolText(setChecked.checked)) + "\n";
  message += "Force: " + std::string(boolText(setChecked.force)) + "\n";
  message += "Timeout milliseconds: " + std::to_string(setChecked.timeoutMilliseconds);
  return message;
}

BrowserProgramJSONValue BrowserProgramActionApprovalRequest::setCheckedPresentation(
    const BrowserPageSetCheckedBinding& setChecked) {
  return foundation::JsonObject{
      {"current_checked", setChecked.control.checked},
      {"current_url", approvalPresentationValue(setChecked.mainFrame.url)},
      {"element_name", approvalPresentationValue(setChecked.matchedName)},
      {"element_role", approvalPresentationValue(setChecked.matchedRole)},
      {"requested_checked", setChecked.checked},
  };
}

BrowserProgramActionApprovalBuild BrowserProgramActionApprovalRequest::makeSetChecked(
    const BrowserPageSetCheckedBinding& setChecked, const foundation::Json& argument, std::string_view programSubcallID) {
  return boundApprovalRequest({"browser.locator.setChecked", programSubcallID, setChecked.target,
                               std::make_shared<const BrowserPageSetCheckedBinding>(setChecked),
                               setCheckedMessage(setChecked), setCheckedPresentation(setChecked)},
                              argument, "setChecked", setChecked.jsonValue());
}

}  // namespace browser_provider
