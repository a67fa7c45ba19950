#include "platform/analytics/analytics_batch_poster.hpp"

namespace platform {
namespace {

// The longest wait for the connection's sockets before the loop looks again; the library shortens
// it to its own timers, and `stop` and socket activity end it early.
constexpr int kPollMilliseconds = 1000;

std::size_t discardAnswer(char*, std::size_t size, std::size_t count, void*) { return size * count; }

void initialiseLibraryOnce() {
  static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)initialised;
}

AnalyticsUploadFailure failureOf(CURLcode code) {
  if (code == CURLE_OPERATION_TIMEDOUT) return {AnalyticsUploadFailure::Kind::timedOut};
  return {AnalyticsUploadFailure::Kind::unreachable, code};
}

}  // namespace

AnalyticsBatchPoster::AnalyticsBatchPoster(const AnalyticsUploadEndpoint& endpoint,
                                           std::chrono::milliseconds requestTimeout)
    : multi_((initialiseLibraryOnce(), curl_multi_init())), easy_(curl_easy_init()), headers_(nullptr) {
  headers_ = curl_slist_append(headers_, "Content-Type: application/x-ndjson");
  // The body follows at once, without waiting for a "100 Continue".
  headers_ = curl_slist_append(headers_, "Expect:");
  if (easy_ == nullptr) return;
  const long timeout = static_cast<long>(requestTimeout.count());
  curl_easy_setopt(easy_, CURLOPT_URL, endpoint.url().c_str());
  curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
  // The records go to the configured endpoint and nowhere else, whatever proxy the environment names.
  curl_easy_setopt(easy_, CURLOPT_PROXY, "");
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, timeout);
  curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, timeout);
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &discardAnswer);
  curl_easy_setopt(easy_, CURLOPT_POST, 1L);
}

AnalyticsBatchPoster::~AnalyticsBatchPoster() {
  if (easy_ != nullptr) curl_easy_cleanup(easy_);
  if (multi_ != nullptr) curl_multi_cleanup(multi_);
  curl_slist_free_all(headers_);
}

void AnalyticsBatchPoster::stop() {
  stopped_ = true;
  if (multi_ != nullptr) curl_multi_wakeup(multi_);
}

std::expected<void, AnalyticsUploadFailure> AnalyticsBatchPoster::post(std::string_view body) {
  if (stopped_) return std::unexpected(AnalyticsUploadFailure{AnalyticsUploadFailure::Kind::stopped});
  if (multi_ == nullptr || easy_ == nullptr || headers_ == nullptr) return std::unexpected(failureOf(CURLE_FAILED_INIT));
  curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, body.data());
  if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) return std::unexpected(failureOf(CURLE_FAILED_INIT));
  auto result = transfer();
  curl_multi_remove_handle(multi_, easy_);
  return result;
}

std::expected<void, AnalyticsUploadFailure> AnalyticsBatchPoster::transfer() {
  for (;;) {
    if (stopped_) return std::unexpected(AnalyticsUploadFailure{AnalyticsUploadFailure::Kind::stopped});
    int running = 0;
    if (curl_multi_perform(multi_, &running) != CURLM_OK) return std::unexpected(failureOf(CURLE_FAILED_INIT));
    int queued = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      if (message->data.result != CURLE_OK) return std::unexpected(failureOf(message->data.result));
      long status = 0;
      curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
      if (status < 200 || status > 299) {
        return std::unexpected(AnalyticsUploadFailure{AnalyticsUploadFailure::Kind::rejected, status});
      }
      return {};
    }
    if (running == 0) return std::unexpected(failureOf(CURLE_FAILED_INIT));
    if (curl_multi_poll(multi_, nullptr, 0, kPollMilliseconds, nullptr) != CURLM_OK) {
      return std::unexpected(failureOf(CURLE_FAILED_INIT));
    }
  }
}

}  // namespace platform
