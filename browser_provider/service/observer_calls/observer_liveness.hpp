#pragma once
// The questions the observer registries ask before they trust a tab's observer: whether the broker still
// has a live connection of its target, whether the observer itself is healthy, and whether its tab still
// exists ("tabs.get", 10 s).
#include <chrono>
#include <expected>
#include <map>
#include <memory>

#include "browser_provider/page_state/page_identity/browser_page_target.hpp"
#include "browser_provider/service/connections/browser_connection_cache.hpp"

namespace browser_provider {

inline constexpr std::chrono::seconds kObserverTabCheckTime{10};
inline constexpr std::chrono::seconds kObserverInitTime{10};

// The broker's "connection.status" of each connection, asked once during one pass over a registry: the
// observers of a tab share their connection object, so a pass over 64 of them on 4 connections asks 4
// times, not 128. An invalidation is seen at once; a status that cannot be read counts as not live.
class ConnectionLivenessPass {
 public:
  bool isLive(CorvaneZurireviBrowserConnection& connection);

 private:
  std::map<const CorvaneZurireviBrowserConnection*, bool> answers_;
};

// A cached connection of the target's instance and connection id, not invalidated, that the broker
// reports live.
bool hasLiveMatchingConnection(const BrowserConnectionCache::Connections& connections,
                               const BrowserPageTarget& target, ConnectionLivenessPass& pass);

// Its connection answers live and it has not failed for good.
template <class Observer>
bool isHealthyObserver(const Observer& observer, ConnectionLivenessPass& pass) {
  return !observer.terminalFailure() && pass.isLive(*observer.connection());
}

// The observer is kept only while its connection is listed live, its own connection is live and it has
// not failed.
template <class Observer>
bool isStaleObserver(const BrowserConnectionCache::Connections& connections, const Observer& observer,
                     ConnectionLivenessPass& pass) {
  return !hasLiveMatchingConnection(connections, observer.target(), pass) || !isHealthyObserver(observer, pass);
}

// Whether the tab still exists: "tabs.get" answers an object whose "id" is the tab's. False for any other
// answer (closed or replaced); a failed request is returned.
std::expected<bool, BrowserProgramFailure> observedTabExists(CorvaneZurireviBrowserConnectionBrokerClient& broker,
                                                             const BrowserPageTarget& target);

// The extension's answer that the tab is gone ("TARGET_GONE", or "API_ERROR" as tabs.get reports it).
bool isGoneTabFailure(const BrowserProgramFailure& failure);

// A failure the caller must see as it is: a cancellation or an outcome unknown after dispatch.
bool mustReachCallerUnchanged(const BrowserProgramFailure& failure);

}  // namespace browser_provider
