#pragma once
// AgentRuntimeMediaRecovery: a turn the maker's model service refused for its media gets one rescue.
// The relay opens a recovery scope, the runtime compacts the thread, a continuation turn marked with
// the relay's epoch follows, and the scope is closed, at once or when a compaction that outlived the
// recovery completes. The user comes first: any turn request of theirs makes the recovery give way.
// Each recovery is a task of its own, one per thread, recorded as a reservation on the thread's route;
// this object also holds the recovery's own commands back on the command path and learns the
// compaction turn from the thread's notifications.
//
// Bound to the bus's strand: the bus calls it from its own bodies, and it reaches the bus only
// through `AgentRuntimeMediaRecoveryHost`. A recovery's task reaches it only while the bus's
// `lifetime` is alive, and keeps that alive while it runs.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"
#include "app/agent_runtime/bus/agent_runtime_error_report.hpp"
#include "app/agent_runtime/bus/credentials/agent_runtime_synchronized_credential.hpp"
#include "app/agent_runtime/bus/lifecycle/agent_runtime_bus_strand_binding.hpp"
#include "app/agent_runtime/bus/media_recovery/agent_media_recovery_relay.hpp"
#include "app/agent_runtime/bus/media_recovery/media_recovery_failure.hpp"
#include "app/agent_runtime/bus/routes/agent_runtime_thread_routes.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_submission_provenance_intent.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_submission_provenance_store.hpp"
#include "app/computer_use/program_tool/agent_application_description_catalog.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/owned_task.hpp"

namespace wayfern {

// What a media recovery needs of the bus; called on its strand.
class AgentRuntimeMediaRecoveryHost {
 public:
  virtual std::optional<AgentRuntimeGeneration> runningGeneration() const = 0;
  virtual bool isStopping() const = 0;
  virtual bool acceptsWork() const = 0;
  // The credential the runtime holds now, and a wait for the account's token to be pushed.
  virtual std::optional<AgentRuntimeSynchronizedCredential> runtimeCredential() const = 0;
  virtual boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> ensureRuntimeCredential() = 0;
  // The service a turn of the thread runs on: "corvane" or "vodidud".
  virtual boost::asio::awaitable<std::expected<std::string, AgentRuntimeBusFailure>> turnModelServiceNow(
      const ThreadID& threadID) = 0;
  // Where the turn's message was submitted from, as the provenance ledger knows it.
  virtual std::optional<AgentSubmissionSourceSnapshot> turnSubmissionSource(
      const AgentRuntimeTurnCompletion& turn) const = 0;
  // The recovery's own channel on the thread; the bus's own channels are closed and their requests
  // sent through the command path, which reports a failed one.
  virtual boost::asio::awaitable<AgentRuntimeChannelResult> openRecoveryChannel(ThreadID threadID) = 0;
  virtual boost::asio::awaitable<void> closeOwnChannel(AgentRuntimeDeliveryChannelID channelID) = 0;
  virtual boost::asio::awaitable<AgentRuntimeCommandResult> sendOwnCommand(
      AgentRuntimeMethod method, VadedJSONValue params, AgentRuntimeDeliveryChannelID channelID,
      std::optional<ThreadID> threadID, AgentRuntimeBusDeadline deadline,
      std::optional<AgentSubmissionProvenanceIntent> intent) = 0;
  // A reservation left the thread's route: the runtime's subscription goes once nothing uses the thread.
  virtual void unsubscribeThreadIfUnusedNow(const ThreadID& threadID) = 0;

 protected:
  ~AgentRuntimeMediaRecoveryHost() = default;
};

class AgentRuntimeMediaRecovery {
 public:
  // How long a recovery waits for the thread's turn requests to end: each ends by its own deadline
  // (120 s for a conversation command), so one still counted well after that lost its end.
  static constexpr std::chrono::seconds quiescenceLimit{150};

  // The recovery's own commands: its compaction of a thread under recovery, and a "turn/start" marked
  // with the recovery epoch.
  enum class Command { none, compaction, continuation };

  // Without a relay no turn is ever recovered. The host, the routes and the clock outlive this object.
  AgentRuntimeMediaRecovery(AgentRuntimeBusStrandBinding binding, AgentRuntimeMediaRecoveryHost& host,
                            AgentRuntimeThreadRoutes& routes, foundation::Clock& clock,
                            AgentRuntimeErrorReporter reportError, std::shared_ptr<AgentMediaRecoveryRelay> relay,
                            std::shared_ptr<AgentSubmissionProvenanceStore> provenanceStore,
                            std::optional<AgentApplicationDescriptionCatalog> applicationDescriptions);

  // Reserves the thread for one recovery of the refused turn `failed` and starts it; does nothing when
  // the thread cannot take one now.
  void begin(const AgentRuntimeTurnCompletion& failed, std::weak_ptr<void> lifetime);
  // The relay scope a recovery left to its compaction turn, closed now that the turn completed.
  boost::asio::awaitable<void> closeLateCompactCleanup(const AgentMediaCompactCleanup& cleanup);
  // A generation switch: every recovery's task is cancelled.
  void cancelAll();

