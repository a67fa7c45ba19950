#include "browser_provider/service/observer_calls/observer_liveness.hpp"

#include <limits>

#include "browser_provider/transport/broker_protocol/broker_value_rules.hpp"

namespace browser_provider {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

bool ConnectionLivenessPass::isLive(CorvaneZurireviBrowserConnection& connection) {
  if (connection.isInvalidated()) return false;
  const auto known = answers_.find(&connection);
  if (known != answers_.end()) return known->second;
  auto live = connection.isLive();
  const bool answer = live && *live;
  answers_.emplace(&connection, answer);
  return answer;
}

bool hasLiveMatchingConnection(const BrowserConnectionCache::Connections& connections,
                               const BrowserPageTarget& target, ConnectionLivenessPass& pass) {
  for (const auto& [discoveryID, connection] : connections) {
    // The ids first: a connection of another target could never match, so its status is not asked.
    const auto& record = connection->record();
    if (record.browserInstanceID != target.browserInstanceID || record.connectionID != target.connectionID) continue;
    if (pass.isLive(*connection)) return true;
  }
  return false;
}

std::expected<bool, BrowserProgramFailure> observedTabExists(CorvaneZurireviBrowserConnectionBrokerClient& broker,
                                                             const BrowserPageTarget& target) {
  auto timeout =
      remainingDeadlineMilliseconds(std::chrono::steady_clock::now() + kObserverTabCheckTime, "tabs.get");
  if (!timeout) return std::unexpected(std::move(timeout.error()));
  JsonObject call{{"namespace", "tabs"},
                  {"method", "get"},
                  {"arguments", JsonArray{target.tabID}},
                  {"resultContract", "required"},
                  {"interruptMethods", JsonArray{}},
                  {"preserveConnectionOnResponseSilence", false},
                  {"timeoutMs", *timeout}};
  auto answer = broker.request("connection.call", BrowserConnectionBrokerTarget{target.browserInstanceID,
                                                                                target.connectionID},
                               std::move(call));
  if (!answer) return std::unexpected(std::move(answer.error()));
  const Json* id = answer->find("id");
  if (id == nullptr) return false;
  if (const auto* signedID = id->ifInteger()) return *signedID == target.tabID;
  if (const auto* unsignedID = id->ifUnsignedInteger()) {
    return *unsignedID <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) &&
           static_cast<std::int64_t>(*unsignedID) == target.tabID;
  }
  return false;
}

bool isGoneTabFailure(const BrowserProgramFailure& failure) {
  const auto& innermost = failure.innermostFailure();
  if (innermost.kind() != BrowserProgramFailure::Case::zurireviAPIError) return false;
  const auto& code = innermost.payloadAs<ZurireviErrorPayload>().code;
  return code == "TARGET_GONE" || code == "API_ERROR";
}

bool mustReachCallerUnchanged(const BrowserProgramFailure& failure) {
  const auto kind = failure.innermostFailure().kind();
  return kind == BrowserProgramFailure::Case::programCancelled ||
         kind == BrowserProgramFailure::Case::outcomeUnknownAfterDispatch;
}

}  // namespace browser_provider
