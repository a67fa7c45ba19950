#pragma once
// The exact file input an upload is bound to: the chooser the page opened, in the document that opened
// it, observed by one program invocation.
#include <cstdint>
#include <string>

#include "browser_provider/page_state/page_identity/browser_page_main_frame.hpp"
#include "browser_provider/page_state/page_identity/browser_page_target.hpp"
#include "foundation/json/json.hpp"

namespace browser_provider {

struct BrowserFileChooserBinding {
  std::string identifier;  // the file chooser id handed to the program
  std::string invocationID;
  BrowserPageTarget target;
  BrowserPageMainFrame sourceDocument;
  std::int64_t backendDOMNodeID = 0;
  bool isMultiple = false;

  // {"fileChooserId", "target", "sourceDocument", "backendDOMNodeId", "isMultiple"}; the invocation is
  // not rendered.
  foundation::Json jsonValue() const;

  friend bool operator==(const BrowserFileChooserBinding&, const BrowserFileChooserBinding&) = default;
};

// A chooser kept for development uploads.
struct BrowserDevelopmentFileChooser {
  BrowserFileChooserBinding binding;
  std::string browserSessionID;
  friend bool operator==(const BrowserDevelopmentFileChooser&, const BrowserDevelopmentFileChooser&) = default;
};

}  // namespace browser_provider
