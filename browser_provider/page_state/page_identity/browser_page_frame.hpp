#pragma once
// One frame of a tab as a frame listing reports it; only the root is the main frame.
#include <string>

#include "browser_provider/page_state/page_identity/browser_page_main_frame.hpp"

namespace browser_provider {

struct BrowserPageFrame {
  std::string frameID;
  std::string loaderID;
  std::string url;
  bool isMain = false;

  // The document the frame shows; the main-frame flag is no part of it.
  BrowserPageMainFrame document() const { return {frameID, loaderID, url}; }

  friend bool operator==(const BrowserPageFrame&, const BrowserPageFrame&) = default;
};

}  // namespace browser_provider
