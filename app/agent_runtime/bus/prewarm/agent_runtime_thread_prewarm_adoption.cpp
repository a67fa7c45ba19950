// A conversation's first message takes over the prewarmed thread of its directory when that thread
// was started with exactly the same params under the same launch, credential, configuration and
// personal instructions, and is still fresh.
#include <utility>

#include "app/agent_runtime/bus/prewarm/agent_runtime_thread_prewarm.hpp"

namespace wayfern {

boost::asio::awaitable<AgentRuntimeThreadPrewarm::Adoption> AgentRuntimeThreadPrewarm::adopt(
    const VadedJSONValue& params, std::weak_ptr<void> lifetime) {
  binding_.requireBusStrand();
  const auto* directory = params.findString("cwd");
  if (!directory) co_return Adoption{};
  const std::string key = *directory;
  // Read before the look-up: the entry found is used without an await in between.
  const auto snapshot = co_await personalization();
  const auto found = threads_.find(key);
  if (found == threads_.end()) co_return Adoption{};
  const auto& identity = found->second.identity;
  const bool serves = identity.params == params && host_.runningGeneration() == identity.generation &&
                      identity.credential == host_.runtimeCredential() &&
                      identity.configurationRevision == preparationRevision_ && snapshot &&
                      *snapshot == identity.personalization && isFresh(found->second);
  if (!serves) {
    discard(key, std::nullopt, std::move(lifetime));
    co_return Adoption{};
  }
  // Taken off before the wait: a concurrent prewarm starts afresh, a discard cannot release it.
  auto entry = std::move(found->second);
  threads_.erase(found);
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
    const bool awaitsLateAnswer = std::ranges::any_of(responseChannels_, [&](const auto& registration) {
      return registration.second.prewarmID == entry.id;
    });
    if (result.error().requestMayHaveExecuted() && !threads_.contains(key) &&
        host_.runningGeneration() == entry.identity.generation && awaitsLateAnswer) {
      threads_.insert_or_assign(key, std::move(entry));
    }
    co_return std::unexpected(result.error());
  }
  if (auto current = co_await revalidateAdopted(receipt->threadID, entry.identity); !current) {
    co_return std::unexpected(std::move(current.error()));
  }
  if (auto started = preparedStarts_.handOut(receipt->threadID)) {
    host_.publishConversationListChange(AgentRuntimeConversationListChangeEvidence::started(std::move(*started)));
  }
  if (unsaved) {
    // The start could not record the thread's service: once more, then the caller learns of it.
    if (auto saved = co_await host_.persistThreadModelService(*receipt, unsaved->service); !saved) {
      co_return std::unexpected(std::move(saved.error()));
    }
  }
  co_return std::move(receipt);
}

boost::asio::awaitable<std::optional<std::string>> AgentRuntimeThreadPrewarm::personalization() const {
  if (!personalizationSnapshot_) co_return std::nullopt;
  auto reading = personalizationSnapshot_();
  co_return co_await std::move(reading);
}

boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> AgentRuntimeThreadPrewarm::revalidateAdopted(
    ThreadID threadID, AgentRuntimeThreadPreparationIdentity identity) {
  const auto snapshot = co_await personalization();
  if (identity.generation == host_.runningGeneration() && identity.credential == host_.runtimeCredential() &&
      identity.configurationRevision == preparationRevision_ && snapshot && *snapshot == identity.personalization) {
    co_return std::expected<void, AgentRuntimeBusFailure>{};
  }
  (void)co_await deletePrepared(std::move(threadID), identity.generation);
  co_return std::unexpected(AgentRuntimeBusFailure::runtimeUnavailable());
}

}  // namespace wayfern
