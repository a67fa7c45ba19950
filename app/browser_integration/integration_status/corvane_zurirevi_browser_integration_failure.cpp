#include "app/browser_integration/integration_status/corvane_zurirevi_browser_integration_failure.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(CorvaneZurireviBrowserIntegrationFailure,
                                CORVANE_ZURIREVI_BROWSER_INTEGRATION_FAILURE_CASES);

std::string CorvaneZurireviBrowserIntegrationFailure::code() const {
  switch (kind_) {
    case Case::compositionUnavailable: return "corvaneZurireviCompositionUnavailable";
    case Case::nativeHost: return std::get<CorvaneZurireviNativeHostVerificationFailure>(payload_).code();
    case Case::manifest: return std::get<BrowserIntegrationManifestFailure>(payload_).failure.code();
    case Case::targetUnavailable: return std::string(kBrowserTargetUnavailableCode);
    case Case::actionDoesNotMatchState: return "corvaneZurireviManifestStateChanged";
    case Case::manifestConflict: return "corvaneZurireviManifestConflict";
    case Case::operationInProgress: return "corvaneZurireviBrowserOperationInProgress";
    case Case::cancelled: return "corvaneZurireviBrowserOperationCancelled";
  }
  return "corvaneZurireviCompositionUnavailable";
}

}  // namespace wayfern
