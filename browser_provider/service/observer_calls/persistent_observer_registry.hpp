#pragma once
// The observers of one kind the service keeps per tab (dialogs or developer logs), at most 64. An
// observer found unhealthy, or whose connection the broker no longer lists live, is stopped and dropped
// before it is relied on; at the limit every observer's tab is checked and those of gone tabs make room,
// so tabs the user closed never hold the registry full. Every removal is followed by `stop`.
//
// Plain maps read and changed on the thread of the browser call; the service serialises its calls.
#include <chrono>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "browser_provider/service/observer_calls/observer_liveness.hpp"

namespace browser_provider {

template <class Observer>
class PersistentObserverRegistry {
 public:
  using Entries = std::map<std::string, std::shared_ptr<Observer>, std::less<>>;
  // Told the key of every observer removed (the dialog calls drop that tab's handles).
  using OnDropped = std::function<void(const std::string& key)>;
  // The failure of a revalidation that could not decide whether a tab exists.
  using Inconclusive = std::function<BrowserProgramFailure(const BrowserPageTarget&, std::string evidence)>;
  using LimitFailure = std::function<BrowserProgramFailure(const BrowserPageTarget&)>;

  static constexpr std::size_t kLimit = 64;

  PersistentObserverRegistry(BrowserConnectionCache& cache,
                             std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker, OnDropped dropped,
                             Inconclusive inconclusive, LimitFailure limitFailure)
      : cache_(cache),
        broker_(std::move(broker)),
        dropped_(std::move(dropped)),
        inconclusive_(std::move(inconclusive)),
        limitFailure_(std::move(limitFailure)) {}

  const Entries& entries() const { return entries_; }
  std::shared_ptr<Observer> find(std::string_view key) const {
    const auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : found->second;
  }
  // Registered and healthy: observation of the tab was already running.
  bool hasHealthy(std::string_view key) const {
    const auto observer = find(key);
    ConnectionLivenessPass pass;
    return observer && isHealthyObserver(*observer, pass);
  }
  CorvaneZurireviBrowserConnectionBrokerClient& broker() { return *broker_; }
  BrowserConnectionCache& cache() { return cache_; }

  // Stops and drops every stale observer; cleanup failures are dropped.
  void sweepStale() {
    ConnectionLivenessPass pass;
    sweepStale(pass);
  }
  void sweepStale(ConnectionLivenessPass& pass) {
    std::vector<std::string> stale;
    for (const auto& [key, observer] : entries_) {
      if (isStaleObserver(cache_.connections(), *observer, pass)) stale.push_back(key);
    }
    for (const auto& key : stale) (void)drop(key, false);
  }

  // Removes the key's observer, if any, and stops it; the key's dependants go in any case. The cleanup
  // failure of `stop`, if any.
  std::optional<BrowserProgramFailure> drop(const std::string& key, bool discardGoneTab) {
    std::optional<BrowserProgramFailure> failure;
    if (const auto found = entries_.find(key); found != entries_.end()) {
      const auto observer = std::move(found->second);
      entries_.erase(found);
      failure = observer->stop(discardGoneTab);
    }
    if (dropped_) dropped_(key);
    return failure;
  }

  // The key's healthy observer, or a new one started on the target's cached connection and registered.
  std::expected<std::shared_ptr<Observer>, BrowserProgramFailure> findOrStart(const BrowserPageTarget& target,
                                                                             const std::string& key) {
    ConnectionLivenessPass pass;
    sweepStale(pass);
    if (auto observer = find(key); observer && isHealthyObserver(*observer, pass)) return observer;
    if (auto failure = drop(key, false)) return std::unexpected(std::move(*failure));
    if (entries_.size() >= kLimit) {
      if (auto revalidated = revalidateAtLimit(); !revalidated) return std::unexpected(revalidated.error());
      if (entries_.size() >= kLimit) return std::unexpected(limitFailure_(target));
    }
    auto connection = cache_.acquireCachedConnection({target.browserInstanceID, target.connectionID});
    if (!connection) return std::unexpected(std::move(connection.error()));
    auto started = Observer::init(target, std::move(*connection), broker_,
                                  std::chrono::steady_clock::now() + kObserverInitTime);
    if (!started) return std::unexpected(std::move(started.error()));
    entries_.insert_or_assign(key, *started);
    return std::move(*started);
  }

  // In ascending key order until fewer than the limit remain: drops unhealthy observers, those without a
  // live connection, and those whose tab is gone. A tab check that fails otherwise ends it.
  std::expected<void, BrowserProgramFailure> revalidateAtLimit() {
    std::vector<std::pair<std::string, std::shared_ptr<Observer>>> snapshot(entries_.begin(), entries_.end());
    ConnectionLivenessPass pass;
    for (const auto& [key, observer] : snapshot) {
      if (entries_.size() < kLimit) break;
      auto gone = tabIsGone(*observer, pass);
      if (!gone) return std::unexpected(std::move(gone.error()));
      if (!gone->has_value()) continue;
      if (auto failure = drop(key, **gone)) return std::unexpected(std::move(*failure));
    }
    return {};
  }

  // Stops every observer, dropping cleanup failures (teardown).
  void stopAll() {
    auto entries = std::move(entries_);
    entries_.clear();
    for (const auto& [key, observer] : entries) (void)observer->stop(false);
  }

 private:
  // None to keep the observer; else whether to drop it as a gone tab's (its lease discarded).
  std::expected<std::optional<bool>, BrowserProgramFailure> tabIsGone(const Observer& observer,
                                                                      ConnectionLivenessPass& pass) {
    if (!isHealthyObserver(observer, pass) ||
        !hasLiveMatchingConnection(cache_.connections(), observer.target(), pass)) {
      return std::optional<bool>(false);
    }
    auto exists = observedTabExists(*broker_, observer.target());
    if (exists) return *exists ? std::nullopt : std::optional<bool>(true);
    if (isGoneTabFailure(exists.error())) return std::optional<bool>(true);
    if (mustReachCallerUnchanged(exists.error())) return std::unexpected(std::move(exists.error()));
    const BrowserPageTarget target = observer.target();
    const std::string code = exists.error().code();
    return std::unexpected(exists.error().mapInnermostFailure([&](const BrowserProgramFailure&) {
      return inconclusive_(target, "observer-tab-liveness-revalidation-inconclusive:" + code);
    }));
  }

  BrowserConnectionCache& cache_;
  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker_;
  OnDropped dropped_;
  Inconclusive inconclusive_;
  LimitFailure limitFailure_;
  Entries entries_;
};

}  // namespace browser_provider
