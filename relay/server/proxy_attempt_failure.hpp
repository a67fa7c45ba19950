#pragma once
// What a failed libcurl attempt says about its route: the failure the request reports, and whether the
// request may fall back to its next route.
#include <curl/curl.h>

#include <string>

#include "platform/proxy/proxy_failover.hpp"

namespace relay {

struct ProxyAttemptFailure {
  platform::proxy::RouteFailure kind = platform::proxy::RouteFailure::other;
  bool fromProxyTls = false;  // the TLS handshake with an "https" proxy failed, not the one with the upstream
  std::string text = {};      // empty: the transfer's own failure text
};

ProxyAttemptFailure proxyAttemptFailure(CURL* easy, CURLcode code, bool httpsProxy);

}  // namespace relay
