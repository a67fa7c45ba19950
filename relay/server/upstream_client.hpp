#pragma once
// The upstream HTTP transport: libcurl's multi interface on a thread of its own, HTTP/2 attempted over
// TLS, a shared connection pool, no transparent compression. Each round trip delivers its events to an
// `UpstreamExchange`; a paused transfer goes on when the request's task asks for it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
  // A certificate bundle to trust instead of the system's (tests: the test certificate authority).
  std::string certificateAuthorityFile = {};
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
