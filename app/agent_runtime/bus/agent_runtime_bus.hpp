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
#include "app/agent_runtime/bus/agent_runtime_bus_companion_readiness.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_conversation_list_publication.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_conversation_sharing.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_dependencies.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_requests.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_runtime_lifecycle.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_thread_commands.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_thread_model_services.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_turn_lifecycle_readouts.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_turn_telemetry_attribution.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_turns.hpp"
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

// Callers hold the interface of what they use (agent_runtime_bus_turns.hpp and its kin, described
// there), through busInterfaceOf; the composition is the one place that sees the whole bus.
class AgentRuntimeBus final : public foundation::Actor,
                              public std::enable_shared_from_this<AgentRuntimeBus>,
                              public AgentRuntimeBusRuntimeLifecycle,
                              public AgentRuntimeBusRequests,
                              public AgentRuntimeBusConversationSharing,
                              public AgentRuntimeBusTurns,
                              public AgentRuntimeBusTurnLifecycleReadouts,
                              public AgentRuntimeBusTurnTelemetryAttribution,
                              public AgentRuntimeBusThreadCommands,
                              public AgentRuntimeBusThreadModelServices,
                              public AgentRuntimeBusConversationListPublication,
                              public AgentRuntimeBusBrowserConnectionSetup,
                              public AgentRuntimeBusCompanionReadiness {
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

  // Lifecycle and work availability (agent_runtime_bus_runtime_lifecycle.hpp, _work_availability.hpp).
  boost::asio::awaitable<std::expected<VadedAppServerProcessIdentity, VadedAppServerFailure>> start(
      MacOSVadedAppServerProcess::BrowserRegistrationAction browserRegistration) override;
  boost::asio::awaitable<std::expected<void, VadedAppServerFailure>> stop(
      AgentRuntimeWorkAvailability whileDown) override;
  const std::shared_ptr<AgentRuntimeSupervisor>& supervisor() const override;

  boost::asio::awaitable<void> publishWorkAvailability(AgentRuntimeWorkAvailability availability) override;
  boost::asio::awaitable<std::shared_ptr<WorkAvailabilityStream>> workAvailabilityUpdates() override;

  // The channel registry and the command path (agent_runtime_bus_channels.hpp, _commands.hpp).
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

  const AgentRuntimeBusConversationShares& conversationShares() const override { return conversationShares_; }

  // Read-outs of the bus's state.
  boost::asio::awaitable<std::optional<AgentRuntimeGeneration>> runtimeGeneration();
  boost::asio::awaitable<AgentRuntimeThreadRouteState> threadRouteSnapshot(ThreadID threadID) override;
  boost::asio::awaitable<std::vector<AgentRuntimePendingCommand>> pendingCommandsSnapshot();

  // ---- User turns, conversation-list publication and browser questions (turns/, conversation_list/, browser/)
  // The turns are described in agent_runtime_bus_turns.hpp.
  boost::asio::awaitable<CommandResult> startTurn(ThreadID threadID, VadedJSONValue params,
                                                  AgentRuntimeSourceWindowArgument sourceWindow,
                                                  std::optional<AgentSubmissionProvenanceIntent> provenanceIntent,
                                                  AgentRuntimeDeliveryChannelID responseChannelID,
                                                  Deadline deadline) override;
  boost::asio::awaitable<CommandResult> steerTurn(ThreadID threadID, VadedJSONValue params,
                                                  AgentSubmissionSourceSnapshot source,
                                                  std::optional<std::string> bridgeRequestID,
                                                  AgentRuntimeDeliveryChannelID responseChannelID,
                                                  Deadline deadline) override;
  boost::asio::awaitable<CommandResult> startQueuedTurn(ThreadID threadID, VadedJSONValue params,
                                                        AgentRuntimeDeliveryChannelID responseChannelID,
                                                        Deadline deadline) override;
  boost::asio::awaitable<CommandResult> addQueuedMessage(
      ThreadID threadID, VadedJSONValue params, AgentRuntimeDeliveryChannelID responseChannelID, Deadline deadline,
      std::optional<AgentSubmissionProvenanceIntent> provenanceIntent) override;
  // The failed turn a media recovery of the thread follows up, while one runs.
  boost::asio::awaitable<std::optional<AgentRuntimeTurnCompletion>> mediaRecoveryFailedTurn(ThreadID threadID);
  boost::asio::awaitable<void> noteInterruptionDuringMediaRecovery(ThreadID threadID) override;

  boost::asio::awaitable<void> conversationListChanges(std::shared_ptr<ConversationListChangeStream> stream,
                                                       foundation::Uuid observerID) override;

  // Which companion window the turn `turnID` of `threadID`, started under `generation`, came from; a
  // stable reason code when it cannot be told. An absent identifier is a text the browser program sent
  // that names no thread or turn: answered "invalidThreadOrTurnIdentity" once the generation checks out.
  // Never fails.
  boost::asio::awaitable<AgentBrowserTurnSourceResolution> resolveTurnSource(AgentRuntimeGeneration generation,
                                                                             std::optional<ThreadID> threadID,
                                                                             std::optional<AgentTurnID> turnID);
  // The companion's browser preparation (agent_runtime_bus_companion_readiness.hpp).
  boost::asio::awaitable<VadedJSONValue> observeAppServerLifecycle(AgentCompanionSubmissionSource source) override;
  boost::asio::awaitable<void> cancelCompanionBrowserPreparations(CompanionActivationID activationID) override;
  boost::asio::awaitable<void> registerPreparedCompanionSource(AgentCompanionSubmissionSource source,
                                                               VadedJSONValue payload) override;

  // ---- Dynamic tools (tools/) ----
  // The tool descriptions offered to the runtime with new threads; empty without a dispatcher.
  const std::vector<VadedJSONValue>& dynamicToolSpecs() const;
  // The identities of the dynamic tool calls being answered.
  boost::asio::awaitable<std::vector<AgentRuntimeDynamicToolCallIdentity>> inFlightDynamicToolCalls();

  // ---- Thread commands, configuration and credential synchronisation (threads/, configuration/, credentials/)
  // The thread commands are described in agent_runtime_bus_thread_commands.hpp.
  using CredentialResult = std::expected<void, AgentRuntimeBusFailure>;
  using SignOutResult = std::expected<void, AgentRuntimeAccountSignOutFailure>;

  boost::asio::awaitable<ThreadStartResult> startThread(VadedJSONValue params,
                                                        AgentRuntimeDeliveryChannelID responseChannelID,
                                                        Deadline deadline) override;
  boost::asio::awaitable<CommandResult> resumeThread(ThreadID threadID, VadedJSONValue params,
                                                     AgentRuntimeDeliveryChannelID responseChannelID,
                                                     Deadline deadline) override;
  boost::asio::awaitable<CommandResult> updateThreadSettings(ThreadID threadID, VadedJSONValue params,
                                                             AgentRuntimeDeliveryChannelID responseChannelID,
                                                             Deadline deadline) override;
  // Configuration commands.
  boost::asio::awaitable<CommandResult> readConfigRequirements(AgentRuntimeDeliveryChannelID responseChannelID,
                                                               Deadline deadline) override;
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
  boost::asio::awaitable<ModelServiceResult> resolveLegacyModelService(ThreadID threadID);
  // What the provenance ledger knows of a turn's submission.
  boost::asio::awaitable<AgentRuntimeTurnSubmissionResolution> turnSubmissionResolution(AgentRuntimeTurnSubmissionKey turn);

  // ---- Server requests: approvals, user input and elicitations (server_requests/) ----
  // Described in agent_runtime_bus_server_requests.hpp.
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
  // Described in agent_runtime_bus_turn_telemetry_attribution.hpp.
  VadedJSONValue attachTurnTelemetryAttribution(VadedJSONValue value, int depth = 0) const override;

  // ---- Turn lifecycle observers (turns/), described in agent_runtime_bus_turn_lifecycle_readouts.hpp ----
  boost::asio::awaitable<void> turnLifecycleChanges(std::shared_ptr<TurnLifecycleStream> stream,
                                                    foundation::Uuid observerID) override;
  boost::asio::awaitable<AgentRuntimeTurnLifecycleSnapshot> turnLifecycleSnapshot(ThreadID threadID) override;

  // ---- Per-thread model service (threads/agent_runtime_bus_thread_model_service.cpp) ----
  // Described in agent_runtime_bus_thread_model_services.hpp.
  boost::asio::awaitable<ModelServiceResult> resolveThreadModelService(ThreadID threadID) override;
  boost::asio::awaitable<ModelServiceResult> turnModelService(ThreadID threadID) override;
  boost::asio::awaitable<VodiDUDServiceSnapshot> applyThreadModelService(VodiDUDServiceSnapshot snapshot,
                                                                         std::optional<ThreadID> threadID) override;

  // ---- Thread prewarm and adoption (prewarm/), described in agent_runtime_bus_thread_commands.hpp ----
  boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> prewarmThread(VadedJSONValue params,
                                                                                  foundation::Uuid owner) override;
  boost::asio::awaitable<void> discardPrewarmedThread(std::string directory, foundation::Uuid owner) override;
  boost::asio::awaitable<void> releaseThreadAdoptionLease(ThreadID threadID) override;

 private:
  // Tests plant the route state of subsystems that do not exist yet (a media recovery).
  friend class testing::AgentRuntimeBusRouteAccess;
  const AgentRuntimeBusConversationShares conversationShares_;
  // The owners of the bus's state and their coordination: touched on the strand only, but for what
  // is set at creation.
  const std::unique_ptr<AgentRuntimeBusCore> core_;
};

}  // namespace wayfern
