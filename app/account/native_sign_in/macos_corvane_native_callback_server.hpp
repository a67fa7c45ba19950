#pragma once
// MacOSCorvaneNativeCallbackServer: receives the result of one native sign-in attempt. It listens on
// an ephemeral port of 127.0.0.1 for the web sign-in page's POST of {"token", "nonce"} (after the
// browser's cross-origin preflight) and, beside it, takes a deep link the authenticator parsed. A
// wait races both against a time-out; the first acceptable callback ends it. Requests turned away are
// answered as the page expects and recorded in the attempt's diagnostics; more than 32 of them end
// the wait. One server serves one attempt and is never restarted.
//
// An actor: its state lives on its strand, where the connections are served one at a time.
#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/ip/tcp.hpp>

#include "app/shared_values/account/corvane_authentication_failure.hpp"
#include "app/account/native_sign_in/callback_diagnostic_store.hpp"
#include "app/account/native_sign_in/native_callback_deep_link.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/bounded_stream.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

class MacOSCorvaneNativeCallbackServer final : public foundation::Actor,
                                               public std::enable_shared_from_this<MacOSCorvaneNativeCallbackServer> {
 public:
  using Failure = CorvaneAuthenticationFailure;
  using TokenResult = std::expected<std::string, Failure>;

  // Rejected requests tolerated per wait.
  static constexpr std::int64_t kRejectionLimit = 32;

  // Listens at once; a socket failure leaves nothing open.
  static std::expected<std::shared_ptr<MacOSCorvaneNativeCallbackServer>, Failure> create(
      const boost::asio::any_io_executor& executor, foundation::Clock& clock, std::string allowedOrigin);
  ~MacOSCorvaneNativeCallbackServer();

  std::uint16_t port() const { return port_; }

  // Takes deep links with `nonce` until `timeout` has passed; nothing when stopped or armed already.
  boost::asio::awaitable<void> armDeepLink(std::string nonce, foundation::Clock::Duration timeout);
  // True when the callback carried the armed nonce and became the attempt's token.
  boost::asio::awaitable<bool> acceptDeepLink(NativeCallbackDeepLink callback);
  // Whether a deep link would still be looked at: listening, armed, no token yet, deadline ahead.
  boost::asio::awaitable<bool> awaitsDeepLink();
  // Records a rejection in the diagnostics (a deep link the authenticator could not parse).
  void recordRejection(Failure failure) { diagnostics_->recordRejection(std::move(failure)); }
  // The token of the first acceptable callback. Whatever ends the wait stops the server.
  boost::asio::awaitable<TokenResult> waitForCallback(std::string nonce, foundation::Clock::Duration timeout);
  // Ends a pending wait with callbackCancelled. Idempotent.
  boost::asio::awaitable<void> stop();

  CorvaneSignInDiagnostics diagnostics() const { return diagnostics_->copy(); }

 private:
  struct Private {};

 public:
  MacOSCorvaneNativeCallbackServer(Private, const boost::asio::any_io_executor& executor, foundation::Clock& clock,
                                   std::string allowedOrigin, boost::asio::ip::tcp::acceptor acceptor);

 private:
  boost::asio::awaitable<TokenResult> nextDeepLinkToken(std::shared_ptr<foundation::BoundedStream<std::string>> stream);
  boost::asio::awaitable<TokenResult> serveCallbackConnections(std::string nonce);
  boost::asio::awaitable<TokenResult> timeOut(foundation::Clock::Duration timeout);
  void stopListening();

  foundation::Clock& clock_;
  const std::string allowedOrigin_;
  const std::shared_ptr<CallbackDiagnosticStore> diagnostics_ = std::make_shared<CallbackDiagnosticStore>();
  boost::asio::ip::tcp::acceptor acceptor_;
  const std::uint16_t port_;
  // Strand only.
  bool listening_ = true;
  std::optional<std::string> deepLinkNonce_;
  std::optional<foundation::ContinuousClock::time_point> deepLinkDeadline_;
  std::optional<std::string> deepLinkToken_;
  const std::shared_ptr<foundation::BoundedStream<std::string>> deepLinkDelivery_ =
      std::make_shared<foundation::BoundedStream<std::string>>(foundation::StreamBuffering::newestOnly());
};

}  // namespace wayfern
