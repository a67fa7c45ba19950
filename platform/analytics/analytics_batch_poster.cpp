#include "platform/analytics/analytics_batch_poster.hpp"

#include "platform/http/http_exchange.hpp"

namespace platform {
namespace {

// Beyond the request time-out the library enforces, before the wait gives up on it.
constexpr std::chrono::seconds kPostWaitGrace{1};

AnalyticsUploadFailure failureOf(const http::HttpTransferOutcome& outcome) {
  if (outcome.failure() == http::HttpTransferFailure::timedOut) return {AnalyticsUploadFailure::Kind::timedOut};
  return {AnalyticsUploadFailure::Kind::unreachable, outcome.code};
}

}  // namespace

AnalyticsBatchPoster::AnalyticsBatchPoster(const AnalyticsUploadEndpoint& endpoint,
                                           std::chrono::milliseconds requestTimeout)
    : url_(endpoint.url()), requestTimeout_(requestTimeout) {}

void AnalyticsBatchPoster::stop() {
  const std::lock_guard lock(mutex_);
  stopped_ = true;
  if (inFlight_ != nullptr) inFlight_->cancel();
}

std::expected<void, AnalyticsUploadFailure> AnalyticsBatchPoster::post(std::string_view body) {
  {
    const std::lock_guard lock(mutex_);
    if (stopped_) return std::unexpected(AnalyticsUploadFailure{AnalyticsUploadFailure::Kind::stopped});
  }
  http::HttpTransferRequest request{
      .method = "POST",
      .url = url_,
      // The body follows at once, without waiting for a "100 Continue".
      .headerLines = {"Content-Type: application/x-ndjson", "Expect:"},
      .body = std::string(body),
  };
  // The records go to the configured endpoint and nowhere else, whatever proxy the environment names.
  request.profile.proxy = http::HttpProxy::direct();
  request.profile.connectTimeout = requestTimeout_;
  request.profile.totalTimeout = requestTimeout_;
  http::HttpBlockingExchange exchange(transfers_.multi(), std::move(request), http::HttpBodyLimit::discarded());
  {
    const std::lock_guard lock(mutex_);
    inFlight_ = &exchange;
    if (stopped_) exchange.cancel();
  }
  const auto result = exchange.wait(std::chrono::steady_clock::now() + requestTimeout_ + kPostWaitGrace);
  {
    const std::lock_guard lock(mutex_);
    inFlight_ = nullptr;
    if (stopped_) return std::unexpected(AnalyticsUploadFailure{AnalyticsUploadFailure::Kind::stopped});
  }
  if (!result.outcome.succeeded()) return std::unexpected(failureOf(result.outcome));
  const long status = result.outcome.status;
  if (status < 200 || status > 299) return std::unexpected(AnalyticsUploadFailure{AnalyticsUploadFailure::Kind::rejected, status});
  return {};
}

}  // namespace platform
