#pragma once
// The native host connections the broker holds, one per published host, keyed by the record's
// discovery id, with the issues of the hosts it could not connect to. The maintenance pass keeps them in
// step with the published records; client operations find their target here. The state lock is held
// only to copy or store the state, never while a connection is opened, peeked at or called, and a
// connection's own lock is taken without it.
#include <chrono>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "browser_provider/broker/broker_connection_issue.hpp"
#include "browser_provider/broker/broker_host_connections.hpp"
#include "browser_provider/transport/host_connection/native_host_connection.hpp"

namespace browser_provider {

using BrokerHostConnection = std::shared_ptr<CorvaneZurireviNativeHostConnection>;

// How long a client's release waits for a connection another client's call holds: that call's longest
// time-out and the host connection's own default wait.
inline constexpr std::chrono::milliseconds kBrokerReleaseLockWait{kBrokerTimeoutMaximumMilliseconds + 10'000};

// Outdated hosts remembered while their successor is awaited.
inline constexpr std::size_t kMaximumHelperReplacements = 32;

struct BrokerHelperReplacement {
  CorvaneZurireviBrowserDiscoveryRecord record;
  BrowserConnectionIssue issue;
};

// What one maintenance pass needs from outside: the scan, the peer check and the broker's generation
// (given to each host as the runtime generation and the client instance id).
struct BrokerHostConnectionSetup {
  std::function<std::expected<CorvaneZurireviBrowserDiscoveryScan, BrowserProgramFailure>()> scanRecords;
  wayfern::ExecutableIdentityCheck identityCheck;
  std::string brokerGeneration;
  int diagnostics;
};

class BrokerHostConnectionSet final : public BrokerHostConnections {
 public:
  explicit BrokerHostConnectionSet(BrokerHostConnectionSetup setup);
  // Closes every connection it still holds.
  ~BrokerHostConnectionSet() override;
  BrokerHostConnectionSet(const BrokerHostConnectionSet&) = delete;
  BrokerHostConnectionSet& operator=(const BrokerHostConnectionSet&) = delete;

  // The live connection of `target`: bridgeDisconnected for a held one that died, else the acquisition
  // failure of "connection.resolve" carrying the target's first issue. Waits for the connection's lock
  // until `deadline`: browserCommandDeadlineExceeded of `waitingOperation` after it.
  std::expected<BrokerHostConnection, BrowserProgramFailure> resolve(const BrowserConnectionBrokerTarget& target,
                                                                     HostLinkClock::time_point deadline,
                                                                     std::string_view waitingOperation);
  // connections.list: the published digest, the held records in discovery-id order and the issues.
  BrowserProgramJSONValue inventory() const;
  // connection.record: the held record of `target`, liveness untested.
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> record(
      const BrowserConnectionBrokerTarget& target) const;
  // connection.revalidate: whether an issue of `target` that a retry may cure was queued for the next pass.
  bool requestRevalidation(const BrowserConnectionBrokerTarget& target);

  // One maintenance pass until `passDeadline`: true when it was complete (no connection was busy and no
  // attempt was left for lack of time). Fails only when the discovery scan fails.
  std::expected<bool, BrowserProgramFailure> maintain(HostLinkClock::time_point passDeadline);
  // A failed pass: its failure is the only issue.
  void publishPassFailure(const BrowserProgramFailure& failure);
  // A complete pass left connections and nothing pending.
  bool isReady(bool passComplete) const;
  // {"authenticatedConnections","code","issues","pendingReplacements","targetSelected"}.
  foundation::JsonObject startupReport(bool ready) const;

  std::optional<std::size_t> removeClipboardInstallation(const BrowserConnectionBrokerTarget& target,
                                                         std::string_view clipboardSession,
                                                         std::string_view bindingName, std::int64_t tabID) override;
  void endDebuggerSubscription(const BrowserConnectionBrokerTarget& target, std::string_view identifier,
                               BrokerReleaseDeadline deadline) override;
  void endDownloadSubscription(const BrowserConnectionBrokerTarget& target, std::string_view identifier,
                               BrokerReleaseDeadline deadline) override;
  bool releaseDebuggerLease(const BrowserConnectionBrokerTarget& target, std::int64_t tabID,
                            BrokerReleaseDeadline deadline) override;

 private:
  using Connections = std::map<std::string, BrokerHostConnection>;
  using Replacements = std::map<std::string, BrokerHelperReplacement>;
  struct Pass;

  BrokerHostConnection heldConnection(const BrowserConnectionBrokerTarget& target) const;
  // One step of a client's release on the held, live connection of `target`, its lock taken.
  struct ReleaseStep {
    BrokerHostConnection connection;
    std::unique_lock<std::recursive_timed_mutex> locked;  // given up before the connection
    HostLinkClock::time_point deadline;                   // for the host steps
  };
  std::optional<ReleaseStep> lockedForRelease(const BrowserConnectionBrokerTarget& target,
                                              BrokerReleaseDeadline deadline) const;
  void checkHealth(Pass& pass) const;
  void attemptConnections(Pass& pass);
  void retire(Pass& pass, const CorvaneZurireviBrowserDiscoveryRecord& record, BrowserConnectionIssue issue);
  void resolveReplacements(Pass& pass);
  void appendPendingIssues(Pass& pass) const;

  BrokerHostConnectionSetup setup_;
  mutable std::recursive_mutex stateLock_;
  Connections connections_;
  std::vector<BrowserConnectionIssue> issues_;
  std::set<BrowserConnectionBrokerTarget> requestedRevalidations_;
  std::string publishedDigest_;
  Replacements helperReplacements_;
  // Used by the maintenance only, one pass at a time.
  std::map<std::string, BrowserConnectionIssue> attemptedConnectionIssues_;
  // Retired hosts whose successor connected: while their record stays published they are neither tried
  // again (each try would retire them anew) nor reported as pending.
  std::set<std::string, std::less<>> supersededHelpers_;
};

// The acquisition failure of a target the broker does not hold, forwarded to the client with the
// broker's issue of that target when there is one.
BrowserProgramFailure connectionAcquisitionFailure(const BrowserConnectionBrokerTarget& target,
                                                   std::string_view operation,
                                                   const std::optional<BrowserConnectionIssue>& issue);

}  // namespace browser_provider
