#pragma once
// Posts batches of analytics records to the collector over HTTP(S) with libcurl, one at a time, on
// one reused connection. Only the configured endpoint is ever contacted: no redirect is followed,
// no proxy from the environment is used, and no other scheme is allowed. Each post ends within the
// request time-out, and at once when `stop` is called from another thread.
#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <expected>
#include <string_view>

#include "platform/analytics/analytics_upload_endpoint.hpp"
#include "platform/analytics/analytics_upload_failure.hpp"

namespace platform {

class AnalyticsBatchPoster {
 public:
  AnalyticsBatchPoster(const AnalyticsUploadEndpoint& endpoint, std::chrono::milliseconds requestTimeout);
  ~AnalyticsBatchPoster();
  AnalyticsBatchPoster(const AnalyticsBatchPoster&) = delete;
  AnalyticsBatchPoster& operator=(const AnalyticsBatchPoster&) = delete;

  // Posts `body` (JSON lines) and succeeds when the collector answers 2xx. One thread at a time.
  std::expected<void, AnalyticsUploadFailure> post(std::string_view body);

  // Any thread: the post in flight ends as `stopped`, and so does every later one.
  void stop();

 private:
  std::expected<void, AnalyticsUploadFailure> transfer();

  CURLM* multi_;
  CURL* easy_;
  curl_slist* headers_;
  std::atomic<bool> stopped_ = false;
};

}  // namespace platform
