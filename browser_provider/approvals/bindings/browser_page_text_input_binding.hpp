#pragma once
// "browser.page.typeText" inserts a text at the tab's current focus; the binding adds the document shown
// when the user approved, so the text never goes into a page that navigated or reloaded since.
#include <string>

#include "browser_provider/page_state/page_identity/browser_page_main_frame.hpp"
#include "browser_provider/page_state/page_identity/browser_page_target.hpp"

namespace browser_provider {

struct BrowserPageTextInputRequest {
  BrowserPageTarget target;
  std::string text;
};

struct BrowserPageTextInputBinding {
  BrowserPageTarget target;
  BrowserPageMainFrame sourceDocument;
  std::string text;  // the request's, unchanged

  // {"target", "sourceDocument", "text"}.
  foundation::Json jsonValue() const;
};

bool operator==(const BrowserPageTextInputBinding& a, const BrowserPageTextInputBinding& b);

}  // namespace browser_provider
