#pragma once
// What the entry points open, close and look companions up with: the companion runtime's registry, host
// collection, binding store, capture scope and activation controller, the recovery descriptor capture
// and the request factory. Everything is shared with the application and outlives the entry points.
#include <expected>
#include <functional>
#include <memory>
#include <optional>

#include "app/companion/activation/companion_activation_request.hpp"
#include "app/companion/activation_requests/companion_activation_request_factory_failure.hpp"
#include "app/companion/model/binding/window_instance_capture_scope_id.hpp"
#include "app/agent_ids/thread_id.hpp"

namespace wayfern {

class CompanionActivationController;
class CompanionActivationRegistry;
class CompanionActivationRequestFactory;
class CompanionApplicationRuntime;
class CompanionHostCollection;
class CompanionRecoveryDescriptorCapturing;
class ThreadWindowBindingStoring;

// The request factory's `makeRequest`: a request for the target, showing `threadID` (none: a new conversation).
using CompanionActivationRequestMaking =
    std::function<std::expected<CompanionActivationRequest, CompanionActivationRequestFactoryFailure>(
        const CompanionActivationTarget& target, const CompanionActivationID& activationID,
        const std::optional<ThreadID>& threadID, CompanionInitialTargetActivationPolicy policy)>;

struct CompanionEntryServices {
  std::shared_ptr<CompanionActivationRegistry> registry;
  std::shared_ptr<CompanionHostCollection> hosts;
  std::shared_ptr<ThreadWindowBindingStoring> bindingStore;
  WindowInstanceCaptureScopeID captureScopeID;  // this run's
  std::shared_ptr<CompanionActivationController> activationController;
  std::shared_ptr<CompanionRecoveryDescriptorCapturing> descriptorCapture;
  CompanionActivationRequestMaking makeRequest;

  // The runtime's services, with the application's factory and capture.
  static CompanionEntryServices over(const CompanionApplicationRuntime& runtime,
                                     std::shared_ptr<const CompanionActivationRequestFactory> requestFactory,
                                     std::shared_ptr<CompanionRecoveryDescriptorCapturing> descriptorCapture);
};

}  // namespace wayfern
