#pragma once
// What the upstream transport learns about proxies: routes are tried in the source's order, except that
// proxies which failed recently (while another route of the same request then worked) go last for 5
// minutes; and which failures of an attempt let the request fall back to its next route.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/concurrency/clock.hpp"
#include "platform/proxy/proxy_route.hpp"

namespace platform::proxy {

inline constexpr std::chrono::seconds kFailedProxyAvoidance{300};
inline constexpr std::size_t kRememberedProxyLimit = 256;

// What an attempt's failure was, as far as falling back is concerned.
enum class RouteFailure {
  cancelled,
  connectRejected,        // the proxy answered the CONNECT with another status than 200
  socks4Unreachable,      // SOCKS4 reply 92
  socksFailed,            // any other SOCKS refusal
  endOfInput,             // the peer closed before answering
  nameNotFound,
  nameLookupTimedOut,
  nameLookupFailed,
  connectionFailed,       // refused, reset, aborted, unreachable, broken pipe
  timedOut,
  tlsRefused,             // certificate not verified or not trusted, malformed record, alert
  other,
};

// `fromProxyTls`: the failure came from the TLS handshake with an "https" proxy.
bool canFallbackProxy(RouteFailure failure, bool fromProxyTls);

class ProxyFailoverMemory {
 public:
  using TimePoint = foundation::Clock::TimePoint;
  // This request's failed proxies so far: key to the time until which they are avoided.
  using Failures = std::map<std::string, TimePoint>;

  explicit ProxyFailoverMemory(const foundation::Clock& clock) : clock_(clock) {}

  struct Ordered {
    std::vector<ProxyRoute> routes;
    bool newGeneration = false;  // everything remembered was forgotten: idle connections must go too
  };
  Ordered ordered(const ProxyResolution& resolution);
  // Remembers a request's failures once one of its later routes got a connection.
  void commitFailures(std::uint64_t generation, const Failures& failures);
  // The avoidance a failed proxy route of this resolution gets.
  std::pair<std::string, TimePoint> failureOf(const ProxyResolution& resolution, const ProxyRoute& route) const;

  std::size_t rememberedCount();

 private:
  const foundation::Clock& clock_;
  std::mutex mutex_;
  std::uint64_t generation_ = 0;
  Failures bad_;
};

}  // namespace platform::proxy
