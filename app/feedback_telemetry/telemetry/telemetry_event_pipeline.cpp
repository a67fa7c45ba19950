#include "app/feedback_telemetry/telemetry/telemetry_event_pipeline.hpp"

#include <algorithm>
#include <string>

#include "app/feedback_telemetry/feedback/redaction/redaction.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_error_reporting_queue.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_preparation.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"
#include "platform/analytics/analytics_crash_client.hpp"

namespace wayfern {
namespace {

bool isScalar(const foundation::Json& value) {
  return value.kind() != foundation::Json::Kind::array && value.kind() != foundation::Json::Kind::object;
}

}  // namespace

void logTelemetryEvent(std::string_view name, TelemetryParameters parameters) {
  const auto client = platform::sharedAnalyticsCrashClient();
  if (!client) return;
  parameters.insert_or_assign("schema_version", kTelemetrySchemaVersion);
  parameters.insert_or_assign("service_environment", std::string(kTelemetryServiceEnvironment));
  const bool flat = std::ranges::all_of(parameters, [](const auto& entry) { return isScalar(entry.second); });
  foundation::Json stamped(std::move(parameters));
  const auto text = foundation::writeJson(stamped);
  if (!text || !foundation::text::isValidUTF8(*text)) return;
  const std::string maskedText = redactSensitiveText(*text, true);
  // Unmasked flat parameters are what their text reads back as (numbers are written to read back
  // exactly), so the text is read again only when masking changed it. Masking that breaks the JSON
  // drops the event rather than sending damaged data.
  if (maskedText != *text || !flat) {
    auto masked = foundation::readJson(maskedText);
    if (!masked || masked->ifObject() == nullptr) return;
    stamped = std::move(*masked);
  }
  auto parts = prepareTelemetryEventParts(
      name, std::move(*stamped.ifObject()),
      [name](const std::string& diagnosticID, const TelemetryFullValues& fullValues) {
        CorvaneTalvoErrorReportingQueue::shared().submit(
            [fullValues, diagnosticID, eventName = std::string(name)](RedactedCrashReporter& reporter) {
              logTruncatedTelemetryFields(reporter, fullValues, diagnosticID, eventName);
            });
      });
  for (auto& part : parts) client->logEvent(part.name, std::move(part.parameters));
}

}  // namespace wayfern
