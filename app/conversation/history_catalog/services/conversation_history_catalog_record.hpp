#pragma once
// The catalog's state of one query: the rows handed out so far and the paging streams behind them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/conversation/history_catalog/services/conversation_history_catalog_failure.hpp"
#include "app/conversation/history_catalog/conversation_history_query.hpp"
#include "app/agent_runtime/history_projection/conversation_history_summary.hpp"

namespace wayfern {

// One paging stream of a query: all threads, or the threads of up to 32 workspace folders.
struct ConversationHistoryCatalogShard {
  std::optional<std::vector<std::string>> workspacePaths;  // absent: no filter
  std::optional<std::string> cursor;                       // the next request's cursor
  std::vector<ConversationHistorySummary> buffer;          // fetched, not yet handed out, newest first
  bool isExhausted = false;
  friend bool operator==(const ConversationHistoryCatalogShard&, const ConversationHistoryCatalogShard&) = default;
};

struct ConversationHistoryCatalogRecord {
  ConversationHistoryQuery query;
  std::uint64_t generation = 0;
  std::vector<ConversationHistorySummary> threads;  // history order, each thread once
  std::vector<ConversationHistoryCatalogShard> shards;
  std::optional<ConversationHistoryCatalogFailure> failure;

  // A shard still holds rows or has further pages.
  bool hasMore() const {
    for (const auto& shard : shards) {
      if (!shard.buffer.empty() || !shard.isExhausted) return true;
    }
    return false;
  }
};

}  // namespace wayfern
