#include "signin/http/outbound_proxy.hpp"

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include <charconv>

#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/text/utf8.hpp"
#include "signin/http/ascii_text.hpp"

namespace vaded_http_client {
namespace {

// One worker: at most one blocking system proxy resolution runs at a time in the process.
foundation::BlockingExecutor& system_proxy_resolution_permit() {
  static foundation::BlockingExecutor worker(1);
  return worker;
}

}  // namespace

std::size_t OutboundProxyRouteHash::operator()(const OutboundProxyRoute& route) const {
  std::size_t hash = std::hash<int>()(static_cast<int>(route.kind));
  hash = hash * 31 + std::hash<std::string>()(route.proxy_url);
  if (route.no_proxy) hash = hash * 31 + std::hash<std::string>()(*route.no_proxy);
  return hash;
}

std::string_view route_class_text(RouteClass route_class) {
  switch (route_class) {
    case RouteClass::Auth:
      return "auth";
    case RouteClass::Api:
      return "api";
    case RouteClass::WebSocket:
      return "wss";
    case RouteClass::Other:
      break;
  }
  return "other";
}

EnvProxyKind env_proxy_kind_from_request_url(std::string_view url) {
  const auto parsed = boost::urls::parse_uri(url);
  if (!parsed || !parsed->has_scheme()) return EnvProxyKind::OtherScheme;
  const std::string scheme = lower_ascii(parsed->scheme());
  if (scheme == "http" || scheme == "ws") return EnvProxyKind::Http;
  if (scheme == "https") return EnvProxyKind::Https;
  if (scheme == "wss") return EnvProxyKind::SecureWebSocket;
  return EnvProxyKind::OtherScheme;
}

std::optional<RequestOrigin> RequestOrigin::parse(std::string_view url) {
  const auto parsed = boost::urls::parse_uri(url);
  if (!parsed || !parsed->has_scheme() || !parsed->has_authority()) return std::nullopt;
  RequestOrigin origin{lower_ascii(parsed->scheme()), lower_ascii(parsed->encoded_host()), 0};
  while (origin.host.starts_with('[')) origin.host.erase(0, 1);
  while (origin.host.ends_with(']')) origin.host.pop_back();
  const std::string_view authority = parsed->encoded_authority();
  const auto colon = authority.rfind(':');
  unsigned port = 0;
  if (colon != std::string_view::npos) {
    const std::string_view text = authority.substr(colon + 1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error == std::errc() && end == text.data() + text.size() && !text.empty() && port <= 65535) {
      origin.port = static_cast<std::uint16_t>(port);
      return origin;
    }
  }
  if (origin.scheme == "http" || origin.scheme == "ws") {
    origin.port = 80;
  } else if (origin.scheme == "https" || origin.scheme == "wss") {
    origin.port = 443;
  } else {
    return std::nullopt;
  }
  return origin;
}

std::string BuildRouteAwareHttpClientError::text() const {
  if (kind == Case::CustomCa && custom_ca) return custom_ca->text();
  return "Failed to configure outbound proxy selected for " + std::string(route_class_text(route_class));
}

IoError BuildRouteAwareHttpClientError::to_io_error() const {
  if (kind == Case::CustomCa && custom_ca) return custom_ca->to_io_error();
  return {IoError::Kind::Other, text()};
}

std::string proxy_resolution_url(std::string_view url) {
  if (url.starts_with("wss://")) return "https://" + std::string(url.substr(6));
  if (url.starts_with("ws://")) return "http://" + std::string(url.substr(5));
  return std::string(url);
}

std::optional<std::string> proxy_env_value(const platform::Environment& environment, std::string_view upper_name) {
  if (const auto value = environment.value(upper_name); value && foundation::text::isValidUTF8(*value)) {
    if (value->empty()) return std::nullopt;
    return value;
  }
  const auto lower = environment.value(lower_ascii(upper_name));
  if (lower && !lower->empty() && foundation::text::isValidUTF8(*lower)) return lower;
  return std::nullopt;
}

OutboundProxyRoute route_from_system_decision(EnvProxyKind kind, const SystemProxyDecision& decision,
                                              const platform::Environment& environment) {
  if (decision.kind == SystemProxyDecision::Case::Direct) return OutboundProxyRoute::direct();
  if (decision.kind == SystemProxyDecision::Case::Proxy) return OutboundProxyRoute::proxy(decision.proxy_url, std::nullopt);
  std::vector<std::string_view> names;
  switch (kind) {
    case EnvProxyKind::Http:
      names = {"HTTP_PROXY", "ALL_PROXY"};
      break;
    case EnvProxyKind::Https:
      names = {"HTTPS_PROXY", "ALL_PROXY"};
      break;
    case EnvProxyKind::SecureWebSocket:
      names = {"HTTPS_PROXY", "HTTP_PROXY", "ALL_PROXY"};
      break;
    case EnvProxyKind::OtherScheme:
      names = {"ALL_PROXY"};
      break;
  }
  for (const std::string_view name : names) {
    if (auto proxy = proxy_env_value(environment, name)) {
      return OutboundProxyRoute::proxy(std::move(*proxy), proxy_env_value(environment, "NO_PROXY"));
    }
  }
  return OutboundProxyRoute::direct();
}

OutboundProxyRoute resolve_proxy_route(std::string_view url, const HttpClientFactory& factory) {
  if (!factory.use_outbound_proxy_policy) return OutboundProxyRoute::transport_default();
  const EnvProxyKind kind = env_proxy_kind_from_request_url(url);
  const std::string resolution_url = proxy_resolution_url(url);
  if (!RequestOrigin::parse(resolution_url)) return OutboundProxyRoute::direct();
  return route_from_system_decision(kind, factory.system_proxy->decision(resolution_url), factory.environment);
}

std::optional<OutboundProxyRoute> HttpClientFactory::cached_proxy_route(std::string_view url) const {
  const EnvProxyKind kind = env_proxy_kind_from_request_url(url);
  const std::string resolution_url = proxy_resolution_url(url);
  if (!RequestOrigin::parse(resolution_url)) return OutboundProxyRoute::direct();
  const auto decision = system_proxy->cached_decision(resolution_url);
  if (!decision) return std::nullopt;
  return route_from_system_decision(kind, *decision, environment);
}

boost::asio::awaitable<std::expected<OutboundProxyRoute, IoError>> HttpClientFactory::resolve_proxy_route_async(
    std::string url) const {
  auto resolving = system_proxy_resolution_permit().run([factory = *this, url = std::move(url)]() {
    return resolve_proxy_route(url, factory);
  });
  try {
    co_return co_await std::move(resolving);
  } catch (const std::exception& failure) {
    co_return std::unexpected(IoError{IoError::Kind::Other, failure.what()});
  }
}

std::expected<TransportSettings, BuildRouteAwareHttpClientError> configure_builder_for_resolved_route(
    TransportSettings settings, RouteClass route_class, const OutboundProxyRoute& route) {
  switch (route.kind) {
    case OutboundProxyRoute::Case::TransportDefault:
      return settings;
    case OutboundProxyRoute::Case::Direct:
      settings.proxy_mode = TransportSettings::ProxyMode::none;
      settings.proxy_url.clear();
      settings.no_proxy.reset();
      return settings;
    case OutboundProxyRoute::Case::Proxy:
      break;
  }
  auto parsed = boost::urls::parse_uri(route.proxy_url);
  std::string proxy = route.proxy_url;
  if (!parsed || parsed->encoded_host().empty()) {
    proxy = "http://" + route.proxy_url;
    parsed = boost::urls::parse_uri(proxy);
  }
  const BuildRouteAwareHttpClientError invalid{BuildRouteAwareHttpClientError::Case::InvalidProxyConfig, std::nullopt,
                                               route_class};
  if (!parsed || parsed->encoded_host().empty()) return std::unexpected(invalid);
  const std::string scheme = lower_ascii(parsed->scheme());
  const bool socks = scheme == "socks4" || scheme == "socks4a" || scheme == "socks5" || scheme == "socks5h";
  if (socks && !parsed->has_port()) {
    boost::urls::url with_port(*parsed);
    with_port.set_port_number(1080);
    proxy = std::string(with_port.buffer());
  }
  settings.proxy_mode = TransportSettings::ProxyMode::explicit_proxy;
  settings.proxy_url = proxy;
  settings.no_proxy = route.no_proxy;
  return settings;
}

std::expected<std::shared_ptr<TransportClient>, BuildRouteAwareHttpClientError> HttpClientFactory::build_transport_client(
    TransportSettings settings, std::string_view url, RouteClass route_class) const {
  const OutboundProxyRoute route = resolve_proxy_route(url, *this);
  auto configured = configure_builder_for_resolved_route(std::move(settings), route_class, route);
  if (!configured) return std::unexpected(configured.error());
  auto built = build_transport_client_with_env(std::move(*configured), environment);
  if (!built) return std::unexpected(BuildRouteAwareHttpClientError{BuildRouteAwareHttpClientError::Case::CustomCa, built.error()});
  return *built;
}

std::expected<HttpClient, BuildRouteAwareHttpClientError> build_for_resolved_route(
    HttpClientBuilder builder, const HttpClientFactory& factory, RouteClass route_class, const OutboundProxyRoute& route) {
  const bool disable_request_logging = builder.disable_request_logging;
  auto configured = configure_builder_for_resolved_route(base_transport_builder(std::move(builder)), route_class, route);
  if (!configured) return std::unexpected(configured.error());
  auto built = build_transport_client_with_env(std::move(*configured), factory.environment);
  if (!built) return std::unexpected(BuildRouteAwareHttpClientError{BuildRouteAwareHttpClientError::Case::CustomCa, built.error()});
  return HttpClient(std::move(*built), disable_request_logging);
}

std::expected<HttpClient, BuildRouteAwareHttpClientError> build_respecting_outbound_proxy_policy(
    HttpClientBuilder builder, const HttpClientFactory& factory, std::string_view url, RouteClass route_class) {
  const bool disable_request_logging = builder.disable_request_logging;
  auto built = factory.build_transport_client(base_transport_builder(std::move(builder)), url, route_class);
  if (!built) return std::unexpected(built.error());
  return HttpClient(std::move(*built), disable_request_logging);
}

}  // namespace vaded_http_client
