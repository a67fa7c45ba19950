#include "browser_provider/approvals/bindings/browser_page_select_binding.hpp"

namespace browser_provider {

namespace {

foundation::JsonArray optionStatesJSON(const std::vector<BrowserPageSelectOptionState>& options) {
  foundation::JsonArray rendered;
  rendered.reserve(options.size());
  for (const BrowserPageSelectOptionState& option : options) rendered.push_back(option.jsonValue());
  return rendered;
}

}  // namespace

bool operator==(const BrowserPageSelectOptionByValue& a, const BrowserPageSelectOptionByValue& b) {
  return equalPageText(a.value, b.value);
}

bool operator==(const BrowserPageSelectOptionByLabel& a, const BrowserPageSelectOptionByLabel& b) {
  return equalPageText(a.label, b.label);
}

foundation::Json optionRequestJSONValue(const BrowserPageSelectOptionRequest& option) {
  if (const auto* byValue = std::get_if<BrowserPageSelectOptionByValue>(&option)) {
    return foundation::JsonObject{{"kind", "value"}, {"value", byValue->value}};
  }
  if (const auto* byLabel = std::get_if<BrowserPageSelectOptionByLabel>(&option)) {
    return foundation::JsonObject{{"kind", "label"}, {"label", byLabel->label}};
  }
  return foundation::JsonObject{{"kind", "index"}, {"index", std::get<BrowserPageSelectOptionByIndex>(option).index}};
}

foundation::Json BrowserPageSelectOptionState::jsonValue() const {
  return foundation::JsonObject{
      {"index", index}, {"value", value}, {"label", label}, {"disabled", disabled}, {"selected", selected}};
}

bool operator==(const BrowserPageSelectOptionState& a, const BrowserPageSelectOptionState& b) {
  return a.index == b.index && equalPageText(a.value, b.value) && equalPageText(a.label, b.label) &&
         a.disabled == b.disabled && a.selected == b.selected;
}

std::vector<BrowserPageSelectOptionState> selectedOptionStates(const std::vector<BrowserPageSelectOptionState>& options) {
  std::vector<BrowserPageSelectOptionState> selected;
  for (const BrowserPageSelectOptionState& option : options) {
    if (option.selected) selected.push_back(option);
  }
  return selected;
}

foundation::Json BrowserPageSelectControlBinding::jsonValue() const {
  return foundation::JsonObject{{"nodeName", "select"},
                                {"multiple", multiple},
                                {"required", required},
                                {"visible", visible},
                                {"options", optionStatesJSON(options)}};
}

foundation::Json BrowserPageSelectBinding::jsonValue() const {
  foundation::JsonArray requested;
  requested.reserve(requestedOptions.size());
  for (const BrowserPageSelectOptionRequest& option : requestedOptions) {
    requested.push_back(optionRequestJSONValue(option));
  }
  return foundation::JsonObject{{"element", element.jsonValue()},
                                {"control", control.jsonValue()},
                                {"requestedOptions", std::move(requested)},
                                {"resolvedOptions", optionStatesJSON(resolvedOptions)}};
}

}  // namespace browser_provider
