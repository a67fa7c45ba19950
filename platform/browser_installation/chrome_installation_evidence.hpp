#pragma once
// What an inspection of the local Chrome installation concluded about the extension in the inspected
// profile, with the diagnostic of the step that concluded it. Setup requests carry it and compare it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/json/json.hpp"

namespace platform {

struct BrowserChromeInstallationDiagnostic {
  struct Failure {
    std::string domain;
    std::int64_t code = 0;
    std::string description;  // the first 2,048 user-perceived characters
    bool descriptionTruncated = false;
    friend bool operator==(const Failure&, const Failure&) = default;
  };

  std::string stage;
  std::optional<std::string> attemptedPath;
  std::vector<std::string> relatedPaths;
  std::vector<Failure> failures;  // outermost first, at most 4
  bool underlyingErrorsTruncated = false;
  friend bool operator==(const BrowserChromeInstallationDiagnostic&,
                         const BrowserChromeInstallationDiagnostic&) = default;
};

struct BrowserChromeInstallationEvidence {
  // "unknown", "missing", "reinstall_required", "update_required", "disabled" or "installed".
  std::string status;
  std::string profile;
  std::string version;
  std::string reason;
  std::optional<BrowserChromeInstallationDiagnostic> diagnostic;

  // {"status", "profile", "version", "reason"}; the diagnostic is left out.
  foundation::Json jsonValue() const;
  // {"stage", "attemptedPath", "relatedPaths", "errors", "underlyingErrorsTruncated"}, or null without one.
  foundation::Json diagnosticJSON() const;

  friend bool operator==(const BrowserChromeInstallationEvidence&, const BrowserChromeInstallationEvidence&) = default;
};

}  // namespace platform
