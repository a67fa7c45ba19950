#include "app/feedback_telemetry/telemetry/crash_report_context.hpp"

#include "app/feedback_telemetry/feedback/response_feedback_environment.hpp"
#include "platform/analytics/analytics_crash_client.hpp"
#include "platform/system_information.hpp"

namespace wayfern {
namespace {

// The agent runtime version this application is built with.
constexpr std::string_view kRuntimeVersion = "0.156.0";

}  // namespace

CrashReportContext crashReportContext() {
  const std::string language = platform::currentLocaleIdentifier();
  const auto environment = ResponseFeedbackEnvironment::current(language);
  return {
      {"app_version", environment.version},
      {"app_build", environment.build},
      {"service_environment", environment.serviceEnvironment},
      {"macos_version", environment.systemVersion},
      {"macos_build", environment.systemBuild},
      {"architecture", environment.architecture},
      {"language", environment.language},
      {"timezone", platform::currentTimeZoneIdentifier()},
      {"runtime_version", std::string(kRuntimeVersion)},
      {"processor_count", std::to_string(platform::processorCount())},
      {"physical_memory_bytes", std::to_string(platform::physicalMemoryBytes())},
  };
}

void configureCrashReportContext() {
  const auto client = platform::sharedAnalyticsCrashClient();
  if (!client) return;
  client->setCrashUserID("");
  client->setCustomKeys(crashReportContext());
}

}  // namespace wayfern
