#include "platform/analytics/analytics_upload_options.hpp"

#include <algorithm>

namespace platform {

std::chrono::milliseconds analyticsUploadDelay(const AnalyticsUploadOptions& options, int failedRounds) {
  const std::chrono::milliseconds ceiling = std::max(options.interval, options.maximumBackOff);
  std::chrono::milliseconds delay = options.interval;
  for (int round = 0; round < failedRounds && delay < ceiling; ++round) delay *= 2;
  return std::min(delay, ceiling);
}

}  // namespace platform
