#include "app/agent_runtime/process/lifecycle/vaded_app_server_lifecycle_state.hpp"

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
  return foundation::caseName(kind_);
}

}  // namespace wayfern
