#pragma once
// AgentRuntimeBus: the application's one hub towards the agent runtime. It starts and stops the
// runtime through its supervisor under a new runtime generation per launch, sends every request
// through the command gate and a race against the caller's deadline, keeps per-thread routes and the
// registry of delivery channels, and pumps the runtime's events to the channels. A request that may
// have run when its wait ended keeps its pending command and gate slot until its late response or the
// runtime's stop. An actor and a thin front: each operation enters its strand and hands the work to
// its core (core/), which holds the owners of the bus's state and their coordination. Every await lets
// other bus operations run, so state read before an await is read again after it.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus_browser_connection_setup.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_conversation_list_publication.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_dependencies.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_requests.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"
#include "app/shared_values/account/vodidud_service_snapshot.hpp"
#include "app/agent_runtime/bus/commands/agent_runtime_command_path.hpp"
#include "app/agent_runtime/bus/commands/agent_runtime_pending_command.hpp"
#include "app/agent_runtime/bus/credentials/agent_runtime_account_sign_out_failure.hpp"
#include "app/agent_runtime/bus/credentials/agent_runtime_synchronized_credential.hpp"
#include "app/agent_runtime/bus/lifecycle/agent_runtime_bus_observers.hpp"
#include "app/agent_runtime/bus/routes/agent_runtime_thread_route_state.hpp"
#include "app/agent_runtime/bus/server_requests/agent_runtime_server_requests.hpp"
#include "app/agent_runtime/client/vaded_client_event.hpp"
#include "app/agent_runtime/infrastructure/tool_calls/agent_runtime_dynamic_tool_in_flight_call.hpp"
#include "app/agent_runtime/infrastructure/tool_calls/agent_runtime_dynamic_tool_reply.hpp"
#include "app/agent_runtime/infrastructure/turn_input/agent_runtime_source_window_argument.hpp"
#include "app/agent_runtime/infrastructure/turns/agent_runtime_turn_completion.hpp"
#include "app/agent_runtime/infrastructure/turns/agent_runtime_turn_lifecycle_snapshot.hpp"
#include "app/shared_values/agent_browser_turn_source.hpp"
#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery_channel.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_runtime_turn_submission_provenance_ledger.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_submission_provenance_intent.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_thread_start_receipt.hpp"
#include "foundation/concurrency/actor.hpp"

