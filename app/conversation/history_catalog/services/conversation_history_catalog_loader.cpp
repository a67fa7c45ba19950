#include "app/conversation/history_catalog/services/conversation_history_catalog_loader.hpp"

#include <boost/asio/this_coro.hpp>

#include <algorithm>
#include <unordered_set>

#include "app/agent_runtime/bus/agent_runtime_bus_requests.hpp"
#include "app/agent_runtime/history_projection/conversation_history_projection.hpp"

namespace wayfern {
namespace {

using LoaderFailure = ConversationHistoryCatalogFailure;

// The sources whose threads belong in top-level history.
const char* const kTopLevelSourceKinds[] = {"cli", "vscode", "exec", "appServer", "unknown"};

bool isRetriedBusFailure(const AgentRuntimeBusFailure& failure) {
  using Case = AgentRuntimeBusFailure::Case;
  return failure.kind() == Case::commandQueueFull || failure.kind() == Case::deadlineExceeded ||
         failure.kind() == Case::transport;
}

boost::asio::awaitable<bool> currentTaskCancelled() {
  const auto state = co_await boost::asio::this_coro::cancellation_state;
  co_return state.cancelled() != boost::asio::cancellation_type::none;
}

}  // namespace

std::expected<std::vector<ConversationHistoryCatalogShard>, LoaderFailure> ConversationHistoryCatalogLoader::shards(
    const ConversationHistoryScope& scope) const {
  if (!scope.application) return std::vector<ConversationHistoryCatalogShard>{{}};
  const auto folders = workspaceResolver_.workspaceURLs(*scope.application);
  if (!folders) return std::unexpected(LoaderFailure::workspaceResolution(folders.error()));
  std::vector<ConversationHistoryCatalogShard> result;
  for (std::size_t start = 0; start < folders->size(); start += kWorkspacePathsPerShard) {
    std::vector<std::string> paths;
    for (std::size_t index = start; index < std::min(folders->size(), start + kWorkspacePathsPerShard); ++index) {
      paths.push_back((*folders)[index].string());
    }
    result.push_back({std::move(paths), std::nullopt, {}, false});
  }
  return result;
}

VadedJSONValue ConversationHistoryCatalogLoader::threadListParameters(
    const std::optional<std::string>& searchTerm, bool archived,
    const std::optional<std::vector<std::string>>& workspacePaths, const std::optional<std::string>& cursor,
    std::int64_t limit) {
  VadedJSONArray sourceKinds;
  for (const char* kind : kTopLevelSourceKinds) sourceKinds.emplace_back(kind);
  VadedJSONObject params{{"archived", archived},
                         {"limit", limit},
                         {"sourceKinds", std::move(sourceKinds)},
                         {"sortDirection", "desc"},
                         {"sortKey", "recency_at"}};
  if (cursor) params["cursor"] = *cursor;
  if (searchTerm) params["searchTerm"] = *searchTerm;
  if (workspacePaths) {
    VadedJSONArray paths;
    for (const auto& path : *workspacePaths) paths.emplace_back(path);
    params["cwd"] = std::move(paths);
  }
  return VadedJSONValue(std::move(params));
}

std::vector<ConversationHistorySummary> ConversationHistoryCatalogLoader::resolveTargetApplications(
    std::vector<ConversationHistoryProjectionEntry> entries, const ConversationHistoryScope& scope) const {
  std::vector<ConversationHistorySummary> rows;
  rows.reserve(entries.size());
  for (auto& entry : entries) {
    if (scope.application) {
      entry.summary.targetApplicationResolution =
          ConversationHistoryTargetApplicationResolution::identified(*scope.application);
    } else if (auto application = workspaceResolver_.applicationIdentifier(entry.workspacePath); !application) {
      entry.summary.targetApplicationResolution =
          ConversationHistoryTargetApplicationResolution::unavailable(std::move(application).error());
    } else if (*application) {
      entry.summary.targetApplicationResolution =
          ConversationHistoryTargetApplicationResolution::identified(std::move(**application));
    }
    rows.push_back(std::move(entry.summary));
  }
  return rows;
}

boost::asio::awaitable<std::expected<ConversationHistoryCatalogLoader::ShardPage, LoaderFailure>>
ConversationHistoryCatalogLoader::fetchShardPage(const ConversationHistoryQuery& query,
                                                 const ConversationHistoryCatalogShard& shard,
                                                 std::int64_t pageSize) const {
  if (!runtime_) co_return std::unexpected(LoaderFailure::runtimeUnavailable(runtime_.error()));
  const auto& bus = *runtime_;
  auto channel = co_await bus->openDeliveryChannel();
  if (!channel) co_return std::unexpected(LoaderFailure::runtime(std::move(channel).error()));
  const auto channelID = (*channel)->id();
  const auto attempt = [&]() {
    // sendCommand reports every failed attempt but a cancelled wait as "runtime_request".
    return bus->sendCommand(AgentRuntimeMethod::threadList,
                            threadListParameters(query.searchTerm, query.archived, shard.workspacePaths, shard.cursor,
                                                 pageSize),
                            channelID, std::nullopt, clock_->continuousNow() + kRequestTimeout, std::nullopt);
  };
  auto result = co_await attempt();
  if (!result && isRetriedBusFailure(result.error()) && !co_await currentTaskCancelled()) result = co_await attempt();
  co_await bus->closeDeliveryChannel(channelID, std::nullopt);
  if (!result) co_return std::unexpected(LoaderFailure::runtime(std::move(result).error()));

  auto page = ConversationHistoryProjection::projectPage(*result);
  if (!page) co_return std::unexpected(LoaderFailure::projection(std::move(page).error()));
  co_return ShardPage{resolveTargetApplications(std::move(page->entries), query.scope), std::move(page->nextCursor)};
}

boost::asio::awaitable<std::expected<void, LoaderFailure>> ConversationHistoryCatalogLoader::fetchShard(
    const ConversationHistoryQuery& query, ConversationHistoryCatalogShard& shard, std::int64_t pageSize) const {
  std::unordered_set<std::string> seenCursors;
  for (int retries = 0;; ++retries) {
    auto page = co_await fetchShardPage(query, shard, pageSize);
    if (!page) co_return std::unexpected(std::move(page).error());
    const auto& next = page->nextCursor;
    // A cursor that comes back again would page forever: keep the page and end the stream.
    if (next && (next == shard.cursor || !seenCursors.insert(*next).second)) {
      shard.buffer = std::move(page->rows);
      shard.isExhausted = true;
      co_return std::expected<void, LoaderFailure>{};
    }
    shard.buffer = std::move(page->rows);
    shard.cursor = next;
    shard.isExhausted = !next.has_value();
    if (!shard.buffer.empty() || !next || retries == kEmptyPageRetries) co_return std::expected<void, LoaderFailure>{};
  }
}

boost::asio::awaitable<std::expected<void, LoaderFailure>> ConversationHistoryCatalogLoader::fillNextPage(
    ConversationHistoryCatalogRecord& record, std::int64_t pageSize) const {
  if (pageSize < 1) co_return std::unexpected(LoaderFailure::invalidPageSize(pageSize));
  for (auto& shard : record.shards) {
    if (!shard.buffer.empty() || shard.isExhausted) continue;
    auto fetched = co_await fetchShard(record.query, shard, pageSize);
    if (!fetched) co_return fetched;
  }
  // A k-way merge: every stream is newest first and is fetched only when its buffer is empty.
  std::vector<ConversationHistorySummary> candidates;
  for (const auto& shard : record.shards) candidates.insert(candidates.end(), shard.buffer.begin(), shard.buffer.end());
  std::stable_sort(candidates.begin(), candidates.end(), historyOrderedBefore);
  std::vector<ConversationHistorySummary> taken;
  std::unordered_set<std::string> pageSet;
  for (auto& row : candidates) {
    if (static_cast<std::int64_t>(taken.size()) == pageSize) break;
    if (pageSet.insert(row.id.rawValue()).second) taken.push_back(std::move(row));
  }
  if (taken.empty()) co_return std::expected<void, LoaderFailure>{};
  for (auto& shard : record.shards) {
    std::erase_if(shard.buffer, [&](const ConversationHistorySummary& row) { return pageSet.contains(row.id.rawValue()); });
  }
  std::unordered_set<std::string> listed;
  for (const auto& row : record.threads) listed.insert(row.id.rawValue());
  for (auto& row : taken) {
    if (listed.insert(row.id.rawValue()).second) record.threads.push_back(std::move(row));
  }
  std::stable_sort(record.threads.begin(), record.threads.end(), historyOrderedBefore);
  co_return std::expected<void, LoaderFailure>{};
}

}  // namespace wayfern
