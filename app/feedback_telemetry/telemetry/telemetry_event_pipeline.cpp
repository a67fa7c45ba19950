#include "app/feedback_telemetry/telemetry/telemetry_event_pipeline.hpp"

#include <string>

#include "app/feedback_telemetry/feedback/redaction/redaction.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_error_reporting_queue.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_preparation.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"
#include "platform/analytics/analytics_crash_client.hpp"

namespace wayfern {

void logTelemetryEvent(std::string_view name, TelemetryParameters parameters) {
  const auto client = platform::sharedAnalyticsCrashClient();
  if (!client) return;
  parameters.insert_or_assign("schema_version", kTelemetrySchemaVersion);
  parameters.insert_or_assign("service_environment", std::string(kTelemetryServiceEnvironment));
  const auto text = foundation::writeJson(foundation::Json(std::move(parameters)));
  if (!text || !foundation::text::isValidUTF8(*text)) return;
  // Masking that breaks the JSON drops the event rather than sending damaged data.
  auto masked = foundation::readJson(redactSensitiveText(*text, true));
  if (!masked || masked->ifObject() == nullptr) return;
  const auto parts = prepareTelemetryEventParts(
      name, std::move(*masked->ifObject()),
      [name](const std::string& diagnosticID, const TelemetryFullValues& fullValues) {
        CorvaneTalvoErrorReportingQueue::shared().submit(
            [fullValues, diagnosticID, eventName = std::string(name)](RedactedCrashReporter& reporter) {
              logTruncatedTelemetryFields(reporter, fullValues, diagnosticID, eventName);
            });
      });
  for (const auto& part : parts) client->logEvent(part.name, part.parameters);
}

}  // namespace wayfern
