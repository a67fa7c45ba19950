#pragma once
// What a failed attempt says about its route: the failure the request reports, and whether the
// request may fall back to its next route.
#include <string>

#include "platform/http/http_transfer_handler.hpp"
#include "platform/proxy/proxy_failover.hpp"

namespace relay {

struct ProxyAttemptFailure {
  platform::proxy::RouteFailure kind = platform::proxy::RouteFailure::other;
  bool fromProxyTls = false;  // the TLS handshake with an "https" proxy failed, not the one with the upstream
  std::string text = {};      // empty: the transfer's own failure text
};

ProxyAttemptFailure proxyAttemptFailure(const platform::http::HttpTransferOutcome& outcome, bool httpsProxy);

}  // namespace relay
