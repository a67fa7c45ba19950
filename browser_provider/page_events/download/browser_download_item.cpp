#include "browser_provider/page_events/download/browser_download_item.hpp"

namespace browser_provider {

namespace {

foundation::Json textOrNull(const std::optional<std::string>& text) {
  return text ? foundation::Json(*text) : foundation::Json(nullptr);
}

}  // namespace

BrowserProgramJSONValue BrowserDownloadItem::jsonValue() const {
  return foundation::JsonObject{
      {"availableNextSteps", foundation::JsonArray{}},
      {"contentTrust", "untrustedBrowserContent"},
      {"danger", danger},
      {"decisionRequired", false},
      {"downloadId", identifier},
      {"exists", exists},
      {"fileSize", fileSize},
      {"filename", filename},
      {"finalUrl", textOrNull(finalURL)},
      {"mime", textOrNull(mime)},
      {"state", state},
      {"totalBytes", totalBytes},
      {"uncertainty", foundation::JsonArray{}},
      {"url", url},
  };
}

}  // namespace browser_provider
