#pragma once
// What a job on the error-reporting queue hands to the crash-report client. Every text passes the
// secrets-only redaction on the way, whoever built it and from whatever outside text: no report or
// log line reaches the client with a credential in it. This is the queue's rule, so a later caller
// cannot forget it. Redacting a redacted text changes nothing, so reports that masked their parts
// already (in full mode where they chose) come through as they were.
#include <memory>
#include <string_view>

#include "platform/analytics/analytics_crash_client.hpp"

namespace wayfern {

class RedactedCrashReporter {
 public:
  // Without a client (none configured yet) everything is dropped.
  explicit RedactedCrashReporter(std::shared_ptr<platform::AnalyticsCrashClient> client);

  void appendLog(std::string_view line);
  void recordNonFatal(platform::NonFatalExceptionModel model);

 private:
  std::shared_ptr<platform::AnalyticsCrashClient> client_;
};

}  // namespace wayfern
