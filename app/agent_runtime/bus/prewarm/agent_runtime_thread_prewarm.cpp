// Thread prewarm: a thread started in the background for a conversation being prepared, one per
// working directory, kept while its preparation identity holds and an owner wants it, and deleted on
// the runtime when it is thrown away after all.
#include <chrono>
#include <cmath>
#include <utility>
#include <vector>

#include "app/agent_runtime/bus/prewarm/agent_runtime_thread_prewarm.hpp"
#include "app/agent_runtime/bus/threads/agent_runtime_thread_params.hpp"
#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery_channel.hpp"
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

AgentRuntimeThreadPrewarm::AgentRuntimeThreadPrewarm(AgentRuntimeBusStrandBinding binding,
                                                     AgentRuntimeThreadPrewarmHost& host,
                                                     foundation::Clock& clock,
                                                     PersonalizationSnapshot personalizationSnapshot)
    : binding_(std::move(binding)),
      host_(host),
      preparedStarts_(binding_),
      clock_(clock),
      personalizationSnapshot_(std::move(personalizationSnapshot)) {}

bool AgentRuntimeThreadPrewarm::isFresh(const AgentRuntimePrewarmedThread& entry) const {
  return !entry.staleAt || clock_.continuousNow() < *entry.staleAt;
}

boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> AgentRuntimeThreadPrewarm::prewarm(
    VadedJSONValue params, foundation::Uuid owner, std::weak_ptr<void> lifetime) {
  binding_.requireBusStrand();
  // Read first: no await comes between the checks below and their use.
  auto snapshot = co_await personalization();
  // A thread is prepared under the credential the runtime holds once the push in flight ends.
  if (auto settled = co_await host_.settleCredentialPush(); !settled) co_return std::unexpected(std::move(settled.error()));
  const auto running = host_.runningGeneration();
  if (!host_.acceptsWork() || !host_.runtimeCredential() || !running) co_return std::expected<void, AgentRuntimeBusFailure>{};
  if (!snapshot) co_return std::expected<void, AgentRuntimeBusFailure>{};
  const auto generation = *running;
  auto prepared = co_await host_.prepareThreadStartParams(std::move(params));
  if (!prepared) co_return std::unexpected(std::move(prepared.error()));
  const auto* directory = prepared->findString("cwd");
  if (!directory) co_return std::expected<void, AgentRuntimeBusFailure>{};
  const std::string key = *directory;
  AgentRuntimeThreadPreparationIdentity identity{std::move(*prepared), generation, host_.runtimeCredential(),
                                                 preparationRevision_, std::move(*snapshot)};
  if (const auto found = threads_.find(key);
      found != threads_.end() && found->second.identity == identity && isFresh(found->second)) {
    found->second.owners.insert(owner);
    co_return std::expected<void, AgentRuntimeBusFailure>{};
  }
  // A stale or different thread of the directory goes, and its owners with it.
  discard(key, std::nullopt, lifetime);
  const auto id = foundation::Uuid::random();
  auto outcome = std::make_shared<StartOutcome>();
  threads_.insert_or_assign(key, AgentRuntimePrewarmedThread{id, identity, outcome, std::nullopt, {owner}});
  // Owned through its outcome: it ends with its request, at the latest when the runtime stops.
  foundation::spawnTask(binding_.busStrand(), runStart(this, std::move(lifetime), id, key, std::move(identity), outcome),
                        "prewarmed thread start");
  co_return std::expected<void, AgentRuntimeBusFailure>{};
}

boost::asio::awaitable<void> AgentRuntimeThreadPrewarm::runStart(AgentRuntimeThreadPrewarm* prewarm,
                                                                std::weak_ptr<void> lifetime, foundation::Uuid id,
                                                                std::string directory,
                                                                AgentRuntimeThreadPreparationIdentity identity,
                                                                std::shared_ptr<StartOutcome> outcome) {
  // Whatever ends the start, whoever waits for it gets an answer.
  StartResult result = std::unexpected(AgentRuntimeBusFailure::runtimeUnavailable());
  try {
    // `prewarm` lives as long as its owner, kept alive while the start runs.
    if (const auto alive = lifetime.lock()) {
      result = co_await prewarm->performStart(id, std::move(directory), std::move(identity));
    }
  } catch (...) {
    outcome->resolve(std::move(result));
    throw;
  }
  outcome->resolve(std::move(result));
}

