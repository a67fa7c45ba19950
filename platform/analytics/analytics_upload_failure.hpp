#pragma once
// Why sending the analytics store stopped. The records it did not send stay in the store. The texts
// never name the endpoint, whose URL may carry credentials.
#include <string>

namespace platform {

struct AnalyticsUploadFailure {
  enum class Kind {
    rejected,     // the collector answered with a status other than 2xx (`code` is the status)
    timedOut,     // no complete answer within the request time-out
    unreachable,  // connecting or the transfer failed (`code` is the HTTP library's error code)
    stopped,      // the store is closing; the request in flight was abandoned
    store,        // the store's files could not be read or changed (`code` is the system error number)
  };

  Kind kind;
  long code = 0;

  std::string describe() const;
  friend bool operator==(const AnalyticsUploadFailure&, const AnalyticsUploadFailure&) = default;
};

}  // namespace platform
