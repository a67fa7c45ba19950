#pragma once
// One exchange of the sign-in callback server: read one HTTP/1.1 request from a loopback connection
// (at most 65,536 bytes, within 15 seconds), judge it against the attempt and answer it with the
// fixed cross-origin headers the sign-in page expects.
#include <expected>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "app/shared_values/account/corvane_authentication_failure.hpp"
#include "app/account/native_sign_in/callback_diagnostic_store.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

struct CallbackExpectations {
  std::string nonce;
  std::string allowedOrigin;  // the "Origin" header, exactly
  std::string host;           // the "Host" header, exactly: "127.0.0.1:<port>"
};

// The token of an acceptable callback whose "200 OK" went out in full; nothing after an answered
// preflight; otherwise the failure of the exchange (a rejection, or callbackCancelled). A token's
// channel and shape are recorded once its nonce matched.
using CallbackExchangeResult = std::expected<std::optional<std::string>, CorvaneAuthenticationFailure>;

boost::asio::awaitable<CallbackExchangeResult> exchangeCallbackRequest(boost::asio::ip::tcp::socket& connection,
                                                                       foundation::Clock& clock,
                                                                       const CallbackExpectations& expected,
                                                                       CallbackDiagnosticStore& diagnostics);

}  // namespace wayfern
