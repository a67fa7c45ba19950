#include "app/companion/entry_points/companion_entry_point_failures.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(CompanionWindowOpeningFailure, COMPANION_WINDOW_OPENING_FAILURE_CASES);
FOUNDATION_DEFINE_FAILURE_CASES(CompanionMascotToggleFailure, COMPANION_MASCOT_TOGGLE_FAILURE_CASES);
FOUNDATION_DEFINE_FAILURE_CASES(HomeCompanionOpenFailure, HOME_COMPANION_OPEN_FAILURE_CASES);

namespace {

// The opening's failure as the case of the same name of `Failure`.
template <class Failure>
Failure asCaseOf(CompanionWindowOpeningFailure failure) {
  using Case = CompanionWindowOpeningFailure::Case;
  const auto& payload = failure.payload();
  switch (failure.kind()) {
    case Case::recoveryDescriptor:
      return Failure::recoveryDescriptor(std::get<MacOSCompanionRecoveryDescriptorProviderFailure>(payload));
    case Case::bindingStore:
      return Failure::bindingStore(std::get<ThreadWindowBindingStoreFailure>(payload));
    case Case::requestFactory:
      return Failure::requestFactory(std::get<CompanionActivationRequestFactoryFailure>(payload));
    case Case::activation:
      break;
  }
  return Failure::activation(std::get<CompanionActivationControllerFailure>(payload));
}

}  // namespace

CompanionMascotToggleFailure CompanionMascotToggleFailure::of(CompanionWindowOpeningFailure failure) {
  return asCaseOf<CompanionMascotToggleFailure>(std::move(failure));
}

HomeCompanionOpenFailure HomeCompanionOpenFailure::of(CompanionWindowOpeningFailure failure) {
  return asCaseOf<HomeCompanionOpenFailure>(std::move(failure));
}

std::string_view HomeCompanionOpenFailure::stageName() const {
  switch (kind_) {
    case Case::selection:
      return "target_selection";
    case Case::registry:
      return "registry";
    case Case::claimLifecycleNotOpenable:
      return "claim_lifecycle";
    case Case::hostCollection:
      return "host_collection";
    case Case::existingTargetActivation:
      return "target_activation";
    case Case::recoveryDescriptor:
      return "descriptor";
    case Case::bindingStore:
      return "binding";
    case Case::requestFactory:
      return "request_factory";
    case Case::activation:
      break;
  }
  return "activation";
}

}  // namespace wayfern
