#include "browser_provider/service/history_calls/history_search_call.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/service/tabs/tab_extension_call.hpp"
#include "browser_provider/service/targets/browser_call_targets.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

// An integer from 1 to kHistoryMaximumLimit, signed or unsigned; a whole double is no integer. The limit is
// every search's maxResults, so a larger one would ask the browser for that many rows per query.
std::expected<std::uint64_t, BrowserProgramFailure> decodeHistoryLimit(const Json* limit) {
  if (limit == nullptr) return kHistoryDefaultLimit;
  std::optional<std::uint64_t> value;
  if (const auto* signedValue = limit->ifInteger(); signedValue != nullptr && *signedValue >= 1) {
    value = static_cast<std::uint64_t>(*signedValue);
  } else if (const auto* unsignedValue = limit->ifUnsignedInteger(); unsignedValue != nullptr && *unsignedValue >= 1) {
    value = *unsignedValue;
  }
  if (!value) {
    return std::unexpected(
        BrowserProgramFailure::workerProtocolViolation("browser.history limit must be a positive integer"));
  }
  if (*value > kHistoryMaximumLimit) {
    return std::unexpected(BrowserProgramFailure::workerProtocolViolation(
        "browser.history limit must be at most " + std::to_string(kHistoryMaximumLimit)));
  }
  return *value;
}

// The rows one query finds, in the order the extension gave them.
std::expected<JsonArray, BrowserProgramFailure> searchHistory(CorvaneZurireviBrowserConnectionBrokerClient& broker,
                                                              const BrowserConnectionBrokerTarget& target,
                                                              const std::string& text, std::uint64_t limit,
                                                              std::optional<double> from, std::optional<double> to) {
  JsonObject search{{"text", text}, {"maxResults", limit}, {"startTime", from.value_or(0.0)}};
  if (to) search.emplace("endTime", *to);
  auto answer = sendTabExtensionCall(broker, target, {"history", "search", JsonArray{std::move(search)}});
  if (!answer) return std::unexpected(std::move(answer.error()));
  JsonArray* rows = answer->ifArray();
  if (rows == nullptr) {
    return std::unexpected(BrowserProgramFailure::zurireviResponseInvalid("history.search", "result-not-array"));
  }
  return std::move(*rows);
}

}  // namespace

void sortHistoryItemsNewestFirst(std::vector<NormalizedBrowserHistoryItem>& items) {
  std::ranges::stable_sort(items, std::ranges::greater{}, &NormalizedBrowserHistoryItem::time);
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> HistorySearchCall::execute(const BrowserOwnedCall& call) {
  auto target = decodeConnectionTarget(call.arguments, {"queries", "limit", "from", "to"});
  if (!target) return std::unexpected(std::move(target.error()));
  if (auto connection = call.connections.acquireCachedConnection(*target); !connection) {
    return std::unexpected(std::move(connection.error()));
  }
  const JsonObject& arguments = *call.arguments.ifObject();
  auto limit = decodeHistoryLimit(foundation::findMember(arguments, "limit"));
  if (!limit) return std::unexpected(std::move(limit.error()));
  auto queries = decodeHistoryQueries(foundation::findMember(arguments, "queries"));
  if (!queries) return std::unexpected(std::move(queries.error()));
  auto from = decodeHistoryDate(foundation::findMember(arguments, "from"), "from");
  if (!from) return std::unexpected(std::move(from.error()));
  auto to = decodeHistoryDate(foundation::findMember(arguments, "to"), "to");
  if (!to) return std::unexpected(std::move(to.error()));

  std::vector<NormalizedBrowserHistoryItem> items;
  for (const std::string& query : *queries) {
    auto rows = searchHistory(call.connections.brokerClient(), *target, query, *limit, *from, *to);
    if (!rows) return std::unexpected(std::move(rows.error()));
    for (const Json& row : *rows) {
      auto item = normalizeHistoryItem(row);
      if (!item) return std::unexpected(std::move(item.error()));
      if (*item) items.push_back(std::move(**item));
    }
  }
  sortHistoryItemsNewestFirst(items);
  JsonArray taken;
  std::unordered_set<std::string> takenURLs;
  for (auto& item : items) {
    if (taken.size() >= *limit) break;
    if (takenURLs.insert(item.url).second) taken.push_back(std::move(item.value));
  }
  return BrowserProgramJSONValue(JsonObject{{"status", "succeeded"},
                                            {"target", connectionTargetJSON(*target)},
                                            {"items", std::move(taken)},
                                            {"contentTrust", "untrustedBrowserContent"},
                                            {"uncertainty", JsonArray{}},
                                            {"availableNextSteps", JsonArray{}},
                                            {"decisionRequired", false}});
}

std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure>
HistorySearchCall::prepareApproval(std::string_view, const BrowserProgramJSONValue&, std::string_view,
                                   BrowserProgramInvocationContext&, BrowserConnectionAcquiring&) {
  return std::nullopt;
}

}  // namespace browser_provider
