#include "app/shared_values/agent_submission_source.hpp"

namespace wayfern {

namespace {
constexpr std::string_view kTelemetryBrowserBundleIdentifier = "com.google.Chrome";
}  // namespace

std::string_view AgentSubmissionSourceSnapshot::telemetryEntryPoint() const {
  if (!companion_) return "home";
  if (companion_->bundleIdentifier == kTelemetryBrowserBundleIdentifier) return "companion_browser";
  return "companion_application";
}

std::map<std::string, std::string> AgentSubmissionSourceSnapshot::telemetryProperties() const {
  std::map<std::string, std::string> properties{{"entry_point", std::string(telemetryEntryPoint())}};
  if (companion_) {
    properties.emplace("app_bundle_id", companion_->bundleIdentifier);
    properties.emplace("app_name", companion_->applicationDisplayName);
  }
  return properties;
}

}  // namespace wayfern
