#include "app/browser_integration/integration_status/corvane_zurirevi_browser_integration_snapshot.hpp"

namespace wayfern {

std::optional<CorvaneZurireviBrowserManifestStatus> CorvaneZurireviBrowserIntegrationSnapshot::manifestStatus(
    CorvaneZurireviChromeDistribution distribution) const {
  for (const auto& entry : manifests)
    if (entry.distribution == distribution) return entry.status;
  return std::nullopt;
}

}  // namespace wayfern
