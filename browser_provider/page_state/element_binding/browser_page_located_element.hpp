#pragma once
// The element a locator plan resolved to on the live page, before it is registered as a binding.
#include <cstdint>
#include <optional>
#include <string>

#include "browser_provider/values/frame_scope/browser_locator_frame_scope.hpp"
#include "browser_provider/page_state/page_identity/browser_page_main_frame.hpp"
#include "browser_provider/page_state/page_identity/browser_page_target.hpp"

namespace browser_provider {

struct BrowserPageLocatedElement {
  BrowserPageTarget target;
  BrowserPageMainFrame mainFrame;
  std::string accessibilityNodeID;
  std::int64_t backendDOMNodeID = 0;
  std::string role;
  std::string name;
  std::optional<BrowserLocatorFrameScope> frameScope;  // absent in the top document
};

// All seven fields equal, the role and the name by canonical equivalence.
bool isEqual(const BrowserPageLocatedElement& a, const BrowserPageLocatedElement& b);
inline bool operator==(const BrowserPageLocatedElement& a, const BrowserPageLocatedElement& b) {
  return isEqual(a, b);
}

}  // namespace browser_provider
