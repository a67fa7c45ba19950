#include "app/agent_runtime/process/lifecycle/vaded_app_server_lifecycle_state.hpp"

#include <cstdlib>

namespace wayfern {

VadedAppServerLifecycleState VadedAppServerLifecycleState::initializing(VadedAppServerProcessIdentity process) {
  return {Case::initializing, std::move(process)};
}
VadedAppServerLifecycleState VadedAppServerLifecycleState::ready(VadedAppServerProcessIdentity process,
                                                                 VadedInitializeResponse handshake) {
  return {Case::ready, Ready{std::move(process), std::move(handshake)}};
}
VadedAppServerLifecycleState VadedAppServerLifecycleState::stopping(VadedAppServerProcessIdentity process) {
  return {Case::stopping, std::move(process)};
}
VadedAppServerLifecycleState VadedAppServerLifecycleState::failed(VadedAppServerFailure failure) {
  return {Case::failed, std::move(failure)};
}
VadedAppServerLifecycleState VadedAppServerLifecycleState::stopped() { return {Case::stopped, std::monostate{}}; }
VadedAppServerLifecycleState VadedAppServerLifecycleState::validatingBundle() {
  return {Case::validatingBundle, std::monostate{}};
}
VadedAppServerLifecycleState VadedAppServerLifecycleState::launching() { return {Case::launching, std::monostate{}}; }

std::string_view VadedAppServerLifecycleState::name() const {
  switch (kind_) {
    case Case::initializing: return "initializing";
    case Case::ready: return "ready";
    case Case::stopping: return "stopping";
    case Case::failed: return "failed";
    case Case::stopped: return "stopped";
    case Case::validatingBundle: return "validatingBundle";
    case Case::launching: return "launching";
  }
  std::abort();
}

}  // namespace wayfern
