#pragma once
// The routes a request may take to its upstream, most preferred first: directly, or through one proxy.
#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace platform::proxy {

struct ProxyRoute {
  // "scheme://host:port" ("http", "https", "socks4", "socks5"; an IPv6 host in brackets); empty: DIRECT.
  std::string url = {};
  // A route that cannot be used: the request stops with this text when it reaches it.
  std::string failure = {};

  static ProxyRoute direct() { return {}; }
  static ProxyRoute through(std::string url) { return {std::move(url), {}}; }
  static ProxyRoute unusable(std::string failure) { return {{}, std::move(failure)}; }
  bool isDirect() const { return url.empty() && failure.empty(); }
  friend bool operator==(const ProxyRoute&, const ProxyRoute&) = default;
  // For test failure messages.
  friend std::ostream& operator<<(std::ostream& out, const ProxyRoute& route) {
    return out << (route.failure.empty() ? (route.url.empty() ? "DIRECT" : route.url) : "unusable: " + route.failure);
  }
};

struct ProxyResolution {
  std::vector<ProxyRoute> routes = {};
  // Changes whenever the proxy settings or the network state change.
  std::uint64_t generation = 0;
  // Put in front of a proxy's URL when its failure is remembered: empty for the system's routes, the
  // digest of the script for a script's routes.
  std::string scope = {};
  friend bool operator==(const ProxyResolution&, const ProxyResolution&) = default;
};

// Every resolution ends by the time budget of the request that needs it.
using ResolutionDeadline = std::chrono::steady_clock::time_point;

}  // namespace platform::proxy
