#include "app/browser_integration/provider_preparation/macos_browser_program_provider_preparation_failure.hpp"

namespace wayfern {

std::string MacOSBrowserProgramProviderPreparationFailure::description() const {
  return std::string(text(kind)) + " at " + path + ": " + reason;
}

std::string_view text(MacOSBrowserProgramProviderPreparationFailure::Kind kind) { return foundation::caseName(kind); }

std::optional<MacOSBrowserProgramProviderPreparationFailure::Kind> providerPreparationFailureKind(std::string_view text) {
  return foundation::caseFromName<MacOSBrowserProgramProviderPreparationFailure::Kind>(text);
}

}  // namespace wayfern
