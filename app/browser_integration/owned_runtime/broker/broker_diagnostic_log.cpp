#include "app/browser_integration/owned_runtime/broker/broker_diagnostic_log.hpp"

#include <algorithm>
#include <vector>

#include "app/feedback_telemetry/feedback/redaction/redaction.hpp"
#include "foundation/text/utf8.hpp"
#include "foundation/text/uuid.hpp"
#include "platform/system_log.hpp"

namespace wayfern {

void writeBrokerLogLine(platform::SystemLog& log, BrokerLogLevel level, std::string_view message) {
  std::string line = "ai.corvane.talvo BrowserConnection ";
  line += level == BrokerLogLevel::error ? "error: " : "default: ";
  line += message;
  log.write(line);
}

void logBrokerDiagnosticEvent(std::string_view event, bool error, std::string_view generation,
                              platform::SystemLog& log) {
  const std::string redacted = redactSensitiveText(event, /*secretsOnly=*/true);
  const std::vector<char32_t> scalars = foundation::text::scalars(redacted);
  const std::string eventID = foundation::Uuid::random().lowercaseText();
  const std::size_t parts =
      std::max<std::size_t>(1, (scalars.size() + kBrokerDiagnosticPartScalars - 1) / kBrokerDiagnosticPartScalars);
  for (std::size_t part = 0; part < parts; ++part) {
    std::string message = "generation=" + std::string(generation) + " event=" + eventID +
                          " part=" + std::to_string(part + 1) + "/" + std::to_string(parts) + " ";
    const std::size_t begin = part * kBrokerDiagnosticPartScalars;
    const std::size_t end = std::min(scalars.size(), begin + kBrokerDiagnosticPartScalars);
    for (std::size_t index = begin; index < end; ++index) foundation::text::appendUTF8(message, scalars[index]);
    writeBrokerLogLine(log, error ? BrokerLogLevel::error : BrokerLogLevel::standard, message);
  }
}

}  // namespace wayfern
