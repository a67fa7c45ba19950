#include "platform/analytics/analytics_upload_failure.hpp"

#include <cstring>

#include "platform/http/http_transfer_outcome.hpp"

namespace platform {

std::string AnalyticsUploadFailure::describe() const {
  switch (kind) {
    case Kind::rejected: return "the collector answered with HTTP status " + std::to_string(code);
    case Kind::timedOut: return "the collector did not answer in time";
    // The library's text for its code: generic, without the host or the URL.
    case Kind::unreachable:
      return std::string("the collector could not be reached: ") + http::httpTransferCodeText(static_cast<int>(code));
    case Kind::stopped: return "the analytics store closed while sending";
    case Kind::store: return std::string("the analytics store could not be read or changed: ") + std::strerror(static_cast<int>(code));
  }
  return "sending the analytics store failed";
}

}  // namespace platform
