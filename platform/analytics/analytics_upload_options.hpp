#pragma once
// How the analytics store sends what it keeps to a collector.
#include <chrono>
#include <cstddef>

#include "platform/analytics/analytics_upload_endpoint.hpp"

namespace platform {

struct AnalyticsUploadOptions {
  AnalyticsUploadEndpoint endpoint;
  // One request's body: whole records, one JSON line each. A single record longer than this can never
  // be sent and is dropped from the store.
  std::size_t maximumRequestBytes = 1024 * 1024;
  // From the start of connecting to the end of the answer.
  std::chrono::milliseconds requestTimeout = std::chrono::seconds(30);
  // Between rounds of sending; after rounds that failed, the wait doubles each time up to the maximum.
  std::chrono::milliseconds interval = std::chrono::minutes(5);
  std::chrono::milliseconds maximumBackOff = std::chrono::hours(1);
};

// The wait before the next round after `failedRounds` failed rounds in a row.
std::chrono::milliseconds analyticsUploadDelay(const AnalyticsUploadOptions& options, int failedRounds);

}  // namespace platform
