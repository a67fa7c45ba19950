#pragma once
// What an entry point hands the activation controller to open a companion: the window it is for, the
// identities it runs under and the objects it shows. Built and used on the main thread; the request
// shares the objects it carries, it does not copy them.
#include <memory>
#include <string>

#include "app/shared_values/companion_activation_id.hpp"
#include "app/companion/hosts/companion_conversation_hosting.hpp"
#include "app/companion/model/binding/thread_window_evidence_records.hpp"
#include "app/companion/model/binding/thread_window_recovery_descriptor.hpp"
#include "app/companion/presentation/coordinator/companion_coordinator_termination.hpp"
#include "app/shared_values/surface_command.hpp"

namespace wayfern {

class CompanionHeaderModel;
class CompanionConversationSwitchController;
class WayfernUpdateModel;
class WayfernSettingsPresentationModel;

// The window a companion is for.
struct CompanionActivationTarget {
  ThreadWindowInstanceEvidence windowInstance;        // the live instance, captured in some run's scope
  ThreadWindowRecoveryDescriptor recoveryDescriptor;  // how to find the window again after a relaunch
  std::string applicationDisplayName;                 // the target application's name as the user sees it
  friend bool operator==(const CompanionActivationTarget&, const CompanionActivationTarget&) = default;
};

struct CompanionActivationRequest {
  CompanionActivationTarget target;
  CompanionActivationID activationID;  // the identity the claim is reserved under
  SurfaceID surfaceID;                 // the companion panel's surface, new for every request
  std::shared_ptr<CompanionConversationHosting> conversation;
  std::shared_ptr<CompanionHeaderModel> headerModel = nullptr;  // its history list scoped to the target application
  std::shared_ptr<CompanionConversationSwitchController> conversationSwitchController = nullptr;
  std::shared_ptr<WayfernUpdateModel> updates = nullptr;  // the application's, shown in the panel
  std::shared_ptr<WayfernSettingsPresentationModel> settingsPresentation = nullptr;
  // Carried to the host's composition unchanged; the controller does not act on it.
  CompanionInitialTargetActivationPolicy initialTargetActivationPolicy =
      CompanionInitialTargetActivationPolicy::preserveCurrentActivity;
};

}  // namespace wayfern
