#pragma once
// The exact element of a page-changing action: the node in the document of the tab it was resolved in.
// An approval records one; the action runs only when the binding resolved again is equal to it.
#include <cstdint>
#include <optional>
#include <string>

#include "browser_provider/values/frame_scope/browser_locator_frame_scope.hpp"
#include "browser_provider/page_state/page_identity/browser_page_main_frame.hpp"
#include "browser_provider/page_state/page_identity/browser_page_target.hpp"
#include "foundation/text/case_name.hpp"

namespace browser_provider {

// How a binding was obtained; raw values are the case names.
FOUNDATION_NAMED_ENUM(BrowserPageActionElementResolutionKind, snapshotReference, locator)

struct BrowserPageActionElementBinding {
  std::string snapshotID;
  std::string elementReference;
  BrowserPageTarget target;
  BrowserPageMainFrame mainFrame;
  std::string accessibilityNodeID;
  std::int64_t backendDOMNodeID = 0;
  std::string role;
  std::string name;
  BrowserPageActionElementResolutionKind resolutionKind = BrowserPageActionElementResolutionKind::snapshotReference;
  std::optional<BrowserLocatorFrameScope> frameScope;

  // {"snapshotId", "elementRef", "mainFrame", "accessibilityNodeId", "backendDOMNodeId", "role", "name"}
  // and "frameScope" only when there is one; the target and the resolution kind are not written.
  foundation::Json jsonValue() const;
};

// Every field equal; the role and the name (page texts) by canonical equivalence, the identifiers exactly.
bool isEqual(const BrowserPageActionElementBinding& a, const BrowserPageActionElementBinding& b);
inline bool operator==(const BrowserPageActionElementBinding& a, const BrowserPageActionElementBinding& b) {
  return isEqual(a, b);
}

// Page texts (roles, names, values, labels) compare by canonical equivalence wherever a binding holds them.
bool equalPageText(const std::string& a, const std::string& b);

}  // namespace browser_provider
