#pragma once
// AgentRuntimeBusCore: the bus's owners and the coordination between them, behind the bus's public
// operations. It holds every owner of the bus's state, implements the host interfaces through which
// they reach each other, and runs what spans several of them: a launch's start, stop and tear-down,
// the admission of a command and what its answer changes, the delivery into the channels, and what
// each of the runtime's events does.
//
// Bound to the bus's strand: `AgentRuntimeBus` creates it, enters its strand and hands the work to it
// or to the owner of that state; everything here is strand only unless it says otherwise. The owners'
// tasks hold the bus's lifetime weakly.
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus_dependencies.hpp"
#include "app/agent_runtime/bus/commands/agent_runtime_command_path.hpp"
#include "app/agent_runtime/bus/credentials/agent_runtime_credential_synchronization.hpp"
#include "app/agent_runtime/bus/events/agent_runtime_event_pump.hpp"
#include "app/agent_runtime/bus/lifecycle/agent_runtime_bus_launch.hpp"
#include "app/agent_runtime/bus/media_recovery/agent_runtime_media_recovery.hpp"
#include "app/agent_runtime/bus/prewarm/agent_runtime_thread_prewarm.hpp"
#include "app/agent_runtime/bus/provenance/agent_runtime_turn_records.hpp"
#include "app/agent_runtime/bus/routes/agent_runtime_thread_routes.hpp"
#include "app/agent_runtime/bus/server_requests/agent_runtime_server_requests.hpp"
#include "app/agent_runtime/bus/threads/agent_runtime_thread_commands.hpp"
#include "app/agent_runtime/bus/threads/agent_runtime_thread_model_services.hpp"
#include "app/agent_runtime/bus/threads/agent_runtime_thread_subscriptions.hpp"
#include "app/agent_runtime/bus/tools/agent_runtime_dynamic_tool_calls.hpp"
#include "app/agent_runtime/bus/turns/agent_runtime_turns.hpp"
#include "app/agent_runtime/process/lifecycle/macos_vaded_app_server_process.hpp"
#include "app/shared_values/account/vodidud_service_snapshot.hpp"
#include "app/shared_values/agent_browser_turn_source.hpp"

