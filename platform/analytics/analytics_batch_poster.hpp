#pragma once
// Posts batches of analytics records to the collector over HTTP(S), one at a time, reusing the
// connection. Only the configured endpoint is ever contacted: no redirect is followed, no proxy from
// the environment is used, and no other scheme is allowed. Each post ends within the request
// time-out, and at once when `stop` is called from another thread.
#include <chrono>
#include <expected>
#include <mutex>
#include <string_view>

#include "platform/analytics/analytics_upload_endpoint.hpp"
#include "platform/analytics/analytics_upload_failure.hpp"
#include "platform/http/http_transfer_thread.hpp"

namespace platform {

namespace http {
class HttpBlockingExchange;
}

class AnalyticsBatchPoster {
 public:
  AnalyticsBatchPoster(const AnalyticsUploadEndpoint& endpoint, std::chrono::milliseconds requestTimeout);
  AnalyticsBatchPoster(const AnalyticsBatchPoster&) = delete;
  AnalyticsBatchPoster& operator=(const AnalyticsBatchPoster&) = delete;

  // Posts `body` (JSON lines) and succeeds when the collector answers 2xx. One thread at a time.
  std::expected<void, AnalyticsUploadFailure> post(std::string_view body);

  // Any thread: the post in flight ends as `stopped`, and so does every later one.
  void stop();

 private:
  std::string url_;
  std::chrono::milliseconds requestTimeout_;
  http::HttpTransferThread transfers_;
  std::mutex mutex_;
  bool stopped_ = false;
  http::HttpBlockingExchange* inFlight_ = nullptr;
};

}  // namespace platform
