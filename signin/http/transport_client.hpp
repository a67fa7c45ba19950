#pragma once
// The transport client: HTTP/1.1 and HTTP/2 over TLS through the platform's HTTP layer. A client is
// built once from its settings and then shared by any number of threads; its exchanges share one multi
// handle on a transfer thread of its own. `exchange` is awaited, `send` blocks its thread until the
// exchange ends (bounded by the request's time-out); both follow redirects as the settings say, giving
// the cookie store every hop.
#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "signin/http/cookie_store.hpp"
#include "signin/http/http_request.hpp"
#include "signin/http/transport_error.hpp"

namespace vaded_http_client {

// The transport client's builder: everything a client is made from.
struct TransportSettings {
  enum class Redirects { none, standard };
  enum class ProxyMode { own_discovery, none, explicit_proxy };

  std::optional<HeaderMap> default_headers;
  Redirects redirects = Redirects::standard;
  // With standard redirects: set to true whenever a redirect answer arrives, before it is followed.
  std::shared_ptr<std::atomic<bool>> redirect_observed;
  std::shared_ptr<CookieStore> cookie_store;
  // own_discovery: the library reads the proxy environment variables itself.
  ProxyMode proxy_mode = ProxyMode::own_discovery;
  std::string proxy_url;
  std::optional<std::string> no_proxy;
  // DER certificates trusted in addition to the system's roots.
  std::vector<std::string> extra_root_certificates;
  // "host:port:address:port" entries: connections to the first pair go to the second (names and the
  // certificate check stay those of the URL). Tests reach their stand-ins this way.
  std::vector<std::string> connect_to;
};

// The redirect limit of the standard policy: the 11th redirect of a chain fails.
inline constexpr int kTransportRedirectLimit = 10;
// A response body larger than this fails the request.
inline constexpr std::size_t kTransportBodyLimit = 32 * 1024 * 1024;

class TransportClient {
 public:
  static std::expected<std::shared_ptr<TransportClient>, TransportError> build(TransportSettings settings);
  ~TransportClient();
  TransportClient(const TransportClient&) = delete;
  TransportClient& operator=(const TransportClient&) = delete;

  // `abandoned`, when given, ends the exchange soon after it turns true (its waiter went away).
  std::expected<HttpResponse, TransportError> send(HttpRequest request, const std::atomic<bool>* abandoned = nullptr) const;
  // No thread waits for the exchange. Cancelling the awaiting coroutine ends the transfer, and the wait
  // with `operation_aborted`.
  boost::asio::awaitable<std::expected<HttpResponse, TransportError>> exchange(
      HttpRequest request, const std::atomic<bool>* abandoned = nullptr) const;

  const TransportSettings& settings() const { return settings_; }

 private:
  struct Shared;
  explicit TransportClient(TransportSettings settings);
  boost::asio::awaitable<std::expected<HttpResponse, TransportError>> exchange_once(const HttpRequest& request,
                                                                                    const std::atomic<bool>* abandoned) const;

  TransportSettings settings_;
  std::unique_ptr<Shared> shared_;
};

// Whether the DER bytes are one certificate the transport can trust; the library's complaint otherwise.
std::expected<void, std::string> check_transport_certificate(const std::string& der);

}  // namespace vaded_http_client
