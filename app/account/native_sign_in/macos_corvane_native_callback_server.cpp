#include "app/account/native_sign_in/macos_corvane_native_callback_server.hpp"

#include <utility>
#include <variant>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include "app/account/native_sign_in/callback_request_exchange.hpp"

namespace wayfern {
namespace {

using tcp = boost::asio::ip::tcp;
using Failure = CorvaneAuthenticationFailure;

constexpr int kCallbackListenBacklog = 4;

// Failures of one request that the loop survives, up to the limit.
bool isCallbackRejection(const Failure& failure) {
  using Case = Failure::Case;
  switch (failure.kind()) {
    case Case::callbackReadFailed:
    case Case::callbackWriteFailed:
    case Case::callbackRequestTooLarge:
    case Case::callbackPeerInvalid:
    case Case::callbackRequestInvalid:
    case Case::callbackOriginInvalid:
    case Case::callbackNonceMismatch:
    case Case::callbackTokenInvalid: return true;
    default: return false;
  }
}

}  // namespace

std::expected<std::shared_ptr<MacOSCorvaneNativeCallbackServer>, CorvaneAuthenticationFailure>
MacOSCorvaneNativeCallbackServer::create(const boost::asio::any_io_executor& executor, foundation::Clock& clock,
                                         std::string allowedOrigin) {
  tcp::acceptor acceptor(executor);
  boost::system::error_code error;
  if (acceptor.open(tcp::v4(), error)) return std::unexpected(Failure::callbackSocketCreationFailed(error.value()));
  if (acceptor.set_option(tcp::acceptor::reuse_address(true), error)) {
    return std::unexpected(Failure::callbackSocketConfigurationFailed(error.value()));
  }
  if (acceptor.bind(tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0), error)) {
    return std::unexpected(Failure::callbackSocketBindFailed(error.value()));
  }
  const tcp::endpoint bound = acceptor.local_endpoint(error);
  if (error) return std::unexpected(Failure::callbackSocketNameFailed(error.value()));
  if (acceptor.listen(kCallbackListenBacklog, error)) {
    return std::unexpected(Failure::callbackSocketListenFailed(error.value()));
  }
  (void)bound;
  return std::make_shared<MacOSCorvaneNativeCallbackServer>(Private{}, executor, clock, std::move(allowedOrigin),
                                                            std::move(acceptor));
}

MacOSCorvaneNativeCallbackServer::MacOSCorvaneNativeCallbackServer(Private, const boost::asio::any_io_executor& executor,
                                                                   foundation::Clock& clock, std::string allowedOrigin,
                                                                   tcp::acceptor acceptor)
    : Actor(executor),
      clock_(clock),
      allowedOrigin_(std::move(allowedOrigin)),
      acceptor_(std::move(acceptor)),
      port_(acceptor_.local_endpoint().port()) {}

MacOSCorvaneNativeCallbackServer::~MacOSCorvaneNativeCallbackServer() {
  boost::system::error_code ignored;
  acceptor_.close(ignored);
}

boost::asio::awaitable<void> MacOSCorvaneNativeCallbackServer::armDeepLink(std::string nonce,
                                                                           foundation::Clock::Duration timeout) {
  return onStrand([this, nonce = std::move(nonce), timeout]() mutable -> boost::asio::awaitable<void> {
    if (!listening_ || deepLinkNonce_) co_return;
    deepLinkNonce_ = std::move(nonce);
    deepLinkDeadline_ = clock_.continuousNow() + timeout;
  });
}

boost::asio::awaitable<bool> MacOSCorvaneNativeCallbackServer::awaitsDeepLink() {
  return onStrand([this]() -> boost::asio::awaitable<bool> {
    co_return listening_ && !deepLinkToken_ && deepLinkDeadline_ && clock_.continuousNow() < *deepLinkDeadline_;
  });
}

boost::asio::awaitable<bool> MacOSCorvaneNativeCallbackServer::acceptDeepLink(NativeCallbackDeepLink callback) {
  return onStrand([this, callback = std::move(callback)]() mutable -> boost::asio::awaitable<bool> {
    if (!listening_ || deepLinkToken_ || !deepLinkDeadline_ || clock_.continuousNow() >= *deepLinkDeadline_) {
      co_return false;
    }
    if (!deepLinkNonce_ || *deepLinkNonce_ != callback.nonce) {
      diagnostics_->recordRejection(Failure::callbackNonceMismatch());
      co_return false;
    }
    diagnostics_->recordCallback(kSignInCallbackChannelDeepLink,
                                 CorvaneCallbackTokenShape::of(callback.token, callback.rawQueryPlus));
    deepLinkToken_ = callback.token;
    deepLinkDelivery_->yield(std::move(callback.token));
    co_return true;
  });
}

