#pragma once
// An option selection sets the selected options of a native select element. The binding freezes the
// control's whole option catalogue as observed, the options asked for and those they resolved to.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "browser_provider/page_state/element_binding/browser_page_action_element_binding.hpp"

namespace browser_provider {

// An option requested by value, by visible label or by position (0 to 4,095).
struct BrowserPageSelectOptionByValue {
  std::string value;
};
struct BrowserPageSelectOptionByLabel {
  std::string label;
};
struct BrowserPageSelectOptionByIndex {
  std::int64_t index = 0;
  friend bool operator==(const BrowserPageSelectOptionByIndex&, const BrowserPageSelectOptionByIndex&) = default;
};
bool operator==(const BrowserPageSelectOptionByValue& a, const BrowserPageSelectOptionByValue& b);
bool operator==(const BrowserPageSelectOptionByLabel& a, const BrowserPageSelectOptionByLabel& b);
using BrowserPageSelectOptionRequest =
    std::variant<BrowserPageSelectOptionByValue, BrowserPageSelectOptionByLabel, BrowserPageSelectOptionByIndex>;

// {"kind": "value", "value"}, {"kind": "label", "label"} or {"kind": "index", "index"}.
foundation::Json optionRequestJSONValue(const BrowserPageSelectOptionRequest& option);

// "browser.page.select".
struct BrowserPageSelectRequest {
  BrowserPageTarget target;
  std::string snapshotID;
  std::string elementReference;
  std::vector<BrowserPageSelectOptionRequest> options;  // 1 to 64, in the program's order
  friend bool operator==(const BrowserPageSelectRequest&, const BrowserPageSelectRequest&) = default;
};

// One option of the control as observed.
struct BrowserPageSelectOptionState {
  std::int64_t index = 0;  // position in the control's option list
  std::string value;
  std::string label;
  bool disabled = false;
  bool selected = false;

  // {"index", "value", "label", "disabled", "selected"}.
  foundation::Json jsonValue() const;
};
bool operator==(const BrowserPageSelectOptionState& a, const BrowserPageSelectOptionState& b);

// The states that are selected, in order.
std::vector<BrowserPageSelectOptionState> selectedOptionStates(const std::vector<BrowserPageSelectOptionState>& options);

struct BrowserPageSelectControlBinding {
  bool multiple = false;
  bool required = false;
  bool visible = false;
  std::vector<BrowserPageSelectOptionState> options;  // all options in document order

  // {"nodeName": "select", "multiple", "required", "visible", "options"}.
  foundation::Json jsonValue() const;
  friend bool operator==(const BrowserPageSelectControlBinding&, const BrowserPageSelectControlBinding&) = default;
};

struct BrowserPageSelectBinding {
  BrowserPageActionElementBinding element;
  BrowserPageSelectControlBinding control;
  std::vector<BrowserPageSelectOptionRequest> requestedOptions;     // the request's, unchanged
  std::vector<BrowserPageSelectOptionState> resolvedOptions;         // to be selected, in the control's order

  // {"element", "control", "requestedOptions", "resolvedOptions"}.
  foundation::Json jsonValue() const;
  friend bool operator==(const BrowserPageSelectBinding&, const BrowserPageSelectBinding&) = default;
};

}  // namespace browser_provider