namespace wayfern {

class AgentRuntimeBusCore final : private AgentRuntimeDynamicToolCallHost,
                                  private AgentRuntimeCredentialHost,
                                  private AgentRuntimeServerRequestHost,
                                  private AgentRuntimeMediaRecoveryHost,
                                  private AgentRuntimeThreadPrewarmHost,
                                  private AgentRuntimeEventPumpHost,
                                  private AgentRuntimeThreadSubscriptionHost,
                                  private AgentRuntimeTurnHost,
                                  private AgentRuntimeThreadCommandHost {
 public:
  using Deadline = AgentRuntimeBusDeadline;
  using Channel = std::shared_ptr<AgentRuntimeDeliveryChannel>;
  using ChannelResult = AgentRuntimeChannelResult;
  using CommandResult = AgentRuntimeCommandResult;

  // `dependencies` as the bus checked them; without a provenance store, one of `provenanceRecordLimit`
  // records is made. Starts nothing.
  AgentRuntimeBusCore(AgentRuntimeBusStrandBinding binding, const boost::asio::any_io_executor& executor,
                      AgentRuntimeBusDependencies dependencies, std::size_t provenanceRecordLimit);
  ~AgentRuntimeBusCore();

  // The bus's lifetime, which the owners' tasks hold weakly: given once, as soon as the bus exists.
  void bindLifetime(std::weak_ptr<void> lifetime) { lifetime_ = std::move(lifetime); }
  const std::weak_ptr<void>& lifetime() const { return lifetime_; }

  // The owners, for the bus's entries that hand their work to one of them. What an owner keeps from
  // its creation on and lets any thread read, its header says.
  AgentRuntimeBusLaunch& launch() { return launch_; }
  AgentRuntimeCommandPath& commands() { return commands_; }
  AgentRuntimeThreadRoutes& routes() { return routes_; }
  AgentRuntimeTurnRecords& records() { return records_; }
  AgentRuntimeDynamicToolCalls& toolCalls() { return toolCalls_; }
  AgentRuntimeCredentialSynchronization& credentials() { return credentials_; }
  AgentRuntimeServerRequests& serverRequests() { return serverRequests_; }
  AgentRuntimeThreadModelServices& modelServices() { return modelServices_; }
  AgentRuntimeThreadPrewarm& prewarm() { return prewarm_; }
  AgentRuntimeMediaRecovery& mediaRecovery() { return mediaRecovery_; }
  AgentRuntimeTurns& turns() { return turns_; }
  AgentRuntimeThreadCommands& threadCommands() { return threadCommands_; }

  // Lifecycle (lifecycle/agent_runtime_bus_lifecycle.cpp), as AgentRuntimeBus::start and stop say.
  boost::asio::awaitable<std::expected<VadedAppServerProcessIdentity, VadedAppServerFailure>> start(
      MacOSVadedAppServerProcess::BrowserRegistrationAction browserRegistration);
  boost::asio::awaitable<std::expected<void, VadedAppServerFailure>> stop(AgentRuntimeWorkAvailability whileDown);

  // Routes and channels (routes/agent_runtime_bus_routes.cpp). Opening fails with runtimeUnavailable
  // while the bus does not accept work; a thread channel first receives the thread's pending server
  // requests and its unsubscribe failure. A channel that is not registered is not closed.
  ChannelResult registerChannel(AgentRuntimeDeliveryScope scope);
  boost::asio::awaitable<ChannelResult> openScopedChannel(AgentRuntimeDeliveryScope scope);
  boost::asio::awaitable<void> closeChannel(AgentRuntimeDeliveryChannelID channelID,
                                            std::optional<AgentRuntimeDeliveryChannelFailure> failure);

  // Commands (commands/agent_runtime_bus_commands.cpp): admission and what an answer changes; the
  // mechanics are AgentRuntimeCommandPath's. `encoded` holds the params as the command path encoded
  // them, or why it could not; that failure is answered after the admission checks.
  boost::asio::awaitable<CommandResult> executeEncodedCommand(
      AgentRuntimeMethod method, VadedJSONValue params,
      std::expected<VadedEncodedParams, AgentRuntimeBusFailure> encoded, AgentRuntimeDeliveryChannelID responseChannelID,
      std::optional<ThreadID> threadID, Deadline deadline, std::optional<AgentSubmissionProvenanceIntent> provenanceIntent);
  // A request's failure reported as "runtime_request", unless the caller stopped waiting; from any
  // thread. `context` is the request's (requestReportContext).
  static std::map<std::string, std::string> requestReportContext(AgentRuntimeMethod method,
                                                                 const VadedJSONValue& params,
                                                                 const std::optional<ThreadID>& threadID);
  void reportRequestFailure(std::map<std::string, std::string> context, const CommandResult& result) const;

  // Browser questions (browser/), as AgentRuntimeBus::resolveTurnSource and observeAppServerLifecycle say.
  AgentBrowserTurnSourceResolution resolveTurnSource(const AgentRuntimeGeneration& generation,
                                                     const std::optional<ThreadID>& threadID,
                                                     const std::optional<AgentTurnID>& turnID) const;
  boost::asio::awaitable<VadedJSONValue> observeCompanionReadiness(AgentCompanionSubmissionSource source);
  boost::asio::awaitable<void> cancelCompanionPreparations(CompanionActivationID activationID);
  boost::asio::awaitable<void> registerPreparedCompanionSource(AgentCompanionSubmissionSource source,
                                                               VadedJSONValue payload);

  // The VodiDUD service state locked to the thread's model service
  // (threads/agent_runtime_bus_thread_model_service.cpp), as AgentRuntimeBus::applyThreadModelService says.
  boost::asio::awaitable<VodiDUDServiceSnapshot> applyThreadModelService(VodiDUDServiceSnapshot snapshot,
                                                                         ThreadID threadID);

  // Host operations the bus's entries call too.
  void markThreadSubscribedNow(const ThreadID& threadID, bool adoption) override;
  void unsubscribeThreadIfUnusedNow(const ThreadID& threadID) override;
  void releaseAdoptionLease(const ThreadID& threadID) override;
  boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> synchronizeAccessTokenCredential(
      CorvaneAccessToken token) override;
  boost::asio::awaitable<std::expected<void, AgentRuntimeAccountSignOutFailure>> signOutRuntimeAccount() override;

 private:
  // Lifecycle: drops what belonged to the previous launch and tells the observers; nothing when unchanged.
  void switchRuntimeGeneration(std::optional<AgentRuntimeGeneration> generation);

  // Routes and channels. Forgets a channel that ended: its table entry, its pending commands' response
  // channel, its route entry.
  void forgetChannel(const AgentRuntimeDeliveryChannel& channel);
  boost::asio::awaitable<void> deliverToChannel(AgentRuntimeDelivery delivery, Channel channel);
  boost::asio::awaitable<void> deliverToScope(AgentRuntimeDelivery delivery, std::optional<ThreadID> threadID);
  boost::asio::awaitable<void> finishAllDeliveryChannels(AgentRuntimeDeliveryChannelFailure failure);

  // Commands: the whole path for the owners' own requests, with the pending commands' bookkeeping on
  // the routes and the provenance ledger.
  boost::asio::awaitable<CommandResult> sendCommand(AgentRuntimeMethod method, VadedJSONValue params,
                                                    AgentRuntimeDeliveryChannelID responseChannelID,
                                                    std::optional<ThreadID> threadID, Deadline deadline,
                                                    std::optional<AgentSubmissionProvenanceIntent> provenanceIntent);
  void recordPendingCommand(const VadedRequestOriginID& originID, AgentRuntimeMethod method,
                            const AgentRuntimeGeneration& generation, AgentRuntimeDeliveryChannelID responseChannelID,
                            const std::optional<ThreadID>& threadID, const VadedJSONValue& params,
                            const std::optional<AgentSubmissionProvenanceIntent>& intent);
  // executeEncodedCommand's steps, every cancellation met on the way ending them as a value.
  boost::asio::awaitable<CommandResult> admitAndSendCommand(
      AgentRuntimeMethod method, VadedJSONValue params,
      std::expected<VadedEncodedParams, AgentRuntimeBusFailure> encoded, AgentRuntimeDeliveryChannelID responseChannelID,
      std::optional<ThreadID> threadID, Deadline deadline, std::optional<AgentSubmissionProvenanceIntent> provenanceIntent);
  std::optional<AgentRuntimePendingCommand> takePendingCommand(const VadedRequestOriginID& originID, bool succeeded);
  // Projects a successful answer to a pending command into the turn records.
  void applyCommandResponse(const VadedRequestOriginID& originID, const VadedJSONValue& response);

  // Events (events/agent_runtime_bus_events.cpp), handed over by the event pump.
  boost::asio::awaitable<void> handleClientEvent(VadedClientEvent event) override;
  boost::asio::awaitable<void> receiveNotification(VadedClientEvent::Notification notification);
  // The notification reaches consumers after the bus's bookkeeping, moved rather than copied.
  boost::asio::awaitable<void> routeThreadNotification(std::string method, std::optional<VadedJSONValue> params);
  boost::asio::awaitable<void> receiveLateResponse(VadedClientEvent::LateResponse response);
  boost::asio::awaitable<void> tearDownAfterEventStreamEnd(std::optional<VadedClientFailure> failure) override;

  // Conversation-list publication (conversation_list/agent_runtime_bus_conversation_list.cpp). The
  // caller keeps both alive until the call ends.
  boost::asio::awaitable<void> publishThreadNotification(const std::string& method,
                                                         const std::optional<VadedJSONValue>& params);
  void publishConversationListChange(const AgentRuntimeConversationListChangeEvidence& evidence) override;
  void publishThreadStarted(const ThreadID& threadID) override;
  void flushBufferedThreadStarts() override;

  // The launch's state, as the owners read it (lifecycle/agent_runtime_bus_lifecycle.cpp).
  std::optional<AgentRuntimeGeneration> runningGeneration() const override;
  bool isStopping() const override;
  bool acceptsWork() const override;
  boost::asio::awaitable<VadedAppServerLifecycleState> runtimeState() override;

  // The bus's own channels and requests, for the owners that send their own
  // (commands/agent_runtime_bus_own_requests.cpp).
  ChannelResult registerRuntimeChannel() override;
  boost::asio::awaitable<ChannelResult> openAccountChannel() override;
  boost::asio::awaitable<ChannelResult> openRecoveryChannel(ThreadID threadID) override;
  boost::asio::awaitable<void> closeAccountChannel(AgentRuntimeDeliveryChannelID channelID) override;
  boost::asio::awaitable<void> closeOwnChannel(AgentRuntimeDeliveryChannelID channelID) override;
  boost::asio::awaitable<void> closeThreadChannel(AgentRuntimeDeliveryChannelID channelID,
                                                  AgentRuntimeDeliveryChannelFailure failure) override;
  boost::asio::awaitable<CommandResult> sendAccountCommand(AgentRuntimeMethod method, VadedJSONValue params,
                                                           AgentRuntimeDeliveryChannelID channelID,
                                                           Deadline deadline) override;
  boost::asio::awaitable<CommandResult> sendOwnCommand(AgentRuntimeMethod method, VadedJSONValue params,
                                                       AgentRuntimeDeliveryChannelID channelID,
                                                       std::optional<ThreadID> threadID, Deadline deadline,
                                                       std::optional<AgentSubmissionProvenanceIntent> intent) override;
  boost::asio::awaitable<void> deliverRuntimeRoutingFailure(AgentRuntimeRoutingFailure failure) override;
  boost::asio::awaitable<void> deliverToThread(AgentRuntimeDelivery delivery, ThreadID threadID) override;

  // Dynamic tool calls (tools/agent_runtime_bus_dynamic_tool_host.cpp).
  bool isPendingServerRequest(const VadedRequestID& requestID) const override;
  std::optional<AgentRuntimeDynamicToolCallRoute> dynamicToolCallRoute(const ThreadID& threadID) const override;
  void reportDynamicToolCallFailure(const AgentRuntimeDynamicToolCall& call,
                                    const AgentRuntimeDynamicToolOutcome& outcome) override;
  bool isDynamicToolCall(const VadedRequestID& requestID) const override;
  boost::asio::awaitable<bool> takeDynamicToolCall(VadedRequestID requestID, ThreadID threadID) override;
  boost::asio::awaitable<void> releaseDynamicToolThread(AgentRuntimeGeneration generation, ThreadID threadID) override;

  // The credential, for the owners that work with it (credentials/agent_runtime_bus_credential_host.cpp).
  void synchronizedCredentialChanged() override;
  std::optional<AgentRuntimeSynchronizedCredential> runtimeCredential() const override;
  boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> ensureRuntimeCredential() override;
  boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> settleCredentialPush() override;
  // A refused turn's source and service (media_recovery/agent_runtime_bus_media_recovery_host.cpp), a
  // new thread's params and its service's record (prewarm/agent_runtime_bus_prewarm_host.cpp).
  std::optional<AgentSubmissionSourceSnapshot> turnSubmissionSource(
      const AgentRuntimeTurnCompletion& turn) const override;
  boost::asio::awaitable<std::expected<std::string, AgentRuntimeBusFailure>> turnModelServiceNow(
      const ThreadID& threadID) override;
  boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> persistThreadModelService(
      AgentRuntimeThreadStartReceipt receipt, std::string service) override;
  boost::asio::awaitable<void> forgetThreadModelService(ThreadID threadID) override;
  boost::asio::awaitable<std::expected<VadedJSONValue, AgentRuntimeBusFailure>> prepareThreadStartParams(
      VadedJSONValue params) override;

  const AgentRuntimeBusStrandBinding binding_;
  std::weak_ptr<void> lifetime_;
  // Declared in the order they are made: an owner that works with others comes after them.
  AgentRuntimeBusLaunch launch_;
  // The gate's slots, the race of each request and the pending commands.
  AgentRuntimeCommandPath commands_;
  // Per launch: the thread routes, the delivery channels and the pending server requests' threads.
  AgentRuntimeThreadRoutes routes_;
  AgentRuntimeTurnRecords records_;
  AgentRuntimeDynamicToolCalls toolCalls_;
  AgentRuntimeCredentialSynchronization credentials_;
  AgentRuntimeServerRequests serverRequests_;
  AgentRuntimeThreadSubscriptions subscriptions_;
  AgentRuntimeThreadModelServices modelServices_;
  AgentRuntimeThreadPrewarm prewarm_;
  // One recovery task per thread under recovery; a generation switch cancels them.
  AgentRuntimeMediaRecovery mediaRecovery_;
  // The user's turns and their lifecycle.
  AgentRuntimeTurns turns_;
  // The thread start and resume.
  AgentRuntimeThreadCommands threadCommands_;
};

}  // namespace wayfern
