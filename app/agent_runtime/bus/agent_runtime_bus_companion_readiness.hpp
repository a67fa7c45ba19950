#pragma once
// The owned browser's preparation for a companion, for the browser integration that asks for it.
#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/shared_values/agent_submission_source.hpp"
#include "app/shared_values/companion_activation_id.hpp"

namespace wayfern {

class AgentRuntimeBusCompanionReadiness {
 public:
  virtual ~AgentRuntimeBusCompanionReadiness() = default;

  // Waits until the runtime is ready, then has it prepare the owned browser's source for the companion
  // (the runtime's preparation result or a "needsDiagnosis" status object); cancels a stopped one's.
  virtual boost::asio::awaitable<VadedJSONValue> observeAppServerLifecycle(AgentCompanionSubmissionSource source) = 0;
  virtual boost::asio::awaitable<void> cancelCompanionBrowserPreparations(CompanionActivationID activationID) = 0;
  // Hands the runtime's process a preparation's outcome reached elsewhere (a failed attempt's evidence),
  // which the companion's browser turns are then answered with; nothing while the bus is stopping or the
  // caller is cancelled.
  virtual boost::asio::awaitable<void> registerPreparedCompanionSource(AgentCompanionSubmissionSource source,
                                                                       VadedJSONValue payload) = 0;
};

}  // namespace wayfern
