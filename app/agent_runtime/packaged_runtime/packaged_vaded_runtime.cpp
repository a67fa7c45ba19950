#include "app/agent_runtime/packaged_runtime/packaged_vaded_runtime.hpp"

#include <utility>

namespace wayfern {

MacOSVadedCodeSignatureValidator packagedVadedCodeSignatureValidator(const std::filesystem::path& resourceRoot) {
  return {packagedCodeSigningPublicKey(), resourceRoot / packagedCodeSigningManifestPath()};
}

MacOSVadedAppServerBundleVerifier packagedVadedAppServerBundleVerifier(
    const std::filesystem::path& resourceRoot, std::optional<std::filesystem::path> verificationRecordURL) {
  return {packagedVadedCodeSignatureValidator(resourceRoot), std::move(verificationRecordURL),
          packagedVadedRuntimeExpectations()};
}

}  // namespace wayfern
