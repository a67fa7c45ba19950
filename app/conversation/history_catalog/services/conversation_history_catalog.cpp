#include "app/conversation/history_catalog/services/conversation_history_catalog.hpp"
#include "foundation/concurrency/spawned_body_end.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>

namespace wayfern {
namespace {

using CatalogFailure = ConversationHistoryCatalogFailure;

}  // namespace

ConversationHistorySnapshot snapshotOf(const ConversationHistoryCatalogRecord& record) {
  return {record.query, record.generation, record.threads, record.hasMore(), record.failure};
}

ConversationHistoryCatalog::~ConversationHistoryCatalog() {
  for (auto& [query, load] : inFlight_) load.cancel->emit(boost::asio::cancellation_type::all);
}

boost::asio::awaitable<std::optional<ConversationHistorySnapshot>> ConversationHistoryCatalog::snapshot(
    ConversationHistoryQuery query) {
  return onStrand([this, query = std::move(query)]() -> boost::asio::awaitable<std::optional<ConversationHistorySnapshot>> {
    const auto found = records_.find(query);
    if (found == records_.end()) co_return std::nullopt;
    co_return snapshotOf(found->second);
  });
}

ConversationHistoryCatalog::Answer ConversationHistoryCatalog::recordSnapshot(const ConversationHistoryQuery& query) const {
  const auto found = records_.find(query);
  if (found == records_.end()) return std::unexpected(CatalogFailure::querySuperseded());
  return snapshotOf(found->second);
}

ConversationHistoryCatalog::InFlight ConversationHistoryCatalog::startLoad(const ConversationHistoryQuery& query,
                                                                           std::uint64_t generation,
                                                                           boost::asio::awaitable<LoadValue> body) {
  InFlight load{foundation::Uuid::random(), generation, std::make_shared<foundation::SharedOutcome<LoadValue>>(),
                std::make_shared<boost::asio::cancellation_signal>()};
  // A cancelled or failed task still resolves, so its waiters wake; a superseded value is never stored.
  boost::asio::co_spawn(strand(), foundation::endingWithoutCancellationCheck(std::move(body)),
                        boost::asio::bind_cancellation_slot(
                            load.cancel->slot(), [outcome = load.outcome](std::exception_ptr error, LoadValue value) {
                              outcome->resolve(error ? LoadValue(std::unexpected(CatalogFailure::querySuperseded()))
                                                     : std::move(value));
                            }));
  inFlight_.insert_or_assign(query, load);
  return load;
}

boost::asio::awaitable<std::expected<void, CatalogFailure>> ConversationHistoryCatalog::awaitLoad(
    InFlight load, ConversationHistoryQuery query) {
  LoadValue value = co_await load.outcome->wait();
  const auto registered = inFlight_.find(query);
  if (registered != inFlight_.end() && registered->second.id == load.id) {
    inFlight_.erase(registered);
    if (latestGeneration_[query] != load.generation) co_return std::unexpected(CatalogFailure::querySuperseded());
    if (value) {
      records_.insert_or_assign(query, std::move(*value));
      co_return std::expected<void, CatalogFailure>{};
    }
    ConversationHistoryCatalogRecord failed{query, load.generation, {}, {}, value.error()};
    if (const auto previous = records_.find(query); previous != records_.end()) {
      failed.threads = previous->second.threads;
      failed.shards = previous->second.shards;
    }
    records_.insert_or_assign(query, std::move(failed));
    co_return std::unexpected(std::move(value).error());
  }
  if (registered != inFlight_.end()) co_return std::unexpected(CatalogFailure::querySuperseded());
  const auto record = records_.find(query);
  if (record == records_.end() || record->second.generation != load.generation) {
    co_return std::unexpected(CatalogFailure::querySuperseded());
  }
  if (record->second.failure) co_return std::unexpected(*record->second.failure);
  co_return std::expected<void, CatalogFailure>{};
}

boost::asio::awaitable<ConversationHistoryCatalog::LoadValue> ConversationHistoryCatalog::loadFirstPage(
    ConversationHistoryQuery query, std::uint64_t generation, std::int64_t pageSize) {
  auto shards = loader_.shards(query.scope);
  if (!shards) co_return std::unexpected(std::move(shards).error());
  ConversationHistoryCatalogRecord record{std::move(query), generation, {}, std::move(*shards), std::nullopt};
  auto filled = co_await loader_.fillNextPage(record, pageSize);
  if (!filled) co_return std::unexpected(std::move(filled).error());
  co_return record;
}

boost::asio::awaitable<ConversationHistoryCatalog::LoadValue> ConversationHistoryCatalog::loadNextPage(
    ConversationHistoryCatalogRecord record, std::int64_t pageSize) {
  record.failure.reset();
  auto filled = co_await loader_.fillNextPage(record, pageSize);
  if (!filled) co_return std::unexpected(std::move(filled).error());
  co_return record;
}

boost::asio::awaitable<ConversationHistoryCatalog::Answer> ConversationHistoryCatalog::load(
    ConversationHistoryQuery query, std::int64_t pageSize, bool forceRefresh) {
  return onStrand([this, self = shared_from_this(), query = std::move(query), pageSize,
                   forceRefresh]() -> boost::asio::awaitable<Answer> {
    std::optional<InFlight> running;
    if (const auto found = inFlight_.find(query); found != inFlight_.end()) running = found->second;
    if (running && forceRefresh) {
      inFlight_.erase(query);
      running->cancel->emit(boost::asio::cancellation_type::all);
      running.reset();
    }
    if (!running) {
      const std::uint64_t generation = latestGeneration_[query] + 1;
      latestGeneration_[query] = generation;
      running = startLoad(query, generation, loadFirstPage(query, generation, pageSize));
    }
    if (auto waited = co_await awaitLoad(*running, query); !waited) co_return std::unexpected(std::move(waited).error());

    if (pageSize < 1) co_return std::unexpected(CatalogFailure::invalidPageSize(pageSize));
    const auto record = records_.find(query);
    if (record == records_.end()) co_return std::unexpected(CatalogFailure::querySuperseded());
    if (static_cast<std::int64_t>(record->second.threads.size()) < pageSize && record->second.hasMore()) {
      co_return co_await loadMoreOnStrand(query, pageSize);
    }
    co_return snapshotOf(record->second);
  });
}

boost::asio::awaitable<ConversationHistoryCatalog::Answer> ConversationHistoryCatalog::loadMore(
    ConversationHistoryQuery query, std::int64_t pageSize) {
  return onStrand([this, self = shared_from_this(), query = std::move(query), pageSize]() {
    return loadMoreOnStrand(query, pageSize);
  });
}

boost::asio::awaitable<ConversationHistoryCatalog::Answer> ConversationHistoryCatalog::loadMoreOnStrand(
    ConversationHistoryQuery query, std::int64_t pageSize) {
  if (const auto found = inFlight_.find(query); found != inFlight_.end()) {
    if (auto waited = co_await awaitLoad(found->second, query); !waited) {
      co_return std::unexpected(std::move(waited).error());
    }
    co_return recordSnapshot(query);
  }
  const auto record = records_.find(query);
  if (record == records_.end()) co_return std::unexpected(CatalogFailure::queryNotLoaded());
  if (!record->second.hasMore()) co_return snapshotOf(record->second);
  auto load = startLoad(query, record->second.generation, loadNextPage(record->second, pageSize));
  if (auto waited = co_await awaitLoad(std::move(load), query); !waited) {
    co_return std::unexpected(std::move(waited).error());
  }
  co_return recordSnapshot(query);
}

}  // namespace wayfern
