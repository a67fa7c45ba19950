#include "app/agent_runtime/process/lifecycle/vaded_app_server_restart_policy.hpp"

namespace wayfern {

VadedAppServerRecovery recoveryAfter(const VadedAppServerFailure& failure) {
  using Case = VadedAppServerFailure::Case;
  switch (failure.kind()) {
    case Case::terminationTimedOut:
      return VadedAppServerRecovery::noRestart;
    case Case::versionProbeTimedOut:
      return std::get<VadedAppServerFailure::VersionProbeTimeout>(failure.payload()).exited
                 ? VadedAppServerRecovery::automaticRestart
                 : VadedAppServerRecovery::noRestart;
    case Case::ownershipHeldByActiveApplication:
    case Case::existingEngineUsingHome:
      return VadedAppServerRecovery::ownershipFollowUp;
    default:
      return VadedAppServerRecovery::automaticRestart;
  }
}

}  // namespace wayfern
