#pragma once
// HttpClientBuilder: the description every HTTP client of the sign-in program is made from, and the
// builds that turn it into a client trusting the system's roots or the bundle the environment names.
#include <atomic>
#include <expected>
#include <memory>
#include <optional>

#include "platform/environment.hpp"
#include "signin/http/custom_ca_bundle.hpp"
#include "signin/http/header_map.hpp"
#include "signin/http/http_client.hpp"
#include "signin/http/transport_client.hpp"

namespace vaded_http_client {

struct HttpClientBuilder {
  std::optional<HeaderMap> default_headers = {};
  bool follow_redirects = true;
  std::shared_ptr<std::atomic<bool>> redirect_observed = {};
  bool vodidud_cookies = false;
  bool disable_request_logging = false;
};

// The builder's settings on a fresh transport builder (own proxy discovery, platform TLS).
TransportSettings base_transport_builder(HttpClientBuilder builder);

// Trusts the bundle the environment selects in addition to the system's roots, or the system's roots alone.
std::expected<std::shared_ptr<TransportClient>, BuildCustomCaTransportError> build_transport_client_with_env(
    TransportSettings settings, const platform::Environment& environment = platform::Environment::process());

// Never fails: with the selected bundle when it is usable, else with the system's roots (after warnings).
// `disable_proxies` makes the client use no proxy at all.
HttpClient build_with_custom_ca_fallback(HttpClientBuilder builder, bool disable_proxies,
                                     const platform::Environment& environment = platform::Environment::process());

// Test builds only: "host:port:address:port" entries, separated by commas, in
// CORVANE_TALVO_TEST_CONNECT_TO, which every transport builder carries so that programs under test reach
// the stand-ins under the real host names. Empty in a release build.
std::vector<std::string> test_connect_to_table();

}  // namespace vaded_http_client
