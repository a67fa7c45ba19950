#include "app/account/account_client/api/corvane_url_session.hpp"

#include <curl/curl.h>

#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/system/system_error.hpp>

#include <atomic>
#include <mutex>

#include "foundation/concurrency/one_shot.hpp"

namespace wayfern {
namespace {

using SessionOutcome = std::expected<CorvaneHTTPResponse, URLLoadingError>;

// Transfers that may run at once; more wait for a free thread.
constexpr std::size_t kSessionTransferThreads = 4;
// The longest wait for the transfer's sockets before the loop looks again; libcurl shortens it to its
// own timers, and a cancellation ends it at once.
constexpr int kSessionPollMilliseconds = 1000;

void initialiseTransferLibraryOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isSafeHeaderText(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

struct EasyHandleDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiHandleDeleter {
  void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

struct CorvaneURLSession::Transfers {
  boost::asio::thread_pool pool{kSessionTransferThreads};
};

namespace {

// One exchange, shared by the awaiting coroutine and the thread that runs it.
class SessionExchange {
 public:
  SessionExchange(CorvaneHTTPRequest request, std::size_t bodyLimit, const CorvaneURLSessionConfiguration& configuration)
      : request_(std::move(request)), bodyLimit_(bodyLimit), configuration_(configuration) {}

  foundation::OneShot<SessionOutcome>& outcome() { return outcome_; }

  // Any thread: the transfer ends at its next look, at once when it is waiting for its sockets.
  void cancel() {
    cancelled_ = true;
    const std::lock_guard lock(multiLock_);
    if (multi_ != nullptr) curl_multi_wakeup(multi_);
  }

  SessionOutcome run() {
    if (!CorvaneURLSession::isSendable(request_)) {
      return std::unexpected(URLLoadingError{URLLoadingError::unsupportedURL, "a header holds a line break"});
    }
    std::unique_ptr<CURLM, MultiHandleDeleter> multi(curl_multi_init());
    std::unique_ptr<CURL, EasyHandleDeleter> easy(curl_easy_init());
    std::unique_ptr<curl_slist, HeaderListDeleter> headers;
    std::unique_ptr<curl_slist, HeaderListDeleter> connectTo;
    if (!multi || !easy) return std::unexpected(URLLoadingError::fromTransferResult(CURLE_FAILED_INIT));
    for (const auto& [name, value] : request_.headers) {
      headers.reset(curl_slist_append(headers.release(), (name + ": " + value).c_str()));
    }
    // The body follows at once, without waiting for a "100 Continue".
    headers.reset(curl_slist_append(headers.release(), "Expect:"));
    for (const auto& entry : configuration_.connectTo) {
      connectTo.reset(curl_slist_append(connectTo.release(), entry.c_str()));
    }
    configure(easy.get(), headers.get(), connectTo.get());
    {
      const std::lock_guard lock(multiLock_);
      multi_ = multi.get();
    }
    SessionOutcome outcome = transfer(multi.get(), easy.get());
    {
      const std::lock_guard lock(multiLock_);
      multi_ = nullptr;
    }
    curl_multi_remove_handle(multi.get(), easy.get());
    return outcome;
  }

 private:
  static std::size_t receiveBody(char* data, std::size_t size, std::size_t count, void* context) {
    auto* exchange = static_cast<SessionExchange*>(context);
    const std::size_t length = size * count;
    std::string& body = exchange->response_.body;
    // Keep one byte beyond the limit, so the answer is known to be too large, then stop reading.
    const std::size_t room = exchange->bodyLimit_ + 1 - body.size();
    body.append(data, std::min(length, room));
    if (length >= room) {
      exchange->response_.bodyExceedsLimit = true;
      return CURL_WRITEFUNC_ERROR;
    }
    return length;
  }

  void configure(CURL* easy, curl_slist* headers, curl_slist* connectTo) {
    curl_easy_setopt(easy, CURLOPT_URL, request_.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(configuration_.requestTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(configuration_.resourceTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &SessionExchange::receiveBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    if (connectTo != nullptr) curl_easy_setopt(easy, CURLOPT_CONNECT_TO, connectTo);
    if (configuration_.certificateAuthorityFile) {
      curl_easy_setopt(easy, CURLOPT_CAINFO, configuration_.certificateAuthorityFile->c_str());
    }
    if (request_.body) {
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body->size()));
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request_.body->data());
    }
    if (request_.method != "GET" && request_.method != "POST") {
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request_.method.c_str());
    }
  }

  SessionOutcome transfer(CURLM* multi, CURL* easy) {
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
      return std::unexpected(URLLoadingError::fromTransferResult(CURLE_FAILED_INIT));
    }
    for (;;) {
      if (cancelled_) return std::unexpected(URLLoadingError::fromTransferResult(CURLE_ABORTED_BY_CALLBACK));
      int running = 0;
      if (curl_multi_perform(multi, &running) != CURLM_OK) {
        return std::unexpected(URLLoadingError::fromTransferResult(CURLE_FAILED_INIT));
      }
      int queued = 0;
      while (const CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response_.statusCode);
        // A body cut at the limit is an answer, not a failed exchange.
        if (message->data.result != CURLE_OK && !response_.bodyExceedsLimit) {
          return std::unexpected(URLLoadingError::fromTransferResult(message->data.result));
        }
        return std::move(response_);
      }
      if (curl_multi_poll(multi, nullptr, 0, kSessionPollMilliseconds, nullptr) != CURLM_OK) {
        return std::unexpected(URLLoadingError::fromTransferResult(CURLE_FAILED_INIT));
      }
    }
  }

  CorvaneHTTPRequest request_;
  std::size_t bodyLimit_;
  const CorvaneURLSessionConfiguration& configuration_;
  CorvaneHTTPResponse response_;
  foundation::OneShot<SessionOutcome> outcome_;
  std::atomic<bool> cancelled_ = false;
  std::mutex multiLock_;
  CURLM* multi_ = nullptr;  // while the transfer runs
};

}  // namespace

bool CorvaneURLSession::isSendable(const CorvaneHTTPRequest& request) {
  for (const auto& [name, value] : request.headers) {
    if (!isSafeHeaderText(name) || !isSafeHeaderText(value) || name.find(':') != std::string::npos) return false;
  }
  return true;
}

CorvaneURLSession::CorvaneURLSession(CorvaneURLSessionConfiguration configuration)
    : configuration_(std::move(configuration)), transfers_(std::make_unique<Transfers>()) {
  initialiseTransferLibraryOnce();
}

CorvaneURLSession::~CorvaneURLSession() { transfers_->pool.join(); }

boost::asio::awaitable<std::expected<CorvaneHTTPResponse, URLLoadingError>> CorvaneURLSession::send(
    CorvaneHTTPRequest request, std::size_t bodyLimit) {
  auto exchange = std::make_shared<SessionExchange>(std::move(request), bodyLimit, configuration_);
  boost::asio::post(transfers_->pool, [exchange] { exchange->outcome().resume(exchange->run()); });
  try {
    co_return co_await exchange->outcome().wait();
  } catch (const boost::system::system_error& failure) {
    if (failure.code() != boost::asio::error::operation_aborted) throw;
  }
  // Cancelled: the transfer ends on its own thread, and nothing of it reaches the caller any more.
  exchange->cancel();
  co_return std::unexpected(URLLoadingError::fromTransferResult(CURLE_ABORTED_BY_CALLBACK));
}

}  // namespace wayfern
