// Thread prewarm: a thread started in the background for a conversation being prepared, one per
// working directory, kept while its preparation identity holds and an owner wants it, and deleted on
// the runtime when it is thrown away after all.
#include <chrono>
#include <cmath>
#include <utility>


#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/threads/agent_runtime_thread_params.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {
namespace {

constexpr auto kPrewarmStartDeadline = std::chrono::seconds(120);
constexpr auto kPrewarmFreshness = std::chrono::seconds(285);

// How long ago the runtime created the thread, by the "createdAt" of the answer (seconds since 1970);
// none when it gave no number.
std::optional<std::chrono::duration<double>> prewarmedThreadAge(const VadedJSONValue& response) {
  const auto* thread = response.find("thread");
  const auto* createdAt = thread ? thread->find("createdAt") : nullptr;
  if (!createdAt) return std::nullopt;
  std::optional<double> seconds;
  if (const auto* integer = createdAt->ifInteger()) seconds = static_cast<double>(*integer);
  if (const auto* unsignedInteger = createdAt->ifUnsignedInteger()) seconds = static_cast<double>(*unsignedInteger);
  if (const auto* number = createdAt->ifNumber()) seconds = *number;
  if (!seconds || !std::isfinite(*seconds)) return std::nullopt;
  const std::chrono::duration<double> sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  return sinceEpoch - std::chrono::duration<double>(*seconds);
}

}  // namespace

bool AgentRuntimeBus::isPrewarmedThreadFresh(const AgentRuntimePrewarmedThread& entry) const {
  return !entry.staleAt || clock_.continuousNow() < *entry.staleAt;
}

boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> AgentRuntimeBus::prewarmThread(
    VadedJSONValue params, foundation::Uuid owner) {
  return onStrand([self = shared_from_this(), params = std::move(params),
                   owner]() mutable -> boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> {
    // Read first: no await comes between the checks below and their use.
    auto personalization = co_await self->personalizationSnapshot();
    // A thread is prepared under the credential the runtime holds once the push in flight ends.
    if (auto settled = co_await self->credentials_.settlePushInFlight(); !settled) {
      co_return std::unexpected(std::move(settled.error()));
    }
    if (!self->observers_.acceptsWork() || !self->credentials_.current() || !self->runtimeGeneration_) {
      co_return std::expected<void, AgentRuntimeBusFailure>{};
    }
    if (!personalization) co_return std::expected<void, AgentRuntimeBusFailure>{};
    const auto generation = *self->runtimeGeneration_;
    auto prepared = co_await self->prepareThreadStartParams(std::move(params));
    if (!prepared) co_return std::unexpected(std::move(prepared.error()));
    const auto* directory = prepared->findString("cwd");
    if (!directory) co_return std::expected<void, AgentRuntimeBusFailure>{};
    const std::string key = *directory;
    AgentRuntimeThreadPreparationIdentity identity{std::move(*prepared), generation, self->credentials_.current(),
                                                   self->threadPreparationRevision_, std::move(*personalization)};
    if (const auto found = self->prewarmedThreads_.find(key); found != self->prewarmedThreads_.end() &&
                                                             found->second.identity == identity &&
                                                             self->isPrewarmedThreadFresh(found->second)) {
      found->second.owners.insert(owner);
      co_return std::expected<void, AgentRuntimeBusFailure>{};
    }
    // A stale or different thread of the directory goes, and its owners with it.
    self->discardPrewarmedThreadNow(key, std::nullopt);
    const auto id = foundation::Uuid::random();
    auto outcome = std::make_shared<PrewarmStartOutcome>();
    self->prewarmedThreads_.insert_or_assign(key, AgentRuntimePrewarmedThread{id, identity, outcome, std::nullopt, {owner}});
    // Owned through its outcome: it ends with its request, at the latest when the runtime stops.
    foundation::spawnTask(self->strand(),
                          runPrewarmThreadStart(self->weak_from_this(), id, key, std::move(identity), outcome),
                          "prewarmed thread start");
    co_return std::expected<void, AgentRuntimeBusFailure>{};
  });
}

boost::asio::awaitable<void> AgentRuntimeBus::runPrewarmThreadStart(std::weak_ptr<AgentRuntimeBus> bus,
                                                                    foundation::Uuid id, std::string directory,
                                                                    AgentRuntimeThreadPreparationIdentity identity,
                                                                    std::shared_ptr<PrewarmStartOutcome> outcome) {
  // Whatever ends the start, whoever waits for it gets an answer.
  PrewarmStartResult result = std::unexpected(AgentRuntimeBusFailure::runtimeUnavailable());
  try {
    if (auto self = bus.lock()) result = co_await self->performPrewarmThreadStart(id, std::move(directory), std::move(identity));
  } catch (...) {
    outcome->resolve(std::move(result));
    throw;
  }
  outcome->resolve(std::move(result));
}

