#include "platform/proxy/proxy_failover.hpp"

namespace platform::proxy {

bool canFallbackProxy(RouteFailure failure, bool fromProxyTls) {
  switch (failure) {
    case RouteFailure::cancelled:
    case RouteFailure::connectRejected:
    case RouteFailure::socks4Unreachable:
    case RouteFailure::nameLookupFailed:
      return false;
    case RouteFailure::socksFailed:
    case RouteFailure::endOfInput:
    case RouteFailure::nameNotFound:
    case RouteFailure::nameLookupTimedOut:
    case RouteFailure::connectionFailed:
    case RouteFailure::timedOut:
      return true;
    case RouteFailure::tlsRefused:
      return fromProxyTls;
    case RouteFailure::other:
      return false;
  }
  return false;
}

ProxyFailoverMemory::Ordered ProxyFailoverMemory::ordered(const ProxyResolution& resolution) {
  const std::lock_guard lock(mutex_);
  Ordered result;
  if (resolution.generation > generation_) {
    generation_ = resolution.generation;
    bad_.clear();
    result.newGeneration = true;
  }
  const auto now = clock_.now();
  std::erase_if(bad_, [now](const auto& entry) { return entry.second <= now; });
  std::vector<ProxyRoute> last;
  for (const ProxyRoute& route : resolution.routes) {
    const bool avoided = !route.url.empty() && resolution.generation == generation_ &&
                         bad_.contains(resolution.scope + route.url);
    (avoided ? last : result.routes).push_back(route);
  }
  result.routes.insert(result.routes.end(), last.begin(), last.end());
  return result;
}

void ProxyFailoverMemory::commitFailures(std::uint64_t generation, const Failures& failures) {
  const std::lock_guard lock(mutex_);
  if (generation != generation_) return;
  for (const auto& [key, until] : failures) {
    const auto found = bad_.find(key);
    if (found == bad_.end()) {
      if (bad_.size() < kRememberedProxyLimit) bad_.emplace(key, until);
    } else if (until > found->second) {
      found->second = until;
    }
  }
}

std::pair<std::string, ProxyFailoverMemory::TimePoint> ProxyFailoverMemory::failureOf(
    const ProxyResolution& resolution, const ProxyRoute& route) const {
  return {resolution.scope + route.url, clock_.now() + kFailedProxyAvoidance};
}

std::size_t ProxyFailoverMemory::rememberedCount() {
  const std::lock_guard lock(mutex_);
  return bad_.size();
}

}  // namespace platform::proxy
