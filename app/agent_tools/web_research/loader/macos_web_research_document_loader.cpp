#include "app/agent_tools/web_research/loader/macos_web_research_document_loader.hpp"

#include <boost/asio/error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include <atomic>
#include <memory>
#include <stop_token>

#include "app/agent_tools/web_research/loader/research_document_reading.hpp"
#include "app/agent_tools/web_research/loader/research_fetch.hpp"
#include "foundation/concurrency/cancellation.hpp"
#include "platform/http/http_transfer_thread.hpp"

namespace wayfern {
namespace {

WebResearchFailure cancelledLoad() { return WebResearchFailure::plain(WebResearchFailure::Case::cancelled); }

// Passes a cancellation of the awaiting coroutine on to a reader on the pool, for as long as it lives.
class CancellationRelay {
 public:
  explicit CancellationRelay(boost::asio::cancellation_slot slot) : slot_(slot) {
    if (slot_.is_connected()) {
      slot_.assign([stop = stop_](boost::asio::cancellation_type) mutable { stop.request_stop(); });
    }
  }
  ~CancellationRelay() {
    if (slot_.is_connected()) slot_.clear();
  }
  CancellationRelay(const CancellationRelay&) = delete;
  CancellationRelay& operator=(const CancellationRelay&) = delete;

  std::stop_token token() const { return stop_.get_token(); }
  std::stop_source source() const { return stop_; }

 private:
  boost::asio::cancellation_slot slot_;
  std::stop_source stop_;
};

}  // namespace

MacOSWebResearchDocumentLoader::MacOSWebResearchDocumentLoader(const boost::asio::any_io_executor& executor,
                                                               foundation::BlockingExecutor& readers,
                                                               WebResearchLoaderOptions options)
    : Actor(executor),
      readers_(readers),
      options_(std::move(options)),
      session_(options_.transfers ? options_.transfers : std::make_shared<platform::http::HttpTransferThread>()) {}

MacOSWebResearchDocumentLoader::~MacOSWebResearchDocumentLoader() = default;

boost::asio::awaitable<std::expected<WebResearchDocument, WebResearchFailure>> MacOSWebResearchDocumentLoader::load(
    std::string url) {
  return onStrand([this, url = std::move(url)]() -> boost::asio::awaitable<std::expected<WebResearchDocument, WebResearchFailure>> {
    if (!isFetchableResearchURL(url)) co_return std::unexpected(WebResearchFailure::plain(WebResearchFailure::Case::invalidURL));
    auto fetched = co_await fetchResearchBody(session_->multi(), url, options_);
    if (!fetched) co_return std::unexpected(fetched.error());
    if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) co_return std::unexpected(cancelledLoad());
    const auto fetchedAt = options_.wallClock();
    const CancellationRelay relay((co_await boost::asio::this_coro::cancellation_state).slot());
    // The handler may run after this frame is gone (cancelled with the timer): it holds what it uses.
    const auto readingTooLong = std::make_shared<std::atomic<bool>>(false);
    boost::asio::steady_timer readingLimit(co_await boost::asio::this_coro::executor, options_.readingTimeout);
    readingLimit.async_wait([stop = relay.source(), readingTooLong](const boost::system::error_code& error) mutable {
      if (error) return;
      readingTooLong->store(true);
      stop.request_stop();
    });
    try {
      auto reading = readers_.run([url, body = std::move(*fetched), fetchedAt, stop = relay.token()]() mutable {
        return readResearchDocument(url, std::move(body), fetchedAt, stop);
      });
      auto document = co_await std::move(reading);
      if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) co_return std::unexpected(cancelledLoad());
      if (!document && readingTooLong->load() && document.error() == cancelledLoad()) {
        co_return std::unexpected(WebResearchFailure::plain(WebResearchFailure::Case::documentTooComplex));
      }
      co_return document;
    } catch (const boost::system::system_error& failure) {
      if (failure.code() != boost::asio::error::operation_aborted) throw;
      co_return std::unexpected(cancelledLoad());
    }
  });
}

}  // namespace wayfern
