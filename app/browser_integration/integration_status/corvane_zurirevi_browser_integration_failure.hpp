#pragma once
// The one failure type of the browser integration. Its code is what the integration handle keeps and
// what setup and companion evidence carry; a nested verification or manifest failure gives its own code.
#include <string>
#include <variant>

#include "app/browser_integration/integration_status/corvane_zurirevi_native_host_verification_failure.hpp"
#include "app/browser_integration/native_messaging/corvane_zurirevi_native_messaging_manifest_failure.hpp"
#include "app/shared_values/chrome_distributions/corvane_zurirevi_chrome_distribution.hpp"

namespace wayfern {

struct BrowserIntegrationManifestFailure {
  CorvaneZurireviChromeDistribution distribution = CorvaneZurireviChromeDistribution::stable;
  CorvaneZurireviNativeMessagingManifestFailure failure;
  friend bool operator==(const BrowserIntegrationManifestFailure&, const BrowserIntegrationManifestFailure&) = default;
};

// Connection preparation found the distribution's manifest in conflict; `evidence` is that status's code.
struct BrowserIntegrationManifestConflict {
  CorvaneZurireviChromeDistribution distribution = CorvaneZurireviChromeDistribution::stable;
  std::string evidence;
  friend bool operator==(const BrowserIntegrationManifestConflict&, const BrowserIntegrationManifestConflict&) = default;
};

#define CORVANE_ZURIREVI_BROWSER_INTEGRATION_FAILURE_CASES                 \
  /* the reason, itself a code such as "corvaneZurireviNativeHostUnavailable" */ \
  ((compositionUnavailable, std::string))                                  \
  ((nativeHost, CorvaneZurireviNativeHostVerificationFailure))             \
  ((manifest, BrowserIntegrationManifestFailure))                          \
  ((targetUnavailable, CorvaneZurireviChromeDistribution))                 \
  ((actionDoesNotMatchState, CorvaneZurireviChromeDistribution))           \
  ((manifestConflict, BrowserIntegrationManifestConflict))                 \
  ((operationInProgress))                                                  \
  ((cancelled))

class CorvaneZurireviBrowserIntegrationFailure {
 public:
  using Payload = std::variant<std::monostate, std::string, CorvaneZurireviNativeHostVerificationFailure,
                               BrowserIntegrationManifestFailure, CorvaneZurireviChromeDistribution,
                               BrowserIntegrationManifestConflict>;
  FOUNDATION_FAILURE_CASES(CorvaneZurireviBrowserIntegrationFailure, CORVANE_ZURIREVI_BROWSER_INTEGRATION_FAILURE_CASES);

  std::string code() const;
};

// The manifest status code of a distribution the service has no manifest store for.
inline constexpr std::string_view kBrowserTargetUnavailableCode = "corvaneZurireviBrowserTargetUnavailable";

}  // namespace wayfern
