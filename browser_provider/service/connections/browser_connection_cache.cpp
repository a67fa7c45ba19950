#include "browser_provider/service/connections/browser_connection_cache.hpp"

#include <algorithm>
#include <array>
#include <set>

#include "browser_provider/approvals/connection_setup/discovery_inventory_digest.hpp"

namespace browser_provider {
namespace {

using foundation::JsonArray;
using foundation::JsonObject;

constexpr std::array<std::string_view, 3> kRevalidatedReasons{"browserProgram.socketOperationFailed",
                                                              "browserProgram.browserCommandDeadlineExceeded",
                                                              "browserProgram.bridgeDisconnected"};

BrowserConnectionBrokerTarget targetOf(const CorvaneZurireviBrowserDiscoveryRecord& record) {
  return {record.browserInstanceID, record.connectionID};
}

}  // namespace

BrowserProgramFailure invalidatedConnectionFailure(const BrowserConnectionBrokerTarget& target) {
  constexpr std::string_view kCode = "browserProgram.bridgeDisconnected";
  JsonObject evidence{
      {"status", "failed"},
      {"reason", kCode},
      {"details", JsonObject{{"stage", "connectionAcquisition"},
                             {"target", JsonObject{{"browserInstanceId", target.browserInstanceID},
                                                   {"connectionId", target.connectionID}}},
                             {"providerProxyInvalidated", true}}},
      {"uncertainty", JsonArray{}},
      {"availableNextSteps",
       JsonArray{"Inspect this exact connection and its resource cleanup failure before deciding on repair."}},
      {"decisionRequired", true}};
  return BrowserProgramFailure::forwardedBrowserFailure(std::string(kCode),
                                                        BrowserProgramJSONValue(std::move(evidence)));
}

BrowserConnectionCache::BrowserConnectionCache(std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker,
                                               std::string teamIdentifier)
    : broker_(std::move(broker)),
      teamIdentifier_(std::move(teamIdentifier)),
      publishedDigest_(discoveryInventoryDigest({})) {}

void BrowserConnectionCache::setTargetPruning(TargetPruning beforeConnections, TargetPruning afterConnections) {
  beforeConnections_ = std::move(beforeConnections);
  afterConnections_ = std::move(afterConnections);
}

std::expected<std::vector<BrowserConnectionIssue>, BrowserProgramFailure>
BrowserConnectionCache::refreshConnectionCache() {
  auto listing = listBrowserConnections(*broker_);
  if (!listing) return std::unexpected(std::move(listing.error()));
  publishedDigest_ = listing->connectionInventoryDigest;

  std::set<std::string, std::less<>> listedDiscoveryIDs;
  std::vector<BrowserConnectionBrokerTarget> listedTargets;
  for (const auto& record : listing->records) {
    listedDiscoveryIDs.insert(record.discoveryID);
    listedTargets.push_back(targetOf(record));
  }
  if (beforeConnections_) beforeConnections_(listedTargets);
  std::erase_if(connections_, [&](const auto& entry) { return !listedDiscoveryIDs.contains(entry.first); });
  if (afterConnections_) afterConnections_(listedTargets);
  for (auto& record : listing->records) {
    if (connections_.contains(record.discoveryID)) continue;
    std::string key = record.discoveryID;
    connections_.emplace(std::move(key),
                         std::make_shared<CorvaneZurireviBrowserConnection>(std::move(record), broker_));
  }

  std::vector<BrowserConnectionIssue> issues = std::move(listing->issues);
  std::ranges::stable_sort(issues, [](const BrowserConnectionIssue& a, const BrowserConnectionIssue& b) {
    // An absent identifier sorts as the empty text.
    const auto key = [](const BrowserConnectionIssue& issue) {
      const auto text = [](const std::optional<std::string>& identifier) {
        return identifier ? std::string_view(*identifier) : std::string_view();
      };
      return std::pair(text(issue.browserInstanceID), text(issue.connectionID));
    };
    return key(a) < key(b);
  });
  return issues;
}

std::expected<std::vector<BrowserConnectionIssue>, BrowserProgramFailure>
BrowserConnectionCache::refreshConnectionCacheRevalidatingIssues(bool revalidate) {
  auto issues = refreshConnectionCache();
  if (!issues || !revalidate) return issues;
  for (BrowserConnectionIssue& issue : *issues) {
    auto revalidated = revalidateConnectionIssue(issue);
    if (!revalidated) return std::unexpected(std::move(revalidated.error()));
    issue = std::move(*revalidated);
  }
  return issues;
}

std::expected<BrowserConnectionIssue, BrowserProgramFailure> BrowserConnectionCache::revalidateConnectionIssue(
    const BrowserConnectionIssue& issue) {
  if (!issue.browserInstanceID || !issue.connectionID ||
      std::ranges::find(kRevalidatedReasons, issue.reason) == kRevalidatedReasons.end()) {
    return issue;
  }
  auto answer = broker_->request("connection.revalidate",
                                 BrowserConnectionBrokerTarget{*issue.browserInstanceID, *issue.connectionID}, {});
  if (!answer) {
    if (answer.error().innermostFailure().kind() == BrowserProgramFailure::Case::programCancelled) {
      return std::unexpected(std::move(answer.error()));
    }
    return BrowserConnectionIssue{issue.browserInstanceID, issue.connectionID, answer.error().code(), std::nullopt,
                                  answer.error().detailsJSON()};
  }
  const foundation::Json* queued = answer->find("queued");
  if (queued != nullptr && queued->ifBool() != nullptr && *queued->ifBool()) {
    return BrowserConnectionIssue{issue.browserInstanceID, issue.connectionID,
                                  "browserProgram.connectionHandshakePending", std::nullopt, std::nullopt};
  }
  return issue;
}

std::expected<std::shared_ptr<CorvaneZurireviBrowserConnection>, BrowserProgramFailure>
BrowserConnectionCache::acquireCachedConnection(const BrowserConnectionBrokerTarget& target) {
  for (const auto& [discoveryID, connection] : connections_) {
    if (targetOf(connection->record()) != target) continue;
    if (connection->isInvalidated()) return std::unexpected(invalidatedConnectionFailure(target));
    return connection;
  }
  auto record = readBrowserConnectionRecord(*broker_, target, teamIdentifier_);
  if (!record) return std::unexpected(std::move(record.error()));
  std::string key = record->discoveryID;
  auto connection = std::make_shared<CorvaneZurireviBrowserConnection>(std::move(*record), broker_);
  connections_.insert_or_assign(std::move(key), connection);
  return connection;
}

}  // namespace browser_provider
