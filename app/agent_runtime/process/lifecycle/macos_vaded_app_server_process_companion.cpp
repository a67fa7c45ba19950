// Preparing the owned browser's source for a companion inside the running runtime.
#include "app/agent_runtime/process/lifecycle/companion_preparation_diagnosis.hpp"
#include "app/agent_runtime/process/lifecycle/macos_vaded_app_server_process.hpp"

namespace wayfern {

boost::asio::awaitable<VadedJSONValue> MacOSVadedAppServerProcess::prepareCompanionBrowser(
    AgentCompanionSubmissionSource source) {
  return onStrand([self = shared_from_this(), source = std::move(source)]() -> boost::asio::awaitable<VadedJSONValue> {
    // The owned browser's turn-source service, which resolves and prepares the source window, is not
    // part of this process object yet: no owned browser runtime is ever prepared for a companion.
    co_return companionPreparationDiagnosis("browserRuntimeNotPrepared");
  });
}

}  // namespace wayfern