boost::asio::awaitable<MacOSCorvaneNativeCallbackServer::TokenResult> MacOSCorvaneNativeCallbackServer::waitForCallback(
    std::string nonce, foundation::Clock::Duration timeout) {
  return onStrand([this, nonce = std::move(nonce), timeout]() mutable -> boost::asio::awaitable<TokenResult> {
    if (!listening_) co_return std::unexpected(Failure::callbackCancelled());
    using namespace boost::asio::experimental::awaitable_operators;
    TokenResult outcome = std::unexpected(Failure::callbackCancelled());
    try {
      auto first = co_await (nextDeepLinkToken(deepLinkDelivery_) || serveCallbackConnections(std::move(nonce)) ||
                             timeOut(timeout));
      std::visit([&outcome](auto& result) { outcome = std::move(result); }, first);
    } catch (const boost::system::system_error&) {
      // The wait itself was cancelled.
      outcome = std::unexpected(Failure::callbackCancelled());
    }
    deepLinkNonce_.reset();
    deepLinkDeadline_.reset();
    // A stop while the children ran turns any failure into a cancellation.
    if (!outcome && !listening_) outcome = std::unexpected(Failure::callbackCancelled());
    stopListening();
    co_return outcome;
  });
}

boost::asio::awaitable<MacOSCorvaneNativeCallbackServer::TokenResult> MacOSCorvaneNativeCallbackServer::nextDeepLinkToken(
    std::shared_ptr<foundation::BoundedStream<std::string>> stream) {
  auto token = co_await stream->next();
  if (!token) co_return std::unexpected(Failure::callbackCancelled());
  co_return std::move(*token);
}

boost::asio::awaitable<MacOSCorvaneNativeCallbackServer::TokenResult> MacOSCorvaneNativeCallbackServer::timeOut(
    foundation::Clock::Duration timeout) {
  co_await clock_.sleepUntilContinuous(clock_.continuousNow() + timeout);
  co_return std::unexpected(Failure::callbackTimedOut());
}

boost::asio::awaitable<MacOSCorvaneNativeCallbackServer::TokenResult>
MacOSCorvaneNativeCallbackServer::serveCallbackConnections(std::string nonce) {
  const CallbackExpectations expected{std::move(nonce), allowedOrigin_, "127.0.0.1:" + std::to_string(port_)};
  std::int64_t rejections = 0;
  for (;;) {
    auto [acceptError, connection] = co_await acceptor_.async_accept(boost::asio::as_tuple(boost::asio::use_awaitable));
    if (acceptError == boost::asio::error::operation_aborted || !listening_) {
      co_return std::unexpected(Failure::callbackCancelled());
    }
    if (acceptError) co_return std::unexpected(Failure::callbackAcceptFailed(acceptError.value()));
    boost::system::error_code peerError;
    const auto peer = connection.remote_endpoint(peerError);
    if (peerError || !peer.address().is_v4() || peer.address().to_v4() != boost::asio::ip::address_v4::loopback()) {
      co_return std::unexpected(Failure::callbackPeerInvalid());
    }
    auto exchanged = co_await exchangeCallbackRequest(connection, clock_, expected, *diagnostics_);
    boost::system::error_code ignored;
    connection.shutdown(tcp::socket::shutdown_both, ignored);
    connection.close(ignored);
    if (exchanged) {
      if (*exchanged) co_return std::move(**exchanged);
      continue;  // an answered preflight
    }
    if (!isCallbackRejection(exchanged.error())) co_return std::unexpected(std::move(exchanged.error()));
    diagnostics_->recordRejection(exchanged.error());
    if (++rejections > kRejectionLimit) {
      co_return std::unexpected(Failure::callbackRequestRejectionLimitExceeded(kRejectionLimit));
    }
  }
}

boost::asio::awaitable<void> MacOSCorvaneNativeCallbackServer::stop() {
  return onStrand([this]() -> boost::asio::awaitable<void> {
    stopListening();
    co_return;
  });
}

void MacOSCorvaneNativeCallbackServer::stopListening() {
  requireOwnStrand();
  if (!listening_) return;
  listening_ = false;
  deepLinkNonce_.reset();
  deepLinkDeadline_.reset();
  deepLinkToken_.reset();
  deepLinkDelivery_->finish();
  boost::system::error_code ignored;
  acceptor_.close(ignored);
}

}  // namespace wayfern
