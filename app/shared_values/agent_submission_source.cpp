#include "app/shared_values/agent_submission_source.hpp"

#include "app/shared_values/chrome_distributions/browser_distribution_table.hpp"

namespace wayfern {

std::string_view AgentSubmissionSourceSnapshot::telemetryEntryPoint() const {
  if (!companion_) return "home";
  // Google Chrome, by the design's identifier or by the names its windows carry on this desktop.
  if (BrowserDistributionTable::distributionOf(companion_->bundleIdentifier) ==
      CorvaneZurireviChromeDistribution::stable) {
    return "companion_browser";
  }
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
