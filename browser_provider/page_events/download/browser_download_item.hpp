#pragma once
// One download as the browser's downloads interface reports it, and the object a program receives
// when its download wait completes: content from the browser, which the model must not trust.
#include <cstdint>
#include <optional>
#include <string>

#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

struct BrowserDownloadItem {
  std::int64_t identifier = 0;
  std::string url;
  std::optional<std::string> finalURL;  // after redirects, when reported
  std::string filename;                 // the local path as the browser reports it
  std::optional<std::string> mime;
  std::string state;   // "in_progress", "complete" or "interrupted"
  std::string danger;  // the browser's danger classification
  std::int64_t totalBytes = 0;
  std::int64_t fileSize = 0;
  bool exists = false;

  // Fourteen members: the item's ten ("finalUrl" and "mime" null when absent) and "contentTrust"
  // "untrustedBrowserContent", an empty "uncertainty", no "availableNextSteps", "decisionRequired" false.
  BrowserProgramJSONValue jsonValue() const;

  friend bool operator==(const BrowserDownloadItem&, const BrowserDownloadItem&) = default;
};

}  // namespace browser_provider
