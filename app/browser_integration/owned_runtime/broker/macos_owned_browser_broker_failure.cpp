#include "app/browser_integration/owned_runtime/broker/macos_owned_browser_broker_failure.hpp"

namespace wayfern {

std::string MacOSOwnedBrowserBrokerFailure::text() const {
  switch (kind) {
    case Case::launchFailed:
      return "launchFailed(code: " + std::to_string(code) + ")";
    case Case::exited:
      return "exited(status: " + std::to_string(status) + ")";
    case Case::socketSetupFailed:
      return "socketSetupFailed(operation: \"" + operation + "\", code: " + std::to_string(code) + ")";
    case Case::invalidConfiguration:
      return "invalidConfiguration";
    case Case::artifactInvalid:
      return "artifactInvalid";
    case Case::directoryInvalid:
      return "directoryInvalid";
    case Case::alreadyStarted:
      return "alreadyStarted";
    case Case::readinessInvalid:
      return "readinessInvalid";
    case Case::readinessTimedOut:
      return "readinessTimedOut";
    case Case::cancelled:
      return "cancelled";
    case Case::terminationFailed:
      return "terminationFailed";
    case Case::socketIdentityChanged:
      return "socketIdentityChanged";
  }
  return "unknown";
}

}  // namespace wayfern
