#pragma once
// What one round of sending the analytics store did.
#include <cstddef>
#include <optional>

#include "platform/analytics/analytics_upload_failure.hpp"

namespace platform {

struct AnalyticsUploadRound {
  std::size_t recordsSent = 0;     // accepted by the collector and gone from the store
  std::size_t recordsDropped = 0;  // longer than a request may be, gone from the store unsent
  std::optional<AnalyticsUploadFailure> failure = std::nullopt;  // what ended the round early
  friend bool operator==(const AnalyticsUploadRound&, const AnalyticsUploadRound&) = default;
};

}  // namespace platform