  // The failed turn the thread's recovery follows up, while one runs.
  std::optional<AgentRuntimeTurnCompletion> failedTurn(const ThreadID& threadID) const;
  // The user interrupts the thread's turn: its recovery gives way.
  void noteInterruption(const ThreadID& threadID);
  // A turn-submitting request of the user reached the runtime while the thread's recovery of `failed`
  // ran: the recovery gives way. The recovery's own continuation is no user work.
  void noteUserWork(AgentRuntimeMethod method, bool carriesRecoveryEpoch, const std::optional<ThreadID>& threadID,
                    const std::optional<AgentRuntimeTurnCompletion>& failed);
  Command commandOf(AgentRuntimeMethod method, const VadedJSONValue& params,
                    const std::optional<ThreadID>& threadID) const;
  // Holds a recovery command back while user turn requests are on their way and no user work arrived.
  boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> holdCommand(ThreadID threadID,
                                                                                AgentRuntimeMethod method,
                                                                                AgentRuntimeBusDeadline deadline);
  // Whether the recovery may still send the command; marks it sent on the reservation then.
  bool admitCommand(Command command, const ThreadID& threadID);
  // Waits while the thread's recovery runs its compaction or continuation; fails with deadlineExceeded
  // or localWaitCancelled, neither sent.
  boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> waitForCommands(ThreadID threadID,
                                                                                    AgentRuntimeMethod method,
                                                                                    AgentRuntimeBusDeadline deadline);
  // A contextCompaction item of the active turn names the turn a recovery's compaction runs in.
  void trackContextCompactionItem(const std::string& method, const std::optional<VadedJSONValue>& params,
                                  const std::optional<ThreadID>& threadID);

 private:
  using Channel = std::shared_ptr<AgentRuntimeDeliveryChannel>;

  static boost::asio::awaitable<void> run(AgentRuntimeMediaRecovery* recovery, std::weak_ptr<void> lifetime,
                                          AgentRuntimeTurnCompletion failed);
  boost::asio::awaitable<void> perform(AgentRuntimeTurnCompletion failed);
  // Closes the relay scope, or leaves it to the compaction turn still running as a late cleanup.
  boost::asio::awaitable<void> endScope(const AgentRuntimeTurnCompletion& failed, std::uint64_t epoch);
  // Whether the recovery may still act: same launch and credential, no user work, and the thread quiet
  // with `expectedLast` as its last completion.
  boost::asio::awaitable<bool> isCurrent(AgentRuntimeTurnCompletion failed, AgentRuntimeTurnCompletion expectedLast);
  // Waits while user turn requests are on their way, then checks the recovery is current. Gives up with
  // false, reported as "media_recovery" "quiescenceTimedOut", when they are still counted after
  // `quiescenceLimit`.
  boost::asio::awaitable<bool> awaitQuiescence(AgentRuntimeTurnCompletion failed,
                                               AgentRuntimeTurnCompletion expectedLast);
  // The runtime confirms the thread idle with no queued follow-up.
  boost::asio::awaitable<std::expected<bool, AgentRuntimeBusFailure>> confirmThreadIdle(
      AgentRuntimeTurnCompletion failed, AgentRuntimeTurnCompletion expectedLast, AgentRuntimeDeliveryChannelID channelID);
  void releaseReservation(const AgentRuntimeTurnCompletion& failed);
  // The compaction turn once it completed with its compaction item; 300 s at most.
  boost::asio::awaitable<std::expected<AgentTurnID, MediaRecoveryFailure>> awaitCompactionTurn(Channel channel,
                                                                                             AgentTurnID failedTurnID);
  // Sends the continuation "turn/start" unless the recovery stopped being current.
  boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> dispatchContinuationTurn(
      AgentRuntimeTurnCompletion expectedLast, AgentRuntimeTurnCompletion failed, std::uint64_t epoch,
      AgentRuntimeDeliveryChannelID channelID);
  // Waits until `ready()` holds, looked at again after every change of the thread routes. Fails with
  // deadlineExceeded once the deadline has passed and localWaitCancelled when cancelled, neither sent.
  boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> waitForRoutes(
      AgentRuntimeMethod method, AgentRuntimeBusDeadline deadline, std::move_only_function<bool()> ready);

  const AgentRuntimeBusStrandBinding binding_;
  AgentRuntimeMediaRecoveryHost& host_;
  AgentRuntimeThreadRoutes& routes_;
  foundation::Clock& clock_;
  const AgentRuntimeErrorReporter reportError_;
  const std::shared_ptr<AgentMediaRecoveryRelay> relay_;
  const std::shared_ptr<AgentSubmissionProvenanceStore> provenanceStore_;
  // For the continuation's source window, as the turns describe it.
  const std::optional<AgentApplicationDescriptionCatalog> applicationDescriptions_;
  // One per thread under recovery.
  std::unordered_map<ThreadID, foundation::OwnedTask<void>> tasks_;
};

}  // namespace wayfern
