#pragma once
// The model service each thread runs on, for the conversations that show it and the turns that use it.
#include <expected>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "app/agent_ids/thread_id.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"
#include "app/agent_runtime/infrastructure/bus_failure/agent_runtime_bus_failure.hpp"
#include "app/shared_values/account/vodidud_service_snapshot.hpp"

namespace wayfern {

class AgentRuntimeBusThreadModelServices {
 public:
  using ModelServiceResult = std::expected<std::string, AgentRuntimeBusFailure>;

  virtual ~AgentRuntimeBusThreadModelServices() = default;

  // The thread's recorded service, confirmed on file; a thread without a record (or "unresolved")
  // gets the one its earlier turns used, which is then recorded. Failures name "thread/resume".
  virtual boost::asio::awaitable<ModelServiceResult> resolveThreadModelService(ThreadID threadID) = 0;
  // The service a turn of the thread runs on: "corvane" or "vodidud"; "mixed" and any other record
  // fail with legacyServiceUnresolved.
  virtual boost::asio::awaitable<ModelServiceResult> turnModelService(ThreadID threadID) = 0;
  // The VodiDUD service state as a conversation shows it: locked to the conversation's own service,
  // or saying why it has none. Without a thread, the snapshot unchanged. Never fails.
  virtual boost::asio::awaitable<VodiDUDServiceSnapshot> applyThreadModelService(VodiDUDServiceSnapshot snapshot,
                                                                                 std::optional<ThreadID> threadID) = 0;
};

}  // namespace wayfern
