// A conversation's first message takes over the prewarmed thread of its directory when that thread
// was started with exactly the same params under the same launch, credential, configuration and
// personal instructions, and is still fresh.
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"

namespace wayfern {

boost::asio::awaitable<std::expected<std::optional<AgentRuntimeThreadStartReceipt>, AgentRuntimeBusFailure>>
AgentRuntimeBus::adoptPrewarmedThread(const VadedJSONValue& params) {
  using Adoption = std::expected<std::optional<AgentRuntimeThreadStartReceipt>, AgentRuntimeBusFailure>;
  requireOwnStrand();
  const auto* directory = params.findString("cwd");
  if (!directory) co_return Adoption{};
  const std::string key = *directory;
  // Read before the look-up: the entry found is used without an await in between.
  const auto personalization = co_await personalizationSnapshot();
  const auto found = prewarmedThreads_.find(key);
  if (found == prewarmedThreads_.end()) co_return Adoption{};
  const auto& identity = found->second.identity;
  const bool serves = identity.params == params && runtimeGeneration_ == identity.generation &&
                      identity.credential == credentials_.current() &&
                      identity.configurationRevision == threadPreparationRevision_ && personalization &&
                      *personalization == identity.personalization && isPrewarmedThreadFresh(found->second);
  if (!serves) {
    discardPrewarmedThreadNow(key, std::nullopt);
    co_return Adoption{};
  }
  // Taken off before the wait: a concurrent prewarm starts afresh, a discard cannot release it.
  auto entry = std::move(found->second);
  prewarmedThreads_.erase(found);
  const auto result = co_await entry.start->wait();

  std::optional<AgentRuntimeThreadStartReceipt> receipt;
  const AgentRuntimeBusFailure::ModelServicePersistence* unsaved = nullptr;
  if (result) {
    receipt = *result;
  } else if ((unsaved = std::get_if<AgentRuntimeBusFailure::ModelServicePersistence>(&result.error().payload()))) {
    receipt = unsaved->receipt;
  }
  if (!receipt) {
    // A start that may have run stays for its late answer, which deletes the thread it created.
    const bool awaitsLateAnswer = std::ranges::any_of(prewarmResponseChannels_, [&](const auto& registration) {
      return registration.second.prewarmID == entry.id;
    });
    if (result.error().requestMayHaveExecuted() && !prewarmedThreads_.contains(key) &&
        runtimeGeneration_ == entry.identity.generation && awaitsLateAnswer) {
      prewarmedThreads_.insert_or_assign(key, std::move(entry));
    }
    co_return std::unexpected(result.error());
  }
  if (auto current = co_await revalidateAdoptedThread(receipt->threadID, entry.identity); !current) {
    co_return std::unexpected(std::move(current.error()));
  }
  if (auto started = preparedStarts_.handOut(receipt->threadID)) {
    publishConversationListChange(AgentRuntimeConversationListChangeEvidence::started(std::move(*started)));
  }
  if (unsaved && conversationModelServices_) {
    // The start could not record the thread's service: once more, then the caller learns of it.
    if (auto saved = co_await conversationModelServices_->save(unsaved->service, receipt->threadID, false); !saved) {
      co_return std::unexpected(AgentRuntimeBusFailure::modelServicePersistenceAfterThreadCreated(
          AgentRuntimeMethod::threadStart, std::move(*receipt), unsaved->service, saved.error()));
    }
  }
  co_return std::move(receipt);
}

boost::asio::awaitable<std::optional<std::string>> AgentRuntimeBus::personalizationSnapshot() const {
  if (!personalizationSnapshot_) co_return std::nullopt;
  auto reading = personalizationSnapshot_();
  co_return co_await std::move(reading);
}

boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> AgentRuntimeBus::revalidateAdoptedThread(
    ThreadID threadID, AgentRuntimeThreadPreparationIdentity identity) {
  const auto personalization = co_await personalizationSnapshot();
  if (identity.generation == runtimeGeneration_ && identity.credential == credentials_.current() &&
      identity.configurationRevision == threadPreparationRevision_ && personalization &&
      *personalization == identity.personalization) {
    co_return std::expected<void, AgentRuntimeBusFailure>{};
  }
  (void)co_await deletePreparedThread(std::move(threadID), identity.generation);
  co_return std::unexpected(AgentRuntimeBusFailure::runtimeUnavailable());
}

}  // namespace wayfern
