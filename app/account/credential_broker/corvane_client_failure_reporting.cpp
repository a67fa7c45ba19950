#include "app/account/credential_broker/corvane_client_failure_reporting.hpp"

#include <string>

#include "app/feedback_telemetry/telemetry/non_fatal_error_recorder.hpp"
#include "foundation/text/failure_text.hpp"

namespace wayfern {

void recordUnreportedClientFailure(const CorvaneClientFailure& failure, std::string_view operation) {
  using Case = CorvaneClientFailure::Case;
  switch (failure.kind()) {
    case Case::transport:
    case Case::rejected:
    case Case::decodingFailed:
    case Case::apiRejected: return;
    default: break;
  }
  const std::string plain(failure.code());
  recordNonFatalError(reportableErrorFromTextForms(plain, foundation::qualifiedText("CorvaneClientFailure", plain),
                                                   static_cast<std::int64_t>(failure.kind())),
                      "corvane_api", {{"operation", std::string(operation)}});
}

}  // namespace wayfern