namespace wayfern {

namespace testing {
class AgentRuntimeBusRouteAccess;
}
class AgentRuntimeBusCore;

// Callers hold the interface of what they use (agent_runtime_bus_requests.hpp and its kin); the
// composition is the one place that sees the whole bus.
class AgentRuntimeBus final : public foundation::Actor,
                              public std::enable_shared_from_this<AgentRuntimeBus>,
                              public AgentRuntimeBusRequests,
                              public AgentRuntimeBusConversationListPublication,
                              public AgentRuntimeBusBrowserConnectionSetup {
  struct ConstructionToken {};

 public:
  using Deadline = AgentRuntimeBusDeadline;
  using Channel = std::shared_ptr<AgentRuntimeDeliveryChannel>;
  using ChannelResult = AgentRuntimeChannelResult;
  using CommandResult = AgentRuntimeCommandResult;
  using WorkAvailabilityStream = AgentRuntimeWorkAvailabilityStream;

  static constexpr std::int64_t maximumRequestsInFlight = AgentRuntimeCommandPath::maximumRequestsInFlight;
  static constexpr std::size_t maximumProvenanceRecordCount = 4'096;

  using CorvaneAccounts = AgentRuntimeCorvaneAccounts;
  using Dependencies = AgentRuntimeBusDependencies;

  // A missing supervisor, clock or reporter, or empty developer instructions, is a programming error
  // and aborts. Starts nothing.
  static std::shared_ptr<AgentRuntimeBus> create(const boost::asio::any_io_executor& executor,
                                                 Dependencies dependencies);
  AgentRuntimeBus(ConstructionToken, const boost::asio::any_io_executor& executor, Dependencies dependencies);
  ~AgentRuntimeBus();

  // Lifecycle. A start on a running bus is a caller error: stop it first.
  boost::asio::awaitable<std::expected<VadedAppServerProcessIdentity, VadedAppServerFailure>> start(
      MacOSVadedAppServerProcess::BrowserRegistrationAction browserRegistration);
  // Closes the bus, ends every channel with runtimeStopped and terminates the runtime; the process's
  // stop failure, if any, is returned after everything of the bus has been torn down.
  boost::asio::awaitable<std::expected<void, VadedAppServerFailure>> stop(AgentRuntimeWorkAvailability whileDown);

  // Work availability: observers first receive the current value, then every change; a slow observer
  // holds only the newest. An observer is forgotten once its consumer drops the stream.
  boost::asio::awaitable<void> publishWorkAvailability(AgentRuntimeWorkAvailability availability);
  boost::asio::awaitable<std::shared_ptr<WorkAvailabilityStream>> workAvailabilityUpdates();

  // The channel registry and the command path: described where callers see them
  // (agent_runtime_bus_channels.hpp, agent_runtime_bus_commands.hpp).
  boost::asio::awaitable<ChannelResult> openScopedDeliveryChannel(AgentRuntimeDeliveryScope scope) override;
  boost::asio::awaitable<ChannelResult> openDeliveryChannel() override;
  boost::asio::awaitable<void> closeDeliveryChannel(AgentRuntimeDeliveryChannelID channelID,
                                                    std::optional<AgentRuntimeDeliveryChannelFailure> failure) override;

  boost::asio::awaitable<CommandResult> executeCommand(AgentRuntimeMethod method, VadedJSONValue params,
                                                       AgentRuntimeDeliveryChannelID responseChannelID,
                                                       std::optional<ThreadID> threadID, Deadline deadline,
                                                       std::optional<AgentSubmissionProvenanceIntent> provenanceIntent) override;
  boost::asio::awaitable<CommandResult> sendCommand(AgentRuntimeMethod method, VadedJSONValue params,
                                                    AgentRuntimeDeliveryChannelID responseChannelID,
                                                    std::optional<ThreadID> threadID, Deadline deadline,
                                                    std::optional<AgentSubmissionProvenanceIntent> provenanceIntent) override;

  // The supervisor owning the app-server process; set at creation, never replaced.
  const std::shared_ptr<AgentRuntimeSupervisor>& supervisor() const;
  // Shared with the conversation items; the provenance store is the bus's own if it was given none.
  const AgentRuntimeBusConversationShares& conversationShares() const { return conversationShares_; }

  // Read-outs of the bus's state.
  boost::asio::awaitable<std::optional<AgentRuntimeGeneration>> runtimeGeneration();
  boost::asio::awaitable<AgentRuntimeThreadRouteState> threadRouteSnapshot(ThreadID threadID) override;
  boost::asio::awaitable<std::vector<AgentRuntimePendingCommand>> pendingCommandsSnapshot();

  // ---- User turns, conversation-list publication and browser questions (turns/, conversation_list/, browser/)
  using ConversationListChangeStream = AgentRuntimeBusObservers::ConversationListChangeStream;

  // Sends one user message to an existing thread as "turn/start". `params` hold "input" and
  // "clientUserMessageId" and never "threadId"; the answer is the runtime's result unchanged.
  boost::asio::awaitable<CommandResult> startTurn(ThreadID threadID, VadedJSONValue params,
                                                  AgentRuntimeSourceWindowArgument sourceWindow,
                                                  std::optional<AgentSubmissionProvenanceIntent> provenanceIntent,
                                                  AgentRuntimeDeliveryChannelID responseChannelID, Deadline deadline);
  // Sends more input into the running turn as "turn/steer"; during a media recovery whose compaction
  // runs, the message is queued as a follow-up ("thread/queue/add") instead. `bridgeRequestID` names
  // the page's request that submitted the message.
  boost::asio::awaitable<CommandResult> steerTurn(ThreadID threadID, VadedJSONValue params,
                                                  AgentSubmissionSourceSnapshot source,
                                                  std::optional<std::string> bridgeRequestID,
                                                  AgentRuntimeDeliveryChannelID responseChannelID, Deadline deadline);
  // Starts the next turn from the runtime's follow-up queue of the thread ("thread/queue/start"), checked
  // and counted like a turn submission; `params` never hold "threadId". The runtime's answer unchanged.
  boost::asio::awaitable<CommandResult> startQueuedTurn(ThreadID threadID, VadedJSONValue params,
                                                        AgentRuntimeDeliveryChannelID responseChannelID,
                                                        Deadline deadline);
  // Adds a message to the runtime's follow-up queue of the thread ("thread/queue/add"), checked and
  // counted like a turn submission and stamped with its submission time; `params` never hold
  // "threadId". The runtime's answer unchanged.
  boost::asio::awaitable<CommandResult> addQueuedMessage(ThreadID threadID, VadedJSONValue params,
                                                         AgentRuntimeDeliveryChannelID responseChannelID,
                                                         Deadline deadline,
                                                         std::optional<AgentSubmissionProvenanceIntent> provenanceIntent);
  // The failed turn a media recovery of the thread follows up, while one runs.
  boost::asio::awaitable<std::optional<AgentRuntimeTurnCompletion>> mediaRecoveryFailedTurn(ThreadID threadID);
  // The user interrupts the thread's turn: a media recovery of the thread gives way, whatever comes of
  // the interruption. A thread without a recovery is left as it is.
  boost::asio::awaitable<void> noteInterruptionDuringMediaRecovery(ThreadID threadID);

  boost::asio::awaitable<void> conversationListChanges(std::shared_ptr<ConversationListChangeStream> stream,
                                                       foundation::Uuid observerID) override;

  // Which companion window the turn `turnID` of `threadID`, started under `generation`, came from; a
  // stable reason code when it cannot be told. Never fails.
  boost::asio::awaitable<AgentBrowserTurnSourceResolution> resolveTurnSource(AgentRuntimeGeneration generation,
                                                                             std::string threadID, std::string turnID);
  // Waits until the runtime is ready, then has it prepare the owned browser's source for the companion
  // (the runtime's preparation result or a "needsDiagnosis" status object); cancels a stopped one's.
  boost::asio::awaitable<VadedJSONValue> observeAppServerLifecycle(AgentCompanionSubmissionSource source);
  boost::asio::awaitable<void> cancelCompanionBrowserPreparations(CompanionActivationID activationID);

  // ---- Dynamic tools (tools/) ----
  // The tool descriptions offered to the runtime with new threads; empty without a dispatcher.
  const std::vector<VadedJSONValue>& dynamicToolSpecs() const;
  // The identities of the dynamic tool calls being answered.
  boost::asio::awaitable<std::vector<AgentRuntimeDynamicToolCallIdentity>> inFlightDynamicToolCalls();

  // ---- Thread commands, configuration and credential synchronisation (threads/, configuration/, credentials/)
  using ThreadStartResult = std::expected<AgentRuntimeThreadStartReceipt, AgentRuntimeBusFailure>;
  using CredentialResult = std::expected<void, AgentRuntimeBusFailure>;
  using SignOutResult = std::expected<void, AgentRuntimeAccountSignOutFailure>;

  // Thread commands. Each sends one request through the command path, reporting its failure as
  // "runtime_request" unless the caller stopped waiting. The bus sets "threadId", the instructions,
  // the model service and the dynamic tools; params that carry them are refused.
  boost::asio::awaitable<ThreadStartResult> startThread(VadedJSONValue params,
                                                        AgentRuntimeDeliveryChannelID responseChannelID,
                                                        Deadline deadline);
  boost::asio::awaitable<CommandResult> resumeThread(ThreadID threadID, VadedJSONValue params,
                                                     AgentRuntimeDeliveryChannelID responseChannelID, Deadline deadline);
  boost::asio::awaitable<CommandResult> updateThreadSettings(ThreadID threadID, VadedJSONValue params,
                                                             AgentRuntimeDeliveryChannelID responseChannelID,
                                                             Deadline deadline);
  boost::asio::awaitable<CommandResult> readConfigRequirements(AgentRuntimeDeliveryChannelID responseChannelID,
                                                               Deadline deadline) override;
  // Configuration commands.
  boost::asio::awaitable<CommandResult> readConfig(AgentRuntimeDeliveryChannelID responseChannelID, Deadline deadline) override;
  boost::asio::awaitable<CommandResult> reloadMcpServers(AgentRuntimeDeliveryChannelID responseChannelID,
                                                         Deadline deadline) override;

  // The runtime's subscription to a thread: taken by a thread start (with an adoption lease), given
  // back with "thread/unsubscribe" as soon as nothing in the application uses the thread.
  boost::asio::awaitable<void> markThreadSubscribed(ThreadID threadID, bool adoption);
  boost::asio::awaitable<void> unsubscribeThreadIfUnused(ThreadID threadID);
  // Succeeds once the runtime is signed in with `token` (or already was); concurrent callers share
  // one "account/login/start".
  boost::asio::awaitable<CredentialResult> synchronizeAccessTokenCredential(CorvaneAccessToken token);
  boost::asio::awaitable<SignOutResult> signOutRuntimeAccount();
  boost::asio::awaitable<std::optional<AgentRuntimeSynchronizedCredential>> synchronizedCredential();
  // The model service of a thread that has no record of it yet, worked out from its turns: "corvane",
  // "vodidud", or "mixed" when its turns used both.
  boost::asio::awaitable<std::expected<std::string, AgentRuntimeBusFailure>> resolveLegacyModelService(
      std::string threadID);
  // What the provenance ledger knows of a turn's submission.
  boost::asio::awaitable<AgentRuntimeTurnSubmissionResolution> turnSubmissionResolution(AgentRuntimeTurnSubmissionKey turn);

  // ---- Server requests: approvals, user input and elicitations (server_requests/) ----
  using ServerRequestReplyResult = AgentRuntimeServerRequests::ReplyResult;
  using BrowserConnectionSetupResult = AgentRuntimeServerRequests::BrowserConnectionSetupResult;
  using McpElicitationURL = AgentRuntimeServerRequests::McpElicitationURL;
  using McpElicitationURLResult = AgentRuntimeServerRequests::McpElicitationURLResult;

  boost::asio::awaitable<ServerRequestReplyResult> resolveServerRequest(ThreadID threadID, VadedRequestID requestID,
                                                                        AgentRuntimeServerRequestMethod method,
                                                                        std::string operationDigest,
                                                                        VadedJSONValue result, Deadline deadline) override;
  boost::asio::awaitable<ServerRequestReplyResult> sendServerRequestReply(
      AgentRuntimeServerRequestIdentity expected, VadedJSONValue result, Deadline deadline,
      std::optional<BrowserConnectionSetupReplyAuthorization> authorization) override;

  // Browser connection setup; the server requests are described in agent_runtime_bus_server_requests.hpp.
  boost::asio::awaitable<BrowserConnectionSetupResult> browserConnectionSetupElicitation(
      ThreadID threadID, VadedRequestID requestID, std::string operationDigest, bool requireActiveTurn) override;
  boost::asio::awaitable<BrowserConnectionSetupResult> claimBrowserConnectionSetup(
      ThreadID threadID, VadedRequestID requestID, std::string operationDigest, foundation::Uuid claimID,
      bool automatic, bool localChromeAllowsAutomatic = false) override;
  boost::asio::awaitable<void> clearServerRequestClaim(ThreadID threadID, VadedRequestID requestID,
                                                       foundation::Uuid claimID) override;
  boost::asio::awaitable<ServerRequestReplyResult> cancelBrowserConnectionSetup(
      ThreadID threadID, VadedRequestID requestID, std::string operationDigest,
      AgentRuntimeBrowserConnectionSetupElicitation elicitation, Deadline deadline) override;
  boost::asio::awaitable<McpElicitationURLResult> mcpElicitationURL(ThreadID threadID, VadedRequestID requestID,
                                                                    std::string operationDigest) override;

  // ---- Turn telemetry (provenance/agent_runtime_bus_turn_records.cpp) ----
  // Stamps every turn object of a command result with the attributes recorded for it, as
  // "corvaneTalvoTelemetry" (AgentRuntimeTurnTelemetry::attachToCommandResult). Reads only the
  // attribute store: callable from any thread.
  VadedJSONValue attachTurnTelemetryAttribution(VadedJSONValue value, int depth = 0) const;

  // ---- Turn lifecycle observers (turns/) ----
  using TurnLifecycleStream = AgentRuntimeBusObservers::TurnLifecycleStream;
  // Registers a turn-lifecycle observer, as conversationListChanges does: the running generation
  // first, then every start, completion and generation change; forgotten once its stream is dropped.
  boost::asio::awaitable<void> turnLifecycleChanges(std::shared_ptr<TurnLifecycleStream> stream,
                                                    foundation::Uuid observerID);
  // The thread's active turn, pending turn start, last completion and revision; no route is created.
  boost::asio::awaitable<AgentRuntimeTurnLifecycleSnapshot> turnLifecycleSnapshot(ThreadID threadID);

  // ---- Per-thread model service (threads/agent_runtime_bus_thread_model_service.cpp) ----
  using ModelServiceResult = std::expected<std::string, AgentRuntimeBusFailure>;
  // The thread's recorded service, confirmed on file; a thread without a record (or "unresolved")
  // gets the one its earlier turns used, which is then recorded. Failures name "thread/resume".
  boost::asio::awaitable<ModelServiceResult> resolveThreadModelService(ThreadID threadID);
  // The service a turn of the thread runs on: "corvane" or "vodidud"; "mixed" and any other record
  // fail with legacyServiceUnresolved.
  boost::asio::awaitable<ModelServiceResult> turnModelService(ThreadID threadID);
  // The VodiDUD service state as a conversation shows it: locked to the conversation's own service,
  // or saying why it has none. Without a thread, the snapshot unchanged. Never fails.
  boost::asio::awaitable<VodiDUDServiceSnapshot> applyThreadModelService(VodiDUDServiceSnapshot snapshot,
                                                                         std::optional<ThreadID> threadID);

  // ---- Thread prewarm and adoption (prewarm/) ----
  // Starts a thread in the background for a conversation being prepared in the params' "cwd", on
  // behalf of `owner`; at most one per directory, shared by owners that prepare the same thread.
  // Fails only with an in-flight credential synchronisation's failure or a params refusal; returning
  // does not mean a thread was started.
  boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> prewarmThread(VadedJSONValue params,
                                                                                  foundation::Uuid owner);
  // `owner` gives the directory's prewarmed thread up; the last owner's going discards it.
  boost::asio::awaitable<void> discardPrewarmedThread(std::string directory, foundation::Uuid owner);
  // Gives back one adoption lease a thread start left on the thread's route, once its conversation took
  // the thread over (or never will). A route without a lease is left as it is; a route nothing holds
  // any more is dropped and its thread unsubscribed.
  boost::asio::awaitable<void> releaseThreadAdoptionLease(ThreadID threadID);

 private:
  // Tests plant the route state of subsystems that do not exist yet (a media recovery).
  friend class testing::AgentRuntimeBusRouteAccess;
  const AgentRuntimeBusConversationShares conversationShares_;
  // The owners of the bus's state and their coordination: touched on the strand only, but for what
  // is set at creation.
  const std::unique_ptr<AgentRuntimeBusCore> core_;
};

}  // namespace wayfern
