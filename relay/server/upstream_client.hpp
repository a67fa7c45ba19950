#pragma once
// The upstream HTTP transport: one multi handle of the platform's HTTP layer on a transfer thread of its
// own, HTTP/2 attempted over TLS, a shared connection pool, no transparent compression. A request tries its routes (directly or
// through a proxy) in turn, falling back only while nothing of it can have reached the upstream. Each round trip delivers its events to an
// `UpstreamExchange`; a paused transfer goes on when the request's task asks for it.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/proxy/proxy_route.hpp"
#include "relay/routing/header_list.hpp"
#include "relay/server/upstream_exchange.hpp"

namespace relay {

struct UpstreamRequest {
  std::string url = {};
  HeaderList headers = {};
  std::string body = {};
};

struct UpstreamClientSettings {
  // libcurl "host:port:connect-host:connect-port" entries; tests reach the stand-ins through them.
  std::vector<std::string> connectTo = {};
  // A certificate bundle to trust instead of the system's, for upstreams and "https" proxies (tests:
  // the test certificate authority).
  std::string certificateAuthorityFile = {};
  // The routes of each request, tried in turn (resolved on a worker thread: it may block); none: every
  // request goes directly.
  std::function<std::expected<platform::proxy::ProxyResolution, std::string>(const std::string& url)> routes = {};
  // The routes when they can be had without waiting on the network (no script to fetch or run); none
  // otherwise. Answered on the caller's thread, which saves the worker's hand-over.
  std::function<std::optional<std::expected<platform::proxy::ProxyResolution, std::string>>(const std::string& url)> quickRoutes = {};
};

class UpstreamClient {
 public:
  using Ticket = std::uint64_t;

  explicit UpstreamClient(UpstreamClientSettings settings);
  ~UpstreamClient();
  UpstreamClient(const UpstreamClient&) = delete;
  UpstreamClient& operator=(const UpstreamClient&) = delete;

  Ticket start(UpstreamRequest request, std::shared_ptr<UpstreamExchange> exchange);
  // A transfer paused for a full queue goes on.
  void resume(Ticket ticket);
  // Stops the transfer; its exchange gets no further events.
  void cancel(Ticket ticket);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace relay
