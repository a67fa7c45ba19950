#pragma once
// Where a development build's account client connects and what it trusts, so `./dev run` can sign in
// against the account service stand-in on loopback. The service's origin and the client identity stay
// the production ones: only the connection is routed (a connect-to entry to a loopback address) and the
// stand-in's certificate authority trusted. Release builds ignore both variables.
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "app/account/account_client/api/corvane_url_session.hpp"

namespace platform {
class Environment;
}

namespace wayfern {

// "host:port:address:port", the address a loopback one (127.x.x.x or [::1]).
inline constexpr const char* kDevelopmentAccountConnectToVariable = "CORVANE_TALVO_DEVELOPMENT_ACCOUNT_CONNECT_TO";
// An absolute path to a PEM certificate authority file, trusted in place of the system's.
inline constexpr const char* kDevelopmentAccountCertificateAuthorityVariable =
    "CORVANE_TALVO_DEVELOPMENT_ACCOUNT_CA_FILE";

// True in development (Debug) builds only.
bool developmentAccountNetworkHonoured();

// The session configuration the variables ask for: nothing when neither is set or they are not
// honoured; why not when a value is malformed.
std::expected<std::optional<CorvaneURLSessionConfiguration>, std::string> developmentAccountNetwork(
    const platform::Environment& environment, bool honoured = developmentAccountNetworkHonoured());

// The account client's session over the application's `transfers`, configured as those variables ask
// (as by default when none is set or a value is malformed, which the launch has refused already).
std::shared_ptr<CorvaneURLSession> accountSession(const platform::Environment& environment,
                                                  std::shared_ptr<platform::http::HttpTransferThread> transfers);

}  // namespace wayfern
