#pragma once
// How requests to a URL leave the program: the system's proxy settings first (PAC included), the proxy
// environment variables when the system gives no answer, else directly; or, with the outbound proxy
// policy off, however the transport decides by itself. Also the builds that apply a route to a client.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/environment.hpp"
#include "signin/http/custom_ca_bundle.hpp"
#include "signin/http/http_client.hpp"
#include "signin/http/http_client_builder.hpp"
#include "signin/http/io_error.hpp"
#include "signin/http/system_proxy.hpp"

namespace vaded_http_client {

struct OutboundProxyRoute {
  enum class Case { TransportDefault, Direct, Proxy };

  Case kind = Case::Direct;
  std::string proxy_url = {};
  std::optional<std::string> no_proxy = {};

  static OutboundProxyRoute transport_default() { return {Case::TransportDefault}; }
  static OutboundProxyRoute direct() { return {Case::Direct}; }
  static OutboundProxyRoute proxy(std::string url, std::optional<std::string> no_proxy) {
    return {Case::Proxy, std::move(url), std::move(no_proxy)};
  }
  friend bool operator==(const OutboundProxyRoute&, const OutboundProxyRoute&) = default;
  friend auto operator<=>(const OutboundProxyRoute&, const OutboundProxyRoute&) = default;
};

struct OutboundProxyRouteHash {
  std::size_t operator()(const OutboundProxyRoute& route) const;
};

enum class RouteClass { Auth, Api, WebSocket, Other };
// "auth", "api", "wss", "other".
std::string_view route_class_text(RouteClass route_class);

enum class EnvProxyKind { Http, Https, SecureWebSocket, OtherScheme };
EnvProxyKind env_proxy_kind_from_request_url(std::string_view url);

struct RequestOrigin {
  std::string scheme;
  std::string host;
  std::uint16_t port;
  static std::optional<RequestOrigin> parse(std::string_view url);
  friend bool operator==(const RequestOrigin&, const RequestOrigin&) = default;
};

struct BuildRouteAwareHttpClientError {
  enum class Case { CustomCa, InvalidProxyConfig };

  Case kind;
  std::optional<BuildCustomCaTransportError> custom_ca = {};
  RouteClass route_class = RouteClass::Other;

  std::string text() const;
  IoError to_io_error() const;
};

// What every client-building caller passes around: the policy switch, the system proxy resolver and the
// environment the fallback reads. Copies share the resolver.
struct HttpClientFactory {
  bool use_outbound_proxy_policy = true;
  std::shared_ptr<SystemProxyResolver> system_proxy = process_system_proxy_resolver();
  platform::Environment environment = platform::Environment::process();

  // A fresh cached route, without asking the system.
  std::optional<OutboundProxyRoute> cached_proxy_route(std::string_view url) const;
  // On a worker thread, one such resolution at a time in the process.
  boost::asio::awaitable<std::expected<OutboundProxyRoute, IoError>> resolve_proxy_route_async(std::string url) const;
  std::expected<std::shared_ptr<TransportClient>, BuildRouteAwareHttpClientError> build_transport_client(
      TransportSettings settings, std::string_view url, RouteClass route_class) const;
};

// "wss://" looks up as "https://", "ws://" as "http://"; anything else unchanged.
std::string proxy_resolution_url(std::string_view url);
// The variable's value; an empty upper-case value blocks the lower-case one.
std::optional<std::string> proxy_env_value(const platform::Environment& environment, std::string_view upper_name);
OutboundProxyRoute route_from_system_decision(EnvProxyKind kind, const SystemProxyDecision& decision,
                                              const platform::Environment& environment);
// Blocking: may query the system and run PAC scripts.
OutboundProxyRoute resolve_proxy_route(std::string_view url, const HttpClientFactory& factory);

std::expected<TransportSettings, BuildRouteAwareHttpClientError> configure_builder_for_resolved_route(
    TransportSettings settings, RouteClass route_class, const OutboundProxyRoute& route);
std::expected<HttpClient, BuildRouteAwareHttpClientError> build_for_resolved_route(
    HttpClientBuilder builder, const HttpClientFactory& factory, RouteClass route_class, const OutboundProxyRoute& route);
std::expected<HttpClient, BuildRouteAwareHttpClientError> build_respecting_outbound_proxy_policy(
    HttpClientBuilder builder, const HttpClientFactory& factory, std::string_view url, RouteClass route_class);

}  // namespace vaded_http_client
