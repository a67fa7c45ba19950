#pragma once
// "browser.locator.setChecked" checks or unchecks a checkable control found by a locator plan. Its
// binding keeps the plan itself with the role and name it matched, the frame path, the document and what
// was seen of the control; the executor resolves the plan again and acts only when it still fits.
#include <cstdint>
#include <optional>
#include <string>

#include "browser_provider/values/frame_scope/browser_locator_frame_scope.hpp"
#include "browser_provider/page_state/page_identity/browser_page_main_frame.hpp"
#include "browser_provider/page_state/page_identity/browser_page_target.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace browser_provider {

struct BrowserPageSetCheckedRequest {
  BrowserPageTarget target;
  foundation::Json locator;  // the validated locator plan, as the program passed it
  bool checked = false;
  bool force = false;
  std::int64_t timeoutMilliseconds = 3000;  // 0 to 3,000
};

// Raw values are the case names.
FOUNDATION_NAMED_ENUM(BrowserPageCheckedControlKind, nativeCheckbox, nativeRadio, ariaCheckbox, ariaMenuItemCheckbox,
                      ariaMenuItemRadio, ariaOption, ariaRadio, ariaSwitch, ariaTreeItem)

// A checked native radio cannot be unchecked; ARIA radios can.
bool isNativeRadio(BrowserPageCheckedControlKind kind);

struct BrowserPageCheckedControlBinding {
  BrowserPageCheckedControlKind kind = BrowserPageCheckedControlKind::nativeCheckbox;
  bool checked = false;
  std::string rawChecked;  // "true", "false" or "mixed", as the page reports it
  bool nativeIndeterminate = false;
  bool disabled = false;
  bool visible = false;

  // {"kind", "checked", "rawChecked", "nativeIndeterminate", "disabled", "visible"}.
  foundation::Json jsonValue() const;
  friend bool operator==(const BrowserPageCheckedControlBinding&, const BrowserPageCheckedControlBinding&) = default;
};

struct BrowserPageSetCheckedBinding {
  std::optional<BrowserLocatorFrameScope> frameScope;  // absent in the top document
  BrowserPageTarget target;
  foundation::Json locator;
  BrowserPageMainFrame mainFrame;
  std::string matchedRole;
  std::string matchedName;
  BrowserPageCheckedControlBinding control;
  bool checked = false;
  bool force = false;
  std::int64_t timeoutMilliseconds = 3000;

  // Every member; "frameScope" is null without a frame scope.
  foundation::Json jsonValue() const;
};

bool operator==(const BrowserPageSetCheckedBinding& a, const BrowserPageSetCheckedBinding& b);

}  // namespace browser_provider
