#include "app/browser_integration/owned_runtime/artifacts/macos_owned_browser_runtime_artifact_failure.hpp"

namespace wayfern {

std::string MacOSOwnedBrowserRuntimeArtifactFailure::description() const {
  return std::string(foundation::caseName(kind)) + " at " + path + ": " + reason;
}

}  // namespace wayfern
