#include "app/shell/composition/analytics_configuration.hpp"

#include "app/feedback_telemetry/telemetry/crash_report_context.hpp"
#include "platform/analytics/local_analytics_crash_client.hpp"

namespace wayfern {

std::optional<std::string> configureAnalyticsAndCrashReporting(const platform::ApplicationLocations& locations) {
  if (platform::sharedAnalyticsCrashClient()) return std::nullopt;
  auto directory = platform::LocalAnalyticsCrashClient::defaultDirectory(locations);
  if (!directory) return "the analytics location is unavailable: " + directory.error().describe();
  auto client = platform::LocalAnalyticsCrashClient::open(*directory);
  if (!client) return "the analytics store cannot be opened: " + client.error().describe();
  // Another thread may have configured one meanwhile; that one stays, untouched.
  if (!platform::configureSharedAnalyticsCrashClient(*client)) return std::nullopt;
  configureCrashReportContext();
  (*client)->setAnalyticsCollectionEnabled(true);
  (*client)->setCrashCollectionEnabled(true);
  return std::nullopt;
}

}  // namespace wayfern
