#include "app/account/account_client/api/corvane_url_session.hpp"

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include <mutex>

#include "foundation/concurrency/checked_condition_variable.hpp"
#include "platform/http/http_exchange.hpp"
#include "platform/http/http_transfer_thread.hpp"

namespace wayfern {
namespace {

// Beyond the resource time-out the library enforces, before the session stops waiting for a transfer
// as it goes away.
constexpr std::chrono::seconds kSessionEndGrace{1};

bool isSafeHeaderText(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

}  // namespace

struct CorvaneURLSession::Transfers {
  // Shared with every transfer's hold, so a transfer that ends after the session still finds it.
  struct Count {
    std::mutex mutex;
    foundation::CheckedConditionVariable idle;
    std::size_t underWay = 0;
  };

  explicit Transfers(std::shared_ptr<platform::http::HttpTransferThread> shared)
      : thread(shared ? std::move(shared) : std::make_shared<platform::http::HttpTransferThread>()) {}

  std::shared_ptr<platform::http::HttpTransferThread> thread;
  std::shared_ptr<Count> count = std::make_shared<Count>();

  // Counts one transfer until the layer is done with it.
  std::shared_ptr<const void> track() {
    {
      const std::lock_guard lock(count->mutex);
      ++count->underWay;
    }
    return std::shared_ptr<const void>(count.get(), [count = count](const void*) {
      {
        const std::lock_guard lock(count->mutex);
        --count->underWay;
      }
      count->idle.notify_all();
    });
  }

  // A thread the session holds last ends with it, and a transfer still on it would never answer; on a
  // thread that others hold, transfers finish without the session.
  void waitForTransfersOnLastHeldThread(std::chrono::milliseconds limit) {
    if (thread.use_count() > 1) return;
    std::unique_lock lock(count->mutex);
    if (count->underWay == 0) return;
    count->idle.wait_for(lock, limit, [this] { return count->underWay == 0; });
  }
};

bool CorvaneURLSession::isSendable(const CorvaneHTTPRequest& request) {
  for (const auto& [name, value] : request.headers) {
    if (!isSafeHeaderText(name) || !isSafeHeaderText(value) || name.find(':') != std::string::npos) return false;
  }
  return true;
}

CorvaneURLSession::CorvaneURLSession(CorvaneURLSessionConfiguration configuration)
    : configuration_(std::move(configuration)), transfers_(std::make_unique<Transfers>(configuration_.transfers)) {}

CorvaneURLSession::~CorvaneURLSession() {
  transfers_->waitForTransfersOnLastHeldThread(configuration_.resourceTimeout + kSessionEndGrace);
}

boost::asio::awaitable<std::expected<CorvaneHTTPResponse, URLLoadingError>> CorvaneURLSession::send(
    CorvaneHTTPRequest request, std::size_t bodyLimit) {
  if (!isSendable(request)) {
    co_return std::unexpected(URLLoadingError{URLLoadingError::unsupportedURL, "a header holds a line break"});
  }
  platform::http::HttpTransferRequest transfer{.method = std::move(request.method), .url = std::move(request.url)};
  for (const auto& [name, value] : request.headers) transfer.headerLines.push_back(name + ": " + value);
  // The body follows at once, without waiting for a "100 Continue".
  transfer.headerLines.emplace_back("Expect:");
  transfer.body = std::move(request.body);
  platform::http::HttpClientProfile& profile = transfer.profile;
  profile.protocols = "https";
  profile.version = platform::http::HttpVersion::http2OverTls;
  profile.connectTimeout = configuration_.requestTimeout;
  profile.totalTimeout = configuration_.resourceTimeout;
  profile.connectTo = configuration_.connectTo;
  if (configuration_.certificateAuthorityFile) profile.trust.certificateAuthorityFile = *configuration_.certificateAuthorityFile;
  // Each exchange on a connection of its own: a dropped connection is the exchange's failure, never a
  // request sent again.
  profile.tuning.reuseConnections = false;

  platform::http::HttpExchangeResult exchanged;
  try {
    exchanged = co_await platform::http::exchangeHttp(transfers_->thread->multi(), std::move(transfer),
                                                      platform::http::HttpBodyLimit::atMost(bodyLimit), transfers_->track());
  } catch (const boost::system::system_error& failure) {
    if (failure.code() != boost::asio::error::operation_aborted) throw;
    // Cancelled: the transfer ends on the session's thread, and nothing of it reaches the caller any more.
    exchanged.outcome = platform::http::HttpTransferOutcome::endedAs(platform::http::HttpTransferFailure::cancelled);
  }
  // A body cut at the limit is an answer, not a failed exchange.
  if (!exchanged.outcome.succeeded() && !exchanged.response.bodyExceedsLimit) {
    co_return std::unexpected(URLLoadingError::fromTransferOutcome(exchanged.outcome));
  }
  co_return CorvaneHTTPResponse{exchanged.outcome.status, std::move(exchanged.response.body),
                                exchanged.response.bodyExceedsLimit};
}

}  // namespace wayfern
