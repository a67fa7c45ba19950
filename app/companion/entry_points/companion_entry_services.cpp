#include "app/companion/entry_points/companion_entry_services.hpp"

#include <utility>

#include "app/companion/activation_requests/companion_activation_request_factory.hpp"
#include "app/companion/runtime/companion_application_runtime.hpp"

namespace wayfern {

CompanionEntryServices CompanionEntryServices::over(
    const CompanionApplicationRuntime& runtime, std::shared_ptr<const CompanionActivationRequestFactory> requestFactory,
    std::shared_ptr<CompanionRecoveryDescriptorCapturing> descriptorCapture) {
  return {.registry = runtime.activationRegistry(),
          .hosts = runtime.hostCollection(),
          .bindingStore = runtime.bindingStore(),
          .captureScopeID = runtime.captureScopeID(),
          .activationController = runtime.activationController(),
          .descriptorCapture = std::move(descriptorCapture),
          .makeRequest = [factory = std::move(requestFactory)](
                             const CompanionActivationTarget& target, const CompanionActivationID& activationID,
                             const std::optional<ThreadID>& threadID, CompanionInitialTargetActivationPolicy policy) {
            return factory->makeRequest(target, activationID, threadID, policy);
          }};
}

}  // namespace wayfern
