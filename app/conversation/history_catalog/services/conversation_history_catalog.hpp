#pragma once
// The application's one source of paged, searchable thread history: per query, the rows loaded so far
// and the paging state behind them. At most one load per query runs at a time; callers of the same
// query share it; a forced refresh supersedes the running load, whose callers get `querySuperseded`
// and never a stale page.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_signal.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <unordered_map>

#include "app/conversation/history_catalog/services/conversation_history_catalog_loader.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/shared_outcome.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

struct ConversationHistorySnapshot {
  ConversationHistoryQuery query;
  std::uint64_t generation = 0;
  std::vector<ConversationHistorySummary> threads;
  bool hasMore = false;
  std::optional<ConversationHistoryCatalogFailure> failure;
  friend bool operator==(const ConversationHistorySnapshot&, const ConversationHistorySnapshot&) = default;
};

class ConversationHistoryCatalog : public foundation::Actor,
                                   public std::enable_shared_from_this<ConversationHistoryCatalog> {
 public:
  using Answer = std::expected<ConversationHistorySnapshot, ConversationHistoryCatalogFailure>;

  ConversationHistoryCatalog(const boost::asio::any_io_executor& executor, ConversationHistoryCatalogLoader loader)
      : Actor(executor), loader_(std::move(loader)) {}
  ~ConversationHistoryCatalog();

  // The query's state; nothing before its first load. Never loads.
  boost::asio::awaitable<std::optional<ConversationHistorySnapshot>> snapshot(ConversationHistoryQuery query);
  // Makes sure the first page is loaded (and one more page when it came back short).
  boost::asio::awaitable<Answer> load(ConversationHistoryQuery query, std::int64_t pageSize, bool forceRefresh);
  // The query's next page.
  boost::asio::awaitable<Answer> loadMore(ConversationHistoryQuery query, std::int64_t pageSize);

 private:
  using LoadValue = std::expected<ConversationHistoryCatalogRecord, ConversationHistoryCatalogFailure>;
  struct InFlight {
    foundation::Uuid id;
    std::uint64_t generation = 0;
    std::shared_ptr<foundation::SharedOutcome<LoadValue>> outcome;
    std::shared_ptr<boost::asio::cancellation_signal> cancel;
  };

  // Runs `body` as an independent task on the strand and registers it for `query`.
  InFlight startLoad(const ConversationHistoryQuery& query, std::uint64_t generation,
                     boost::asio::awaitable<LoadValue> body);
  boost::asio::awaitable<std::expected<void, ConversationHistoryCatalogFailure>> awaitLoad(
      InFlight load, ConversationHistoryQuery query);
  boost::asio::awaitable<Answer> loadMoreOnStrand(ConversationHistoryQuery query, std::int64_t pageSize);
  boost::asio::awaitable<LoadValue> loadFirstPage(ConversationHistoryQuery query, std::uint64_t generation,
                                                  std::int64_t pageSize);
  boost::asio::awaitable<LoadValue> loadNextPage(ConversationHistoryCatalogRecord record, std::int64_t pageSize);
  Answer recordSnapshot(const ConversationHistoryQuery& query) const;

  const ConversationHistoryCatalogLoader loader_;
  std::unordered_map<ConversationHistoryQuery, ConversationHistoryCatalogRecord> records_;  // strand only
  std::unordered_map<ConversationHistoryQuery, InFlight> inFlight_;                      // strand only
  std::unordered_map<ConversationHistoryQuery, std::uint64_t> latestGeneration_;         // strand only
};

ConversationHistorySnapshot snapshotOf(const ConversationHistoryCatalogRecord& record);

}  // namespace wayfern
