#pragma once
// The seam between the activation controller and the host composition: one request per activation,
// built from the activation request and the reserved claim, answered with a host in `inactive` that is
// not started, or with why none could be built. Every failure leaves the claim as it was and starts nothing.
#include <expected>
#include <memory>
#include <string>
#include <variant>

#include "app/companion/host/companion_host.hpp"
#include "app/companion/host/companion_host_configuration_failure.hpp"
#include "app/companion/hosts/companion_conversation_hosting.hpp"
#include "app/companion/presentation/coordinator/companion_coordinator_termination.hpp"
#include "app/companion/registry/companion_activation_claim.hpp"
#include "app/companion/target_window/macos_companion_target_window_zurirevi.hpp"
#include "app/windows/observation_controller/window_observation_controller_event.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

class CompanionHeaderModel;
class CompanionConversationSwitchController;
class WayfernUpdateModel;
class WayfernSettingsPresentationModel;

struct CompanionHostCompositionRequest {
  CompanionActivationClaim claim;  // must be `reserved`; its activation, window and surface scope everything
  std::shared_ptr<CompanionConversationHosting> conversation;
  std::shared_ptr<CompanionHeaderModel> headerModel;
  std::shared_ptr<CompanionConversationSwitchController> conversationSwitchController;
  std::shared_ptr<WayfernUpdateModel> updates;
  std::shared_ptr<WayfernSettingsPresentationModel> settingsPresentation;
  CompanionInitialTargetActivationPolicy initialTargetActivationPolicy =
      CompanionInitialTargetActivationPolicy::preserveCurrentActivity;
};

#define COMPANION_HOST_COMPOSITION_FAILURE_CASES                                  \
  ((claimNotReserved, CompanionActivationClaimLifecycle))                         \
  ((observationController, WindowObservationControllerCreationFailure))           \
  ((targetZurireviConfiguration, MacOSCompanionTargetWindowZurireviConfigurationFailure)) \
  ((hostConfiguration, CompanionHostConfigurationFailure))

class CompanionHostCompositionFailure {
 public:
  // The claim's lifecycle; the observation factory's refusal; the unusable frame tolerance; the host's
  // configuration check.
  using Payload = std::variant<CompanionActivationClaimLifecycle, WindowObservationControllerCreationFailure,
                               MacOSCompanionTargetWindowZurireviConfigurationFailure,
                               CompanionHostConfigurationFailure>;
  FOUNDATION_FAILURE_CASES(CompanionHostCompositionFailure, COMPANION_HOST_COMPOSITION_FAILURE_CASES);
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME
};

class CompanionHostComposing {
 public:
  virtual ~CompanionHostComposing() = default;
  // Synchronous, on the main thread, after the claim was reserved and before the host is installed.
  virtual std::expected<std::shared_ptr<CompanionHost>, CompanionHostCompositionFailure> composeHost(
      CompanionHostCompositionRequest request) = 0;
};

}  // namespace wayfern
