#include "browser_provider/broker/broker_host_connection_set.hpp"

#include <algorithm>

#include "browser_provider/approvals/connection_setup/discovery_inventory_digest.hpp"
#include "browser_provider/broker/broker_diagnostic.hpp"
#include "browser_provider/broker/broker_resource_release.hpp"

namespace browser_provider {
namespace {

constexpr std::string_view kNotCachedUncertainty =
    "The current Broker has not cached this exact target. Its Profile connection state has not been established.";
constexpr std::string_view kAcquisitionNextStep =
    "Inspect the exact source connection before deciding on repair. No other Profile was selected and no requested "
    "operation was replayed.";
constexpr std::string_view kRevalidatableReasons[] = {"browserProgram.socketOperationFailed",
                                                      "browserProgram.browserCommandDeadlineExceeded",
                                                      "browserProgram.bridgeDisconnected"};

BrowserConnectionIssue handshakePending(const BrowserConnectionBrokerTarget& target) {
  return {target.browserInstanceID, target.connectionID, "browserProgram.connectionHandshakePending", std::nullopt,
          std::nullopt};
}

void eraseIssuesOf(std::vector<BrowserConnectionIssue>& issues, const BrowserConnectionBrokerTarget& target) {
  std::erase_if(issues, [&](const BrowserConnectionIssue& issue) { return issueConcerns(issue, target); });
}

foundation::JsonArray issuesJSON(const std::vector<BrowserConnectionIssue>& issues) {
  foundation::JsonArray array;
  for (const auto& issue : issues) array.push_back(toJSON(issue));
  return array;
}

}  // namespace

struct BrokerHostConnectionSet::Pass {
  HostLinkClock::time_point deadline;
  std::vector<CorvaneZurireviBrowserDiscoveryRecord> live;
  std::set<std::string, std::less<>> liveIDs;
  Connections connections;
  Replacements replacements;
  std::vector<BrowserConnectionIssue> issues;
  std::set<std::string, std::less<>> healthy;
  // Closed here, released once the pass holds no lock: a connection's end joins its pump.
  std::vector<BrokerHostConnection> closed;
  bool complete = true;