boost::asio::awaitable<AgentRuntimeThreadPrewarm::StartResult> AgentRuntimeThreadPrewarm::performStart(
    foundation::Uuid id, std::string directory, AgentRuntimeThreadPreparationIdentity identity) {
  binding_.requireBusStrand();
  constexpr auto method = AgentRuntimeMethod::threadStart;
  if (host_.runningGeneration() != identity.generation || !host_.acceptsWork()) {
    co_return std::unexpected(AgentRuntimeBusFailure::runtimeUnavailable());
  }
  auto channel = host_.registerRuntimeChannel();
  if (!channel) co_return std::unexpected(std::move(channel.error()));
  const auto channelID = (*channel)->id();
  responseChannels_.insert_or_assign(channelID, ResponseRegistration{id, directory, identity.generation});
  preparedStarts_.beginPrewarmStart();

  StartResult result = std::unexpected(AgentRuntimeBusFailure::runtimeUnavailable());
  auto service = modelServiceHeaderValue(identity.params, method);
  if (!service) {
    result = std::unexpected(std::move(service.error()));
  } else {
    // The command path reports a failed start.
    auto response = co_await host_.sendOwnCommand(method, identity.params, channelID, std::nullopt,
                                                  clock_.continuousNow() + kPrewarmStartDeadline, std::nullopt);
    if (!response) {
      result = std::unexpected(std::move(response.error()));
    } else if (host_.runningGeneration() != identity.generation) {
      result = std::unexpected(AgentRuntimeBusFailure::runtimeUnavailable());
    } else if (auto threadID = threadIDFromResponse(*response, method); !threadID) {
      result = std::unexpected(std::move(threadID.error()));
    } else {
      host_.markThreadSubscribedNow(*threadID, true);
      preparedStarts_.markPrepared(*threadID);
      if (const auto entry = threads_.find(directory); entry != threads_.end() && entry->second.id == id) {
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
      if (auto saved = co_await host_.persistThreadModelService(std::move(receipt), std::move(*service)); !saved) {
        result = std::unexpected(std::move(saved.error()));
      }
    }
  }
  // After a generation switch the count was reset already.
  if (host_.runningGeneration() == identity.generation) {
    preparedStarts_.endPrewarmStart();
    host_.flushBufferedThreadStarts();
  }
  // A start that may have run keeps its channel, so that the thread it created is found and deleted.
  if (result || !result.error().requestMayHaveExecuted()) {
    responseChannels_.erase(channelID);
    co_await host_.closeOwnChannel(channelID);
  }
  co_return result;
}

void AgentRuntimeThreadPrewarm::discard(const std::string& directory, std::optional<foundation::Uuid> owner,
                                        std::weak_ptr<void> lifetime) {
  binding_.requireBusStrand();
  const auto found = threads_.find(directory);
  if (found == threads_.end()) return;
  if (owner) {
    if (found->second.owners.erase(*owner) == 0 || !found->second.owners.empty()) return;
  }
  auto entry = std::move(found->second);
  threads_.erase(found);
  // The start runs to its end; its thread is deleted then.
  foundation::spawnTask(binding_.busStrand(), release(this, std::move(lifetime), std::move(entry)),
                        "prewarmed thread release");
}

void AgentRuntimeThreadPrewarm::discardAll(std::weak_ptr<void> lifetime) {
  binding_.requireBusStrand();
  ++preparationRevision_;  // wraps
  std::vector<std::string> directories;
  for (const auto& [directory, entry] : threads_) directories.push_back(directory);
  for (const auto& directory : directories) discard(directory, std::nullopt, lifetime);
}

void AgentRuntimeThreadPrewarm::endLaunch(std::weak_ptr<void> lifetime) {
  discardAll(std::move(lifetime));
  preparedStarts_.clear();
  responseChannels_.clear();
}

boost::asio::awaitable<void> AgentRuntimeThreadPrewarm::release(AgentRuntimeThreadPrewarm* prewarm,
                                                               std::weak_ptr<void> lifetime,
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
  // `prewarm` lives as long as its owner.
  const auto alive = lifetime.lock();
  if (!alive) co_return;
  // On the bus's strand. Deletes only while the generation runs and the thread is still unadopted; a
  // failure is reported there.
  (void)co_await prewarm->deletePrepared(std::move(*threadID), entry.identity.generation);
}

boost::asio::awaitable<bool> AgentRuntimeThreadPrewarm::handleLateResponse(AgentRuntimeDeliveryChannelID channelID,
                                                                          std::optional<VadedJSONValue> result) {
  binding_.requireBusStrand();
  const auto found = responseChannels_.find(channelID);
  if (found == responseChannels_.end()) co_return false;
  const auto registration = found->second;
  responseChannels_.erase(found);
  if (result && host_.runningGeneration() == registration.generation) {
    if (auto threadID = threadIDFromResponse(*result, AgentRuntimeMethod::threadStart)) {
      host_.markThreadSubscribedNow(*threadID, true);
      preparedStarts_.markPrepared(*threadID);
      (void)co_await deletePrepared(*threadID, registration.generation);
    }
  }
  // Its thread, if any, was handled here: no release task.
  if (const auto entry = threads_.find(registration.directory);
      entry != threads_.end() && entry->second.id == registration.prewarmID) {
    threads_.erase(entry);
  }
  co_await host_.closeOwnChannel(channelID);
  co_return true;
}

}  // namespace wayfern
