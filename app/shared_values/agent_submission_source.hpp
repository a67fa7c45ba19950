#pragma once
// Where a submitted message came from: a companion panel attached to another application's window,
// or no companion at all (the application's home).
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "app/shared_values/companion_activation_id.hpp"
#include "app/windows/observation_model/window_identity.hpp"

namespace wayfern {

struct AgentCompanionSubmissionSource {
  CompanionActivationID activationID;
  WindowIdentity windowIdentity;
  std::string applicationDisplayName;
  std::string bundleIdentifier;
  friend bool operator==(const AgentCompanionSubmissionSource&, const AgentCompanionSubmissionSource&) = default;
};

class AgentSubmissionSourceSnapshot {
 public:
  static AgentSubmissionSourceSnapshot none() { return AgentSubmissionSourceSnapshot(std::nullopt); }
  static AgentSubmissionSourceSnapshot companion(AgentCompanionSubmissionSource source) {
    return AgentSubmissionSourceSnapshot(std::move(source));
  }

  // The companion source, or nullptr for `none`.
  const AgentCompanionSubmissionSource* companionSource() const { return companion_ ? &*companion_ : nullptr; }

  // "home" without a companion; "companion_browser" when the companion sits on Google Chrome
  // ("com.google.Chrome" or one of the names Chrome's windows carry here, the browser distribution
  // table's); "companion_application" otherwise.
  std::string_view telemetryEntryPoint() const;
  // "entry_point" and, for a companion source, "app_bundle_id" and "app_name", as the source holds
  // them: the telemetry service sanitises parameters before it sends them.
  std::map<std::string, std::string> telemetryProperties() const;

  friend bool operator==(const AgentSubmissionSourceSnapshot&, const AgentSubmissionSourceSnapshot&) = default;

 private:
  explicit AgentSubmissionSourceSnapshot(std::optional<AgentCompanionSubmissionSource> companion)
      : companion_(std::move(companion)) {}
  std::optional<AgentCompanionSubmissionSource> companion_;
};

}  // namespace wayfern
