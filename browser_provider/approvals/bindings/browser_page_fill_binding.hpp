#pragma once
// A fill writes a text into one editable control: "browser.page.fill" and "browser.locator.fill" replace
// its content, "browser.locator.type" appends to it. The binding freezes the element and what was seen of
// the control; the executor refuses a control that no longer matches.
#include <cstdint>
#include <optional>
#include <string>

#include "browser_provider/page_state/element_binding/browser_page_action_element_binding.hpp"
#include "browser_provider/page_state/page_identity/browser_page_target.hpp"

namespace browser_provider {

// "browser.page.fill" only; the locator calls carry their plan instead.
struct BrowserPageFillRequest {
  BrowserPageTarget target;
  std::string snapshotID;
  std::string elementReference;
  std::string value;
};

bool operator==(const BrowserPageFillRequest& a, const BrowserPageFillRequest& b);

// Raw values are the case names.
FOUNDATION_NAMED_ENUM(BrowserPageFillMode, replace, append)
FOUNDATION_NAMED_ENUM(BrowserPageFillControlKind, input, textarea, contentEditable)

struct BrowserPageFillControlBinding {
  BrowserPageFillControlKind kind = BrowserPageFillControlKind::input;
  std::string nodeName;
  std::optional<std::string> inputType;       // kind input only
  std::optional<std::int64_t> maximumLength;  // when the page reports one; never for contentEditable
  bool sensitive = false;                     // an input of type "password"

  // {"kind", "nodeName", "sensitive"} and "inputType", "maximumLength" only when present.
  foundation::Json jsonValue() const;
};

bool operator==(const BrowserPageFillControlBinding& a, const BrowserPageFillControlBinding& b);

struct BrowserPageFillBinding {
  BrowserPageActionElementBinding element;
  BrowserPageFillControlBinding control;
  std::string value;  // the request's text, unchanged; only the approval's texts redact it
  BrowserPageFillMode mode = BrowserPageFillMode::replace;

  // {"element", "control", "value", "mode"}.
  foundation::Json jsonValue() const;
};

bool operator==(const BrowserPageFillBinding& a, const BrowserPageFillBinding& b);

}  // namespace browser_provider
