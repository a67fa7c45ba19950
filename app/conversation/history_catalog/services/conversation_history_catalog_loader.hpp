#pragma once
// The history catalog's way to the agent runtime: turns a query into paging streams ("thread/list",
// newest first), fetches the pages a record needs, resolves each row's application and merges the
// streams into history order. Stateless; its operations run in the caller's execution context.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/agent_runtime/bus/agent_runtime_bus_requests.hpp"
#include "app/agent_runtime/history_projection/conversation_history_projection_entry.hpp"
#include "app/conversation/history_catalog/services/conversation_history_catalog_record.hpp"
#include "app/conversation/history_catalog/conversation_history_workspace_resolver.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

class ConversationHistoryCatalogLoader {
 public:
  static constexpr std::size_t kWorkspacePathsPerShard = 32;
  static constexpr auto kRequestTimeout = std::chrono::seconds(5);
  static constexpr int kEmptyPageRetries = 3;

  // The composed runtime: the bus, or why there is none.
  using Runtime = std::expected<std::shared_ptr<AgentRuntimeBusRequests>, std::string>;

  ConversationHistoryCatalogLoader(Runtime runtime, ConversationHistoryWorkspaceResolver workspaceResolver,
                                   foundation::Clock& clock)
      : runtime_(std::move(runtime)), workspaceResolver_(std::move(workspaceResolver)), clock_(&clock) {}

  // One unfiltered shard for all applications; one per 32 workspace folders of an application.
  std::expected<std::vector<ConversationHistoryCatalogShard>, ConversationHistoryCatalogFailure> shards(
      const ConversationHistoryScope& scope) const;

  // Fetches the shards that need rows, then moves up to `pageSize` rows into `record.threads`. On a
  // failure the caller discards the record (it works on a copy).
  boost::asio::awaitable<std::expected<void, ConversationHistoryCatalogFailure>> fillNextPage(
      ConversationHistoryCatalogRecord& record, std::int64_t pageSize) const;

  // The "thread/list" params.
  static VadedJSONValue threadListParameters(const std::optional<std::string>& searchTerm, bool archived,
                                             const std::optional<std::vector<std::string>>& workspacePaths,
                                             const std::optional<std::string>& cursor, std::int64_t limit);

 private:
  struct ShardPage {
    std::vector<ConversationHistorySummary> rows;
    std::optional<std::string> nextCursor;
  };

  boost::asio::awaitable<std::expected<ShardPage, ConversationHistoryCatalogFailure>> fetchShardPage(
      const ConversationHistoryQuery& query, const ConversationHistoryCatalogShard& shard, std::int64_t pageSize) const;
  boost::asio::awaitable<std::expected<void, ConversationHistoryCatalogFailure>> fetchShard(
      const ConversationHistoryQuery& query, ConversationHistoryCatalogShard& shard, std::int64_t pageSize) const;
  std::vector<ConversationHistorySummary> resolveTargetApplications(
      std::vector<ConversationHistoryProjectionEntry> entries, const ConversationHistoryScope& scope) const;

  Runtime runtime_;
  ConversationHistoryWorkspaceResolver workspaceResolver_;
  foundation::Clock* clock_;
};

}  // namespace wayfern
