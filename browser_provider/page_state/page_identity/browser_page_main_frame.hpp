#pragma once
// The document a tab's main frame shows: a navigation changes the URL, a reload or a new document for
// the same URL changes the loader id.
#include <string>

#include "foundation/json/json_coding.hpp"

namespace browser_provider {

struct BrowserPageMainFrame {
  std::string frameID;
  std::string loaderID;
  std::string url;

  // {"frameId", "loaderId", "url"}.
  foundation::Json jsonValue() const;

  friend bool operator==(const BrowserPageMainFrame&, const BrowserPageMainFrame&) = default;
};

foundation::Json toJSON(const BrowserPageMainFrame& mainFrame);
foundation::Decoded<BrowserPageMainFrame> fromJSON(const foundation::Json& json,
                                                   foundation::JsonTag<BrowserPageMainFrame>);

}  // namespace browser_provider