boost::asio::awaitable<AgentRuntimeBus::PrewarmStartResult> AgentRuntimeBus::performPrewarmThreadStart(
    foundation::Uuid id, std::string directory, AgentRuntimeThreadPreparationIdentity identity) {
  constexpr auto method = AgentRuntimeMethod::threadStart;
  if (runtimeGeneration_ != identity.generation || !observers_.acceptsWork()) {
    co_return std::unexpected(AgentRuntimeBusFailure::runtimeUnavailable());
  }
  auto channel = registerChannel(AgentRuntimeDeliveryScope::runtime());
  if (!channel) co_return std::unexpected(std::move(channel.error()));
  const auto channelID = (*channel)->id();
  prewarmResponseChannels_.insert_or_assign(channelID, PrewarmResponseRegistration{id, directory, identity.generation});
  preparedStarts_.beginPrewarmStart();

  PrewarmStartResult result = std::unexpected(AgentRuntimeBusFailure::runtimeUnavailable());
  auto service = modelServiceHeaderValue(identity.params, method);
  if (!service) {
    result = std::unexpected(std::move(service.error()));
  } else {
    // The command path reports a failed start.
    auto response = co_await sendCommand(method, identity.params, channelID, std::nullopt,
                                         clock_.continuousNow() + kPrewarmStartDeadline, std::nullopt);
    if (!response) {
      result = std::unexpected(std::move(response.error()));
    } else if (runtimeGeneration_ != identity.generation) {
      result = std::unexpected(AgentRuntimeBusFailure::runtimeUnavailable());
    } else if (auto threadID = threadIDFromResponse(*response, method); !threadID) {
      result = std::unexpected(std::move(threadID.error()));
    } else {
      markThreadSubscribedNow(*threadID, true);
      preparedStarts_.markPrepared(*threadID);
      if (const auto entry = prewarmedThreads_.find(directory); entry != prewarmedThreads_.end() && entry->second.id == id) {
        const auto age = prewarmedThreadAge(*response);
        // Without a creation time the thread counts as stale at once.
        entry->second.staleAt = clock_.continuousNow();
        if (age) {
          entry->second.staleAt = *entry->second.staleAt +
                                  std::chrono::duration_cast<foundation::ContinuousClock::duration>(kPrewarmFreshness - *age);
        }
      }
      AgentRuntimeThreadStartReceipt receipt{*threadID, std::move(*response)};
      result = receipt;
      if (const auto store = conversationModelServices_) {
        if (auto saved = co_await store->save(*service, receipt.threadID, false); !saved) {
          result = std::unexpected(AgentRuntimeBusFailure::modelServicePersistenceAfterThreadCreated(
              method, std::move(receipt), std::move(*service), saved.error()));
        }
      }
    }
  }
  // After a generation switch the count was reset already.
  if (runtimeGeneration_ == identity.generation) {
    preparedStarts_.endPrewarmStart();
    flushBufferedThreadStarts();
  }
  // A start that may have run keeps its channel, so that the thread it created is found and deleted.
  if (result || !result.error().requestMayHaveExecuted()) {
    prewarmResponseChannels_.erase(channelID);
    co_await closeDeliveryChannel(channelID, std::nullopt);
  }
  co_return result;
}

boost::asio::awaitable<void> AgentRuntimeBus::discardPrewarmedThread(std::string directory, foundation::Uuid owner) {
  return onStrand([self = shared_from_this(), directory = std::move(directory), owner]() -> boost::asio::awaitable<void> {
    self->discardPrewarmedThreadNow(directory, owner);
    co_return;
  });
}

void AgentRuntimeBus::discardPrewarmedThreadNow(const std::string& directory, std::optional<foundation::Uuid> owner) {
  const auto found = prewarmedThreads_.find(directory);
  if (found == prewarmedThreads_.end()) return;
  if (owner) {
    if (found->second.owners.erase(*owner) == 0 || !found->second.owners.empty()) return;
  }
  auto entry = std::move(found->second);
  prewarmedThreads_.erase(found);
  // The start runs to its end; its thread is deleted then.
  foundation::spawnTask(strand(), releasePrewarmedThread(weak_from_this(), std::move(entry)), "prewarmed thread release");
}

void AgentRuntimeBus::discardAllPrewarmedThreads() {
  ++threadPreparationRevision_;  // wraps
  std::vector<std::string> directories;
  for (const auto& [directory, entry] : prewarmedThreads_) directories.push_back(directory);
  for (const auto& directory : directories) discardPrewarmedThreadNow(directory, std::nullopt);
}

boost::asio::awaitable<void> AgentRuntimeBus::releasePrewarmedThread(std::weak_ptr<AgentRuntimeBus> bus,
                                                                     AgentRuntimePrewarmedThread entry) {
  const auto result = co_await entry.start->wait();
  std::optional<ThreadID> threadID;
  if (result) {
    threadID = result->threadID;
  } else if (const auto* unsaved = std::get_if<AgentRuntimeBusFailure::ModelServicePersistence>(
                 &result.error().payload())) {
    threadID = unsaved->receipt.threadID;  // the thread exists all the same
  }
  if (!threadID) co_return;
  const auto self = bus.lock();
  if (!self) co_return;
  // On the bus's strand. Deletes only while the generation runs and the thread is still unadopted; a
  // failure is reported there.
  (void)co_await self->deletePreparedThread(std::move(*threadID), entry.identity.generation);
}

boost::asio::awaitable<bool> AgentRuntimeBus::handleLatePrewarmResponse(AgentRuntimeDeliveryChannelID channelID,
                                                                       std::optional<VadedJSONValue> result) {
  const auto found = prewarmResponseChannels_.find(channelID);
  if (found == prewarmResponseChannels_.end()) co_return false;
  const auto registration = found->second;
  prewarmResponseChannels_.erase(found);
  if (result && runtimeGeneration_ == registration.generation) {
    if (auto threadID = threadIDFromResponse(*result, AgentRuntimeMethod::threadStart)) {
      markThreadSubscribedNow(*threadID, true);
      preparedStarts_.markPrepared(*threadID);
      (void)co_await deletePreparedThread(*threadID, registration.generation);
    }
  }
  // Its thread, if any, was handled here: no release task.
  if (const auto entry = prewarmedThreads_.find(registration.directory);
      entry != prewarmedThreads_.end() && entry->second.id == registration.prewarmID) {
    prewarmedThreads_.erase(entry);
  }
  co_await closeDeliveryChannel(channelID, std::nullopt);
  co_return true;
}

}  // namespace wayfern
