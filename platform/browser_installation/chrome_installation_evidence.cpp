#include "platform/browser_installation/chrome_installation_evidence.hpp"

namespace platform {

foundation::Json BrowserChromeInstallationEvidence::jsonValue() const {
  return foundation::JsonObject{{"status", status}, {"profile", profile}, {"version", version}, {"reason", reason}};
}

foundation::Json BrowserChromeInstallationEvidence::diagnosticJSON() const {
  if (!diagnostic) return nullptr;
  foundation::JsonArray relatedPaths(diagnostic->relatedPaths.begin(), diagnostic->relatedPaths.end());
  foundation::JsonArray errors;
  for (const auto& failure : diagnostic->failures) {
    errors.emplace_back(foundation::JsonObject{{"domain", failure.domain},
                                               {"code", failure.code},
                                               {"description", failure.description},
                                               {"descriptionTruncated", failure.descriptionTruncated}});
  }
  return foundation::JsonObject{
      {"stage", diagnostic->stage},
      {"attemptedPath", diagnostic->attemptedPath ? foundation::Json(*diagnostic->attemptedPath) : foundation::Json()},
      {"relatedPaths", std::move(relatedPaths)},
      {"errors", std::move(errors)},
      {"underlyingErrorsTruncated", diagnostic->underlyingErrorsTruncated}};
}

}  // namespace platform
