#include "app/feedback_telemetry/telemetry/redacted_crash_reporter.hpp"

#include "app/feedback_telemetry/feedback/redaction/redaction.hpp"

namespace wayfern {

RedactedCrashReporter::RedactedCrashReporter(std::shared_ptr<platform::AnalyticsCrashClient> client)
    : client_(std::move(client)) {}

void RedactedCrashReporter::appendLog(std::string_view line) {
  if (client_) client_->appendLog(redactSensitiveText(line, true));
}

void RedactedCrashReporter::recordNonFatal(platform::NonFatalExceptionModel model) {
  if (!client_) return;
  model.name = redactSensitiveText(model.name, true);
  model.reason = redactSensitiveText(model.reason, true);
  client_->recordNonFatal(model);
}

}  // namespace wayfern
