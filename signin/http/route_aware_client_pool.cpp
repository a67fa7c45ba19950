#include "signin/http/route_aware_client_pool.hpp"

#include <fmt/format.h>

#include "signin/http/route_aware_redirect.hpp"

namespace vaded_http_client {

RouteAwareClientPool::RouteAwareClientPool(HttpClientFactory factory, RouteClass route_class, HttpClientBuilder builder)
    : factory_(std::move(factory)),
      builder_(std::move(builder)),
      route_class_(route_class),
      clients_(std::make_shared<ClientCache>()) {}

RouteAwareClientPool RouteAwareClientPool::with_builder(HttpClientFactory factory, RouteClass route_class,
                                                        HttpClientBuilder builder) {
  return RouteAwareClientPool(std::move(factory), route_class, std::move(builder));
}

RouteAwareRequestBuilder RouteAwareClientPool::request(std::string_view method, std::string_view url) const {
  if (!is_request_url(url)) {
    return RouteAwareRequestBuilder(
        *this, RouteAwareRequestError::request(
                   TransportError{TransportError::Kind::builder, std::string(url), "relative URL without a base", {}}));
  }
  return RouteAwareRequestBuilder(*this, HttpRequest{std::string(method), std::string(url), {}, {}, {}});
}

std::size_t RouteAwareClientPool::cached_client_count() const {
  const std::lock_guard lock(clients_->mutex);
  return clients_->clients.size();
}

std::expected<HttpClient, BuildRouteAwareHttpClientError> RouteAwareClientPool::build_client(
    const OutboundProxyRoute& route) const {
  HttpClientBuilder builder = builder_;
  // Per-destination routes mean the pool follows redirects itself, hop by hop.
  if (builder.follow_redirects && factory_.use_outbound_proxy_policy) builder.follow_redirects = false;
  return build_for_resolved_route(std::move(builder), factory_, route_class_, route);
}

boost::asio::awaitable<std::expected<RouteClientChoice, RouteAwareRequestError>>
RouteAwareClientPool::client_for_url_with_resolver(std::string url) const {
  // With the policy off the transport finds its own way, as every route of that factory does.
  OutboundProxyRoute route = OutboundProxyRoute::transport_default();
  if (factory_.use_outbound_proxy_policy) {
    if (auto cached = factory_.cached_proxy_route(url)) {
      route = std::move(*cached);
    } else {
      auto resolving = factory_.resolve_proxy_route_async(url);
      auto resolved = co_await std::move(resolving);
      if (!resolved) co_return std::unexpected(RouteAwareRequestError::resolve(std::move(resolved.error())));
      route = std::move(*resolved);
    }
  }
  {
    const std::lock_guard lock(clients_->mutex);
    if (const auto found = clients_->clients.find(route); found != clients_->clients.end()) {
      co_return RouteClientChoice{route, found->second};
    }
  }
  // Built outside the lock: another task may build one for the same route meanwhile, and the first stored wins.
  auto built = build_client(route);
  if (!built) co_return std::unexpected(RouteAwareRequestError::build_route(std::move(built.error())));
  const std::lock_guard lock(clients_->mutex);
  if (const auto found = clients_->clients.find(route); found != clients_->clients.end()) {
    co_return RouteClientChoice{route, found->second};
  }
  clients_->clients.emplace(route, *built);
  co_return RouteClientChoice{route, std::move(*built)};
}

RouteAwareRequestBuilder::RouteAwareRequestBuilder(RouteAwareClientPool pool,
                                                   std::variant<HttpRequest, RouteAwareRequestError> pending)
    : pool_(std::move(pool)), pending_(std::move(pending)) {}

RouteAwareRequestBuilder&& RouteAwareRequestBuilder::header(std::string_view name, std::string_view value) && {
  auto* request = std::get_if<HttpRequest>(&pending_);
  if (request == nullptr) return std::move(*this);
  if (!is_valid_header_name(name)) {
    pending_ = RouteAwareRequestError::build(fmt::format("invalid HTTP header name {:?}", name));
  } else if (!is_valid_header_value(value)) {
    pending_ = RouteAwareRequestError::build(fmt::format("invalid HTTP header value for {}", name));
  } else {
    request->headers.append(name, value);
  }
  return std::move(*this);
}

RouteAwareRequestBuilder&& RouteAwareRequestBuilder::headers(const HeaderMap& map) && {
  if (auto* request = std::get_if<HttpRequest>(&pending_)) request->headers.replace_from(map);
  return std::move(*this);
}

RouteAwareRequestBuilder&& RouteAwareRequestBuilder::authentication_headers(const HeaderMap& map) && {
  if (!std::holds_alternative<HttpRequest>(pending_)) return std::move(*this);
  for (const auto& [name, value] : map.fields()) authentication_header_names_.push_back(name);
  return std::move(*this).headers(map);
}

RouteAwareRequestBuilder&& RouteAwareRequestBuilder::body(std::string body) && {
  if (auto* request = std::get_if<HttpRequest>(&pending_)) request->body = std::move(body);
  return std::move(*this);
}

RouteAwareRequestBuilder&& RouteAwareRequestBuilder::timeout(std::chrono::milliseconds limit) && {
  if (auto* request = std::get_if<HttpRequest>(&pending_)) request->timeout = limit;
  return std::move(*this);
}

RouteAwareRequestBuilder&& RouteAwareRequestBuilder::connect_timeout(std::chrono::milliseconds limit) && {
  if (auto* request = std::get_if<HttpRequest>(&pending_)) request->connect_timeout = limit;
  return std::move(*this);
}

boost::asio::awaitable<std::expected<HttpResponse, RouteAwareRequestError>> RouteAwareRequestBuilder::send() && {
  if (auto* error = std::get_if<RouteAwareRequestError>(&pending_)) {
    return [](RouteAwareRequestError failure) -> boost::asio::awaitable<std::expected<HttpResponse, RouteAwareRequestError>> {
      co_return std::unexpected(std::move(failure));
    }(std::move(*error));
  }
  return send_hops(std::move(pool_), std::get<HttpRequest>(std::move(pending_)), std::move(authentication_header_names_));
}

boost::asio::awaitable<std::expected<HttpResponse, RouteAwareRequestError>> RouteAwareRequestBuilder::send_hops(
    RouteAwareClientPool pool, HttpRequest request, std::vector<std::string> authentication_header_names) {
  int redirects = 0;
  std::optional<OutboundProxyRoute> previous_route;
  for (;;) {
    auto choosing = pool.client_for_url_with_resolver(request.url);
    auto choice = co_await std::move(choosing);
    if (!choice) co_return std::unexpected(std::move(choice.error()));
    if (previous_route && *previous_route != choice->route) request.headers.remove("proxy-authorization");
    previous_route = choice->route;

    const HttpRequest kept = request;
    auto sending = choice->client.execute_without_request_logging(std::move(request));
    auto response = co_await std::move(sending);
    if (!response) co_return std::unexpected(RouteAwareRequestError::request(std::move(response.error())));
    if (!pool.follows_redirects() || !is_followable_redirect_status(response->status)) co_return std::move(*response);
    const auto next = redirect_url(*response);
    if (!next) co_return std::move(*response);
    auto follow = redirect_request(response->status, kept, *next);
    if (!follow) co_return std::move(*response);
    const std::string scheme = url_scheme(follow->url);
    if (scheme != "https" && scheme != "http") {
      co_return std::unexpected(RouteAwareRequestError::unsupported_redirect_scheme(scheme));
    }
    if (redirects >= kRouteAwareRedirectLimit) co_return std::unexpected(RouteAwareRequestError::too_many_redirects());
    remove_sensitive_headers(follow->headers, kept.url, follow->url, authentication_header_names);
    insert_referer(follow->headers, kept.url, follow->url);
    request = std::move(*follow);
    ++redirects;
  }
}

}  // namespace vaded_http_client
