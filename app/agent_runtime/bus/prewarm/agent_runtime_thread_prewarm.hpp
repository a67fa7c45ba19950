#pragma once
// AgentRuntimeThreadPrewarm: threads started in the background for conversations being prepared, one
// per working directory, kept while their preparation identity (params, launch, credential,
// configuration revision, personal instructions) holds, they are fresh and an owner wants them. A
// conversation's first message adopts the one that serves its params; one thrown away after all is
// deleted on the runtime, also when its start answers late.
//
// Bound to the bus's strand: the bus calls it from its own bodies, and it reaches the bus only
// through `AgentRuntimeThreadPrewarmHost`. Its tasks reach it only while the bus's `lifetime` is alive.
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"
#include "app/agent_runtime/bus/credentials/agent_runtime_synchronized_credential.hpp"
#include "app/agent_runtime/bus/lifecycle/agent_runtime_bus_strand_binding.hpp"
#include "app/agent_runtime/bus/prewarm/agent_runtime_prepared_thread_starts.hpp"
#include "app/agent_runtime/bus/commands/agent_runtime_own_request_host.hpp"
#include "app/agent_runtime/bus/prewarm/agent_runtime_prewarmed_thread.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_submission_provenance_intent.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

// What the prewarm needs of the bus besides its own requests; called on its strand.
class AgentRuntimeThreadPrewarmHost : public AgentRuntimeOwnRequestHost {
 public:
  virtual bool acceptsWork() const = 0;
  virtual std::optional<AgentRuntimeSynchronizedCredential> runtimeCredential() const = 0;
  // Waits for the credential push in flight, if any, to end; its failure, if it failed.
  virtual boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> settleCredentialPush() = 0;
  // The params of a new thread as the bus sends them.
  virtual boost::asio::awaitable<std::expected<VadedJSONValue, AgentRuntimeBusFailure>> prepareThreadStartParams(
      VadedJSONValue params) = 0;
  // The runtime subscribed to the thread a start created; an adoption lease keeps it until given back.
  virtual void markThreadSubscribedNow(const ThreadID& threadID, bool adoption) = 0;
  virtual void releaseAdoptionLease(const ThreadID& threadID) = 0;
  virtual void publishConversationListChange(const AgentRuntimeConversationListChangeEvidence& evidence) = 0;
  // No prewarm start is on its way any more: held-back started-thread evidence goes out.
  virtual void flushBufferedThreadStarts() = 0;
  // Records the service of the thread a start created, failing with modelServicePersistenceAfterThreadCreated;
  // without records nothing is kept, and a deleted thread's record goes.
  virtual boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> persistThreadModelService(
      AgentRuntimeThreadStartReceipt receipt, std::string service) = 0;
  virtual boost::asio::awaitable<void> forgetThreadModelService(ThreadID threadID) = 0;

 protected:
  ~AgentRuntimeThreadPrewarmHost() = default;
};

class AgentRuntimeThreadPrewarm {
 public:
  using PersonalizationSnapshot = std::function<boost::asio::awaitable<std::optional<std::string>>()>;
  using Adoption = std::expected<std::optional<AgentRuntimeThreadStartReceipt>, AgentRuntimeBusFailure>;

  // Without a personalization snapshot no thread is prewarmed or adopted. The host and the clock
  // outlive this object.
  AgentRuntimeThreadPrewarm(AgentRuntimeBusStrandBinding binding, AgentRuntimeThreadPrewarmHost& host,
                            foundation::Clock& clock, PersonalizationSnapshot personalizationSnapshot);

  // The prepared threads and the started-thread evidence held back for them, which the bus's
  // conversation-list publication consults.
  AgentRuntimePreparedThreadStarts& preparedStarts() { return preparedStarts_; }

  // Starts a thread for the prepared params' "cwd" on behalf of `owner`, or joins the directory's
  // thread when it serves them; fails only with an in-flight credential push's failure or a params
  // refusal.
  boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> prewarm(VadedJSONValue params,
                                                                            foundation::Uuid owner,
                                                                            std::weak_ptr<void> lifetime);
  // Without an owner the entry goes whoever owns it; a started thread is deleted once its start ends.
  void discard(const std::string& directory, std::optional<foundation::Uuid> owner, std::weak_ptr<void> lifetime);
  // Raises the preparation revision: no thread prepared before can be adopted any more.
  void discardAll(std::weak_ptr<void> lifetime);
  // A new launch: nothing prepared under the previous one is adopted, held back or awaited.
  void endLaunch(std::weak_ptr<void> lifetime);
  // The prewarmed thread that can serve these prepared "thread/start" params, now the caller's.
  boost::asio::awaitable<Adoption> adopt(const VadedJSONValue& params, std::weak_ptr<void> lifetime);
  // A late answer to a prewarm start: the thread it created is deleted. False when `channelID` is no
  // prewarm's channel.
  boost::asio::awaitable<bool> handleLateResponse(AgentRuntimeDeliveryChannelID channelID,
                                                  std::optional<VadedJSONValue> result);

 private:
  using StartResult = AgentRuntimePrewarmedThread::StartResult;
  using StartOutcome = foundation::SharedOutcome<StartResult>;
  struct ResponseRegistration {
    foundation::Uuid prewarmID;
    std::string directory;
    AgentRuntimeGeneration generation;
  };

  static boost::asio::awaitable<void> runStart(AgentRuntimeThreadPrewarm* prewarm, std::weak_ptr<void> lifetime,
                                               foundation::Uuid id, std::string directory,
                                               AgentRuntimeThreadPreparationIdentity identity,
                                               std::shared_ptr<StartOutcome> outcome);
  boost::asio::awaitable<StartResult> performStart(foundation::Uuid id, std::string directory,
                                                   AgentRuntimeThreadPreparationIdentity identity);
  static boost::asio::awaitable<void> release(AgentRuntimeThreadPrewarm* prewarm, std::weak_ptr<void> lifetime,
                                              AgentRuntimePrewarmedThread entry);
  bool isFresh(const AgentRuntimePrewarmedThread& entry) const;
  // The personal instructions now; nothing without a snapshot.
  boost::asio::awaitable<std::optional<std::string>> personalization() const;
  boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> revalidateAdopted(
      ThreadID threadID, AgentRuntimeThreadPreparationIdentity identity);
  // Deletes a prepared thread nobody adopted, while `generation` runs.
  boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> deletePrepared(ThreadID threadID,
                                                                                   AgentRuntimeGeneration generation);

  const AgentRuntimeBusStrandBinding binding_;
  AgentRuntimeThreadPrewarmHost& host_;
  AgentRuntimePreparedThreadStarts preparedStarts_;
  foundation::Clock& clock_;
  const PersonalizationSnapshot personalizationSnapshot_;
  std::map<std::string, AgentRuntimePrewarmedThread> threads_;
  std::unordered_map<AgentRuntimeDeliveryChannelID, ResponseRegistration> responseChannels_;
  std::uint64_t preparationRevision_ = 0;
};

}  // namespace wayfern