  bool known(const std::string& key, const std::map<std::string, BrowserConnectionIssue>& attempted,
             const std::set<std::string, std::less<>>& superseded) const {
    return connections.contains(key) || replacements.contains(key) || attempted.contains(key) ||
           superseded.contains(key);
  }
};

BrowserProgramFailure connectionAcquisitionFailure(const BrowserConnectionBrokerTarget& target,
                                                   std::string_view operation,
                                                   const std::optional<BrowserConnectionIssue>& issue) {
  const std::string code = issue ? issue->reason : "browserProgram.connectionNotCached";
  foundation::JsonObject details{
      {"stage", "connectionAcquisition"}, {"target", toJSON(target)}, {"cachedConnectionPresent", false}};
  foundation::JsonArray uncertainty;
  if (issue) {
    details.emplace("connectionIssue", toJSON(*issue));
  } else {
    details.emplace("failureScope", "connectionBroker");
    details.emplace("brokerOperation", std::string(operation));
    details.emplace("requestFullyWritten", true);
    uncertainty.emplace_back(kNotCachedUncertainty);
  }
  foundation::JsonObject evidence{
      {"status", "failed"},
      {"reason", code},
      {"decisionRequired", true},
      {"details", std::move(details)},
      {"uncertainty", std::move(uncertainty)},
      {"availableNextSteps", foundation::JsonArray{foundation::Json(kAcquisitionNextStep)}}};
  return BrowserProgramFailure::forwardedBrowserFailure(code,
                                                        BrowserProgramJSONValue(foundation::Json(std::move(evidence))));
}

BrokerHostConnectionSet::BrokerHostConnectionSet(BrokerHostConnectionSetup setup)
    : setup_(std::move(setup)), publishedDigest_(discoveryInventoryDigest({})) {}

BrokerHostConnectionSet::~BrokerHostConnectionSet() {
  Connections held;
  {
    const std::lock_guard state(stateLock_);
    held.swap(connections_);
  }
  for (auto& [key, connection] : held) {
    const std::lock_guard locked(connection->lock());
    connection->closeSocket();
  }
}

BrokerHostConnection BrokerHostConnectionSet::heldConnection(const BrowserConnectionBrokerTarget& target) const {
  const std::lock_guard state(stateLock_);
  for (const auto& [key, connection] : connections_) {
    if (targetOf(connection->record()) == target) return connection;
  }
  return nullptr;
}

std::expected<BrokerHostConnection, BrowserProgramFailure> BrokerHostConnectionSet::resolve(
    const BrowserConnectionBrokerTarget& target, HostLinkClock::time_point deadline,
    std::string_view waitingOperation) {
  if (auto connection = heldConnection(target)) {
    std::unique_lock locked(connection->lock(), std::defer_lock);
    if (!locked.try_lock_until(deadline)) {
      return std::unexpected(BrowserProgramFailure::browserCommandDeadlineExceeded(std::string(waitingOperation)));
    }
    if (!connection->isAlive()) return std::unexpected(BrowserProgramFailure::bridgeDisconnected());
    locked.unlock();
    return connection;
  }
  const std::lock_guard state(stateLock_);
  const auto issue = std::ranges::find_if(issues_, [&](const auto& each) { return issueConcerns(each, target); });
  return std::unexpected(connectionAcquisitionFailure(
      target, "connection.resolve",
      issue == issues_.end() ? std::nullopt : std::optional<BrowserConnectionIssue>(*issue)));
}

BrowserProgramJSONValue BrokerHostConnectionSet::inventory() const {
  const std::lock_guard state(stateLock_);
  foundation::JsonArray records;
  for (const auto& [key, connection] : connections_)
    records.push_back(native_host_discovery::toJSON(connection->record()));
  return foundation::Json(foundation::JsonObject{{"connectionInventoryDigest", publishedDigest_},
                                                 {"records", std::move(records)},
                                                 {"issues", issuesJSON(issues_)}});
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> BrokerHostConnectionSet::record(
    const BrowserConnectionBrokerTarget& target) const {
  const std::lock_guard state(stateLock_);
  if (const auto connection = heldConnection(target)) return native_host_discovery::toJSON(connection->record());
  const auto issue = std::ranges::find_if(issues_, [&](const auto& each) { return issueConcerns(each, target); });
  return std::unexpected(connectionAcquisitionFailure(
      target, "connection.record",
      issue == issues_.end() ? std::nullopt : std::optional<BrowserConnectionIssue>(*issue)));
}

bool BrokerHostConnectionSet::requestRevalidation(const BrowserConnectionBrokerTarget& target) {
  const std::lock_guard state(stateLock_);
  for (auto& issue : issues_) {
    if (!issueConcerns(issue, target) ||
        std::ranges::find(kRevalidatableReasons, issue.reason) == std::end(kRevalidatableReasons)) {
      continue;
    }
    requestedRevalidations_.insert(target);
    issue = handshakePending(target);
    return true;
  }
  return false;
}

std::expected<bool, BrowserProgramFailure> BrokerHostConnectionSet::maintain(HostLinkClock::time_point passDeadline) {
  if (HostLinkClock::now() >= passDeadline) return false;
  std::set<BrowserConnectionBrokerTarget> revalidations;
  {
    const std::lock_guard state(stateLock_);
    revalidations.swap(requestedRevalidations_);
  }
  std::erase_if(attemptedConnectionIssues_, [&](const auto& entry) {
    const auto& issue = entry.second;
    return issue.browserInstanceID && issue.connectionID &&
           revalidations.contains({*issue.browserInstanceID, *issue.connectionID});
  });
  auto scan = setup_.scanRecords();
  if (!scan) return std::unexpected(std::move(scan).error());

  Pass pass;
  pass.deadline = passDeadline;
  pass.live = std::move(scan->records);
  for (const auto& record : pass.live) pass.liveIDs.insert(record.discoveryID);
  std::erase_if(attemptedConnectionIssues_, [&](const auto& entry) { return !pass.liveIDs.contains(entry.first); });
  std::erase_if(supersededHelpers_, [&](const std::string& key) { return !pass.liveIDs.contains(key); });
  {
    const std::lock_guard state(stateLock_);
    pass.connections = connections_;
    pass.replacements = helperReplacements_;
  }
  for (const auto& issue : scan->issues) {
    pass.issues.push_back(connectionIssueOf(issue.failure, issue.record ? &*issue.record : nullptr));
  }
  for (const auto& [key, issue] : attemptedConnectionIssues_) pass.issues.push_back(issue);

  checkHealth(pass);
  {
    const std::lock_guard state(stateLock_);
    connections_ = pass.connections;
    publishedDigest_ = discoveryInventoryDigest(pass.live);
    issues_ = pass.issues;
    for (const auto& [key, replacement] : pass.replacements) issues_.push_back(replacement.issue);
    for (const auto& record : pass.live) {
      if (!pass.known(record.discoveryID, attemptedConnectionIssues_, supersededHelpers_))
        issues_.push_back(handshakePending(targetOf(record)));
    }
  }
  pass.closed.clear();
  attemptConnections(pass);
  resolveReplacements(pass);
  appendPendingIssues(pass);
  {
    const std::lock_guard state(stateLock_);
    helperReplacements_ = pass.replacements;
    issues_ = pass.issues;
  }
  return pass.complete;
}

void BrokerHostConnectionSet::checkHealth(Pass& pass) const {
  for (auto it = pass.connections.begin(); it != pass.connections.end();) {
    const auto& [key, connection] = *it;
    std::unique_lock locked(connection->lock(), std::try_to_lock);
    if (!locked.owns_lock()) {
      // In use by a request: never closed or waited for here, and the pass is not complete.
      pass.complete = false;
      ++it;
      continue;
    }
    if (pass.liveIDs.contains(key) && connection->isAlive()) {
      pass.healthy.insert(key);
      ++it;
      continue;
    }
    connection->closeSocket();
    locked.unlock();
    pass.closed.push_back(connection);
    it = pass.connections.erase(it);
  }
}

void BrokerHostConnectionSet::attemptConnections(Pass& pass) {
  for (const auto& record : pass.live) {
    const auto& key = record.discoveryID;
    if (pass.known(key, attemptedConnectionIssues_, supersededHelpers_)) continue;
    if (HostLinkClock::now() >= pass.deadline) {
      pass.complete = false;
      break;
    }
    auto opened = CorvaneZurireviNativeHostConnection::open(record, setup_.brokerGeneration, setup_.brokerGeneration,
                                                            pass.deadline, setup_.identityCheck);
    const auto target = targetOf(record);
    if (opened) {
      const auto& connection = *opened;
      {
        const std::lock_guard locked(connection->lock());
        connection->startIdleEventPump();
      }
      pass.connections[key] = connection;
      pass.healthy.insert(key);
      {
        const std::lock_guard state(stateLock_);
        connections_[key] = connection;
        eraseIssuesOf(issues_, target);
      }
      writeBrokerDiagnostic({{"browserInstanceId", foundation::Json(record.browserInstanceID)},
                             {"code", foundation::Json("browser.helperConnected")},
                             {"connectionId", foundation::Json(record.connectionID)}},
                            setup_.diagnostics);
      continue;
    }
    auto issue = connectionIssueOf(opened.error(), &record);
    {
      const std::lock_guard state(stateLock_);
      eraseIssuesOf(issues_, target);
      issues_.push_back(issue);
    }
    if (isHelperRetirement(issue)) {
      retire(pass, record, std::move(issue));
      continue;
    }
    attemptedConnectionIssues_[key] = issue;
    pass.issues.push_back(std::move(issue));
  }
}

void BrokerHostConnectionSet::retire(Pass& pass, const CorvaneZurireviBrowserDiscoveryRecord& record,
                                     BrowserConnectionIssue issue) {
  writeBrokerDiagnostic({{"code", foundation::Json("browser.helperRetired")},
                         {"details", issue.details ? foundation::Json(*issue.details) : foundation::Json(nullptr)},
                         {"reason", foundation::Json(issue.reason)}},
                        setup_.diagnostics);
  if (pass.replacements.size() >= kMaximumHelperReplacements) {
    // Keys in ascending order: the first whose host is gone makes room; live ones are all kept.
    const auto gone =
        std::ranges::find_if(pass.replacements, [&](const auto& entry) { return !pass.liveIDs.contains(entry.first); });
    if (gone != pass.replacements.end()) pass.replacements.erase(gone);
  }
  if (pass.replacements.size() < kMaximumHelperReplacements) {
    pass.replacements[record.discoveryID] = {record, std::move(issue)};
    return;
  }
  // Neither remembered as an attempt nor as a replacement: the next pass tries it again.
  pass.issues.push_back(std::move(issue));
}

void BrokerHostConnectionSet::resolveReplacements(Pass& pass) {
  for (auto it = pass.replacements.begin(); it != pass.replacements.end();) {
    const auto& [key, replacement] = *it;
    const bool succeeded = std::ranges::any_of(pass.connections, [&](const auto& entry) {
      return entry.first != key && pass.healthy.contains(entry.first) &&
             entry.second->record().browserInstanceID == replacement.record.browserInstanceID;
    });
    if (succeeded) {
      supersededHelpers_.insert(key);
      it = pass.replacements.erase(it);
      continue;
    }
    pass.issues.push_back(replacement.issue);
    ++it;
  }
}

void BrokerHostConnectionSet::appendPendingIssues(Pass& pass) const {
  for (const auto& record : pass.live) {
    if (!pass.known(record.discoveryID, attemptedConnectionIssues_, supersededHelpers_))
      pass.issues.push_back(handshakePending(targetOf(record)));
  }
}

void BrokerHostConnectionSet::publishPassFailure(const BrowserProgramFailure& failure) {
  const std::lock_guard state(stateLock_);
  issues_ = {{std::nullopt, std::nullopt, failure.code(), std::nullopt, failure.detailsJSON()}};
}

bool BrokerHostConnectionSet::isReady(bool passComplete) const {
  const std::lock_guard state(stateLock_);
  return passComplete && !connections_.empty() && helperReplacements_.empty() && issues_.empty();
}

foundation::JsonObject BrokerHostConnectionSet::startupReport(bool ready) const {
  const std::lock_guard state(stateLock_);
  return {{"authenticatedConnections", static_cast<std::int64_t>(connections_.size())},
          {"code", ready ? "browser.startupPreparationCompleted" : "browser.startupPreparationTimedOut"},
          {"issues", issuesJSON(issues_)},
          {"pendingReplacements", static_cast<std::int64_t>(helperReplacements_.size())},
          {"targetSelected", false}};
}

std::optional<BrokerHostConnectionSet::ReleaseStep> BrokerHostConnectionSet::lockedForRelease(
    const BrowserConnectionBrokerTarget& target, BrokerReleaseDeadline deadline) const {
  auto connection = heldConnection(target);
  if (!connection) return std::nullopt;
  // Another client's call may hold the connection as long as its own time-out: waiting that long gives
  // back what this client held instead of leaving the tab attached for the connection's life, and the
  // host steps then still get the release's budget.
  std::unique_lock locked(connection->lock(), std::defer_lock);
  if (!locked.try_lock_until(HostLinkClock::now() + kBrokerReleaseLockWait) || !connection->isAlive()) {
    return std::nullopt;
  }
  const auto stepDeadline = std::max(deadline, HostLinkClock::now() + kBrokerReleaseBudget);
  return ReleaseStep{std::move(connection), std::move(locked), stepDeadline};
}

std::optional<std::size_t> BrokerHostConnectionSet::removeClipboardInstallation(
    const BrowserConnectionBrokerTarget& target, std::string_view clipboardSession, std::string_view bindingName,
    std::int64_t tabID) {
  // The page may still be waiting for answers: their ids are given up with the binding.
  auto step = lockedForRelease(target, HostLinkClock::now() + kBrokerReleaseBudget);
  if (!step) return std::nullopt;
  return step->connection->removeClipboardBindingsOfEndedClient(clipboardSession, bindingName, tabID).size();
}

void BrokerHostConnectionSet::endDebuggerSubscription(const BrowserConnectionBrokerTarget& target,
                                                      std::string_view identifier, BrokerReleaseDeadline deadline) {
  if (auto step = lockedForRelease(target, deadline)) {
    (void)step->connection->unsubscribeDebuggerEvents(std::string(identifier), step->deadline);
  }
}

void BrokerHostConnectionSet::endDownloadSubscription(const BrowserConnectionBrokerTarget& target,
                                                      std::string_view identifier, BrokerReleaseDeadline deadline) {
  if (auto step = lockedForRelease(target, deadline)) {
    (void)step->connection->unsubscribeDownloadEvents(std::string(identifier), step->deadline);
  }
}

bool BrokerHostConnectionSet::releaseDebuggerLease(const BrowserConnectionBrokerTarget& target, std::int64_t tabID,
                                                   BrokerReleaseDeadline deadline) {
  auto step = lockedForRelease(target, deadline);
  return step && step->connection->releaseDebuggerLease(tabID, step->deadline).has_value();
}

}  // namespace browser_provider
