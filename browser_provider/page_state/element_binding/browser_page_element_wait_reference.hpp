#pragma once
// What an element wait needs of a snapshot element: the DOM node and the document it was seen in.
#include <cstdint>
#include <string>

#include "browser_provider/page_state/page_identity/browser_page_target.hpp"

namespace browser_provider {

struct BrowserPageElementWaitReference {
  std::string snapshotID;
  std::string elementReference;
  BrowserPageTarget target;
  std::string frameID;
  std::string loaderID;
  std::string documentURL;
  std::int64_t backendDOMNodeID = 0;

  friend bool operator==(const BrowserPageElementWaitReference&, const BrowserPageElementWaitReference&) = default;
};

}  // namespace browser_provider
