#pragma once
// The route-aware client pool: each hop of a request resolves the proxy route of its URL and goes
// through that route's client (one per route, kept for the pool's life). The pool follows
// redirects itself, so it decides what travels to the next hop: no credentials and no header an
// authentication provider added cross an origin, Referer is cut to the origin, and proxy credentials stay
// on their route.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <expected>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <variant>

#include "signin/http/http_client.hpp"
#include "signin/http/http_client_builder.hpp"
#include "signin/http/outbound_proxy.hpp"
#include "signin/http/route_aware_request_error.hpp"

namespace vaded_http_client {

class RouteAwareRequestBuilder;

// The route and client a URL is sent through.
struct RouteClientChoice {
  OutboundProxyRoute route;
  HttpClient client;
};

inline constexpr int kRouteAwareRedirectLimit = 10;

class RouteAwareClientPool {
 public:
  static RouteAwareClientPool with_builder(HttpClientFactory factory, RouteClass route_class, HttpClientBuilder builder);

  // Never fails: a URL that does not parse is held by the builder and reported by `send`.
  RouteAwareRequestBuilder request(std::string_view method, std::string_view url) const;

  boost::asio::awaitable<std::expected<RouteClientChoice, RouteAwareRequestError>> client_for_url_with_resolver(
      std::string url) const;

  std::size_t cached_client_count() const;
  // A pool whose builder follows no redirects answers a redirect as it came.
  bool follows_redirects() const { return builder_.follow_redirects; }

 private:
  struct ClientCache {
    std::mutex mutex;
    std::unordered_map<OutboundProxyRoute, HttpClient, OutboundProxyRouteHash> clients;
  };
  RouteAwareClientPool(HttpClientFactory factory, RouteClass route_class, HttpClientBuilder builder);
  std::expected<HttpClient, BuildRouteAwareHttpClientError> build_client(const OutboundProxyRoute& route) const;

  HttpClientFactory factory_;
  HttpClientBuilder builder_;
  RouteClass route_class_;
  std::shared_ptr<ClientCache> clients_;
};

class RouteAwareRequestBuilder {
 public:
  RouteAwareRequestBuilder(RouteAwareClientPool pool, std::variant<HttpRequest, RouteAwareRequestError> pending);

  // Adds a value after the name's earlier ones; a bad name or value fails the request (Build) at send.
  RouteAwareRequestBuilder&& header(std::string_view name, std::string_view value) &&;
  // Each name of the map replaces that name's values; other names keep theirs.
  RouteAwareRequestBuilder&& headers(const HeaderMap& map) &&;
  // The same merge for the headers of an authentication provider, which never cross an origin.
  RouteAwareRequestBuilder&& authentication_headers(const HeaderMap& map) &&;
  RouteAwareRequestBuilder&& body(std::string body) &&;
  // Each hop, connection included, ends within this.
  RouteAwareRequestBuilder&& timeout(std::chrono::milliseconds limit) &&;
  RouteAwareRequestBuilder&& connect_timeout(std::chrono::milliseconds limit) &&;

  boost::asio::awaitable<std::expected<HttpResponse, RouteAwareRequestError>> send() &&;

 private:
  static boost::asio::awaitable<std::expected<HttpResponse, RouteAwareRequestError>> send_hops(
      RouteAwareClientPool pool, HttpRequest request, std::vector<std::string> authentication_header_names);

  RouteAwareClientPool pool_;
  std::variant<HttpRequest, RouteAwareRequestError> pending_;
  std::vector<std::string> authentication_header_names_;
};

}  // namespace vaded_http_client
