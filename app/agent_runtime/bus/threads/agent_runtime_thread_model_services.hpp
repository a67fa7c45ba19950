#pragma once
// AgentRuntimeThreadModelServices: the model service each thread runs on, as the conversation
// model-service store records it. It resolves a thread's service for resumes and turns, works out and
// records the service of threads from before the records (from the turns' telemetry, paging through
// the thread's turns), records the service of new threads and hands a parent's on to its fork, and
// gives new threads the route the user selected.
//
// Bound to the bus's strand: the bus calls it from its own bodies, and it reaches the bus only
// through `AgentRuntimeOwnRequestHost`, for the requests that page through a thread's turns.
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/infrastructure/model_services/vodidud_model_service.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"
#include "app/agent_runtime/bus/commands/agent_runtime_own_request_host.hpp"
#include "app/agent_runtime/bus/lifecycle/agent_runtime_bus_strand_binding.hpp"
#include "app/agent_runtime/bus/telemetry/agent_runtime_turn_telemetry.hpp"
#include "app/agent_runtime/infrastructure/model_services/conversation_model_service_store.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_thread_start_receipt.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

class AgentRuntimeThreadModelServices {
 public:
  using Result = std::expected<std::string, AgentRuntimeBusFailure>;

  // The host and the clock outlive this object. No records: every thread runs on the maker's service;
  // no routes: new threads do too, and a thread without a record cannot be worked out.
  AgentRuntimeThreadModelServices(AgentRuntimeBusStrandBinding binding, AgentRuntimeOwnRequestHost& host,
                                  foundation::Clock& clock, std::shared_ptr<ConversationModelServiceStore> records,
                                  std::shared_ptr<VodiDUDModelService> routes,
                                  std::shared_ptr<CorvaneTalvoTurnTelemetryStore> turnTelemetry);

  // The service names of the conversations' records, for the turn telemetry; none without records.
  static AgentRuntimeTurnTelemetry::RecordedModelService recordedModelServiceReader(
      std::shared_ptr<ConversationModelServiceStore> records);

  const std::shared_ptr<ConversationModelServiceStore>& records() const { return records_; }

  // The thread's recorded service, confirmed on file; a thread without a record (or "unresolved")
  // gets the one its earlier turns used, which is then recorded. Failures name "thread/resume".
  boost::asio::awaitable<Result> resolve(const ThreadID& threadID);
  // The service a turn of the thread runs on: "corvane" or "vodidud"; "mixed" and any other record
  // fail with legacyServiceUnresolved.
  boost::asio::awaitable<Result> forTurn(const ThreadID& threadID);
  // The thread's record as a service, without inferring or writing anything; none when unknown.
  boost::asio::awaitable<std::optional<ModelService>> recorded(const ThreadID& threadID);
  // The model service of a thread that has no record of it yet, worked out from its turns: "corvane",
  // "vodidud", or "mixed" when its turns used both.
  boost::asio::awaitable<Result> resolveLegacy(const ThreadID& threadID);

  // The service a new thread runs on: the route the user selected, once a restore under way is done.
  boost::asio::awaitable<Result> forNewThread(AgentRuntimeMethod method);
  // Records the service of a thread "thread/start" just created; the failure carries the thread, which
  // exists whatever happens to its record.
  boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> recordStarted(
      AgentRuntimeThreadStartReceipt receipt, std::string service);
  // A forked thread ("thread/started" naming its parent) takes its parent's record. Never fails.
  boost::asio::awaitable<void> inheritForFork(const std::optional<VadedJSONValue>& params);
  boost::asio::awaitable<void> forget(ThreadID threadID);
  // The upstream refused the VodiDUD credential of this revision.
  boost::asio::awaitable<void> reportRejectedCredential(foundation::Uuid revision);

 private:
  boost::asio::awaitable<Result> legacyFromTurns(const ThreadID& threadID,
                                                 AgentRuntimeDeliveryChannelID responseChannelID,
                                                 std::optional<std::string> evidence);
  // The route's selected service; a route that could not be restored fails with persistenceUnavailable.
  boost::asio::awaitable<Result> selectedRouteService(AgentRuntimeMethod method);

  const AgentRuntimeBusStrandBinding binding_;
  AgentRuntimeOwnRequestHost& host_;
  foundation::Clock& clock_;
  const std::shared_ptr<ConversationModelServiceStore> records_;
  const std::shared_ptr<VodiDUDModelService> routes_;
  const std::shared_ptr<CorvaneTalvoTurnTelemetryStore> turnTelemetry_;
};

}  // namespace wayfern
