#pragma once
// The service's browser connections, one object per discovery record the broker listed or was asked
// for, shared by every call, session and observer of its target. Reconciliation with a fresh listing
// drops what is no longer listed (and, through the owners' hooks, their state of unlisted targets) and
// keeps the objects still listed, so an invalidation survives until its record is gone. Ordered by
// discovery id, so the first match of a target is always the same connection.
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "browser_provider/service/owners/browser_call_owner.hpp"
#include "browser_provider/transport/broker_client/broker_connection_inventory.hpp"

namespace browser_provider {

class BrowserConnectionCache final : public BrowserConnectionAcquiring {
 public:
  using Connections = std::map<std::string, std::shared_ptr<CorvaneZurireviBrowserConnection>, std::less<>>;
  using TargetPruning = std::function<void(const std::vector<BrowserConnectionBrokerTarget>& listed)>;

  // `teamIdentifier`: the signing team every record the broker hands out must name.
  BrowserConnectionCache(std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker,
                         std::string teamIdentifier);

  // Per-target state kept elsewhere, pruned in the order reconciliation names: `beforeConnections` (the
  // development file choosers, then the revision stores) runs before the cache itself is pruned only for
  // the file choosers' sake, `afterConnections` (the dialog observers' sweep) sees the pruned cache
  // before new records are added.
  void setTargetPruning(TargetPruning beforeConnections, TargetPruning afterConnections);

  // Lists, prunes, adds the new records; the listing's issues ordered by instance then connection id
  // (absent ones first, ties in the broker's order). A failed listing changes nothing.
  std::expected<std::vector<BrowserConnectionIssue>, BrowserProgramFailure> refreshConnectionCache();
  // The same, each issue then revalidated in order when `revalidate`.
  std::expected<std::vector<BrowserConnectionIssue>, BrowserProgramFailure> refreshConnectionCacheRevalidatingIssues(
      bool revalidate);
  // Asks the broker to retry an issue's connection when its reason may pass; a queued retry becomes
  // "browserProgram.connectionHandshakePending", a refusal an issue of the refusal's code and details.
  std::expected<BrowserConnectionIssue, BrowserProgramFailure> revalidateConnectionIssue(
      const BrowserConnectionIssue& issue);

  // The first cached connection of the target; an invalidated one fails, an uncached target is asked of
  // the broker ("connection.record") and cached.
  std::expected<std::shared_ptr<CorvaneZurireviBrowserConnection>, BrowserProgramFailure> acquireCachedConnection(
      const BrowserConnectionBrokerTarget& target) override;

  const Connections& connections() const { return connections_; }
  const std::string& publishedConnectionInventoryDigest() const { return publishedDigest_; }
  CorvaneZurireviBrowserConnectionBrokerClient& broker() { return *broker_; }
  CorvaneZurireviBrowserConnectionBrokerClient& brokerClient() override { return *broker_; }

  // Drops every cached connection (teardown).
  void clear() { connections_.clear(); }

 private:
  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker_;
  std::string teamIdentifier_;
  Connections connections_;
  std::string publishedDigest_;
  TargetPruning beforeConnections_;
  TargetPruning afterConnections_;
};

// The "browserProgram.bridgeDisconnected" failure of acquiring a connection a cleanup invalidated.
BrowserProgramFailure invalidatedConnectionFailure(const BrowserConnectionBrokerTarget& target);

}  // namespace browser_provider
