#pragma once
// For tests: a copy of the application package this build staged (the runtime's scripts, the helpers and
// both manifests as the build made them), in a temporary directory, and the check of it as the
// application makes it, with the build's pins.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/agent_runtime/process/package/macos_vaded_code_signature_validator.hpp"
#include "app/browser_integration/owned_runtime/artifacts/macos_owned_browser_runtime_artifacts.hpp"
#include "app/browser_integration/owned_runtime/artifacts/owned_browser_runtime_layout.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "libs/code_identity/packaged_manifest_location.hpp"
#include "platform/environment.hpp"

namespace wayfern::testing {

class StagedOwnedRuntimePackage {
 public:
  StagedOwnedRuntimePackage() {
    namespace fs = std::filesystem;
    fs::copy(foundation::testing::buildPath("CT_STAGED_APPLICATION_PACKAGE"), package(), fs::copy_options::recursive);
    fs::create_directories(dataHome());
  }

  std::filesystem::path package() const { return directory_.path() / "Corvane Talvo"; }
  std::filesystem::path resources() const { return package() / "Contents/Resources"; }
  std::filesystem::path dataHome() const { return directory_.path() / "data"; }
  std::filesystem::path signedManifest() const { return resources() / kPackagedCodeSigningManifestPath; }

  MacOSOwnedBrowserRuntimeArtifacts::Checks checks(OwnedBrowserRuntimePins pins) const {
    const std::string key = foundation::testing::readTestFile(foundation::testing::buildPath("CT_RUNTIME_SIGNING_KEY"));
    return {std::move(pins),
            std::make_shared<const MacOSVadedCodeSignatureValidator>(
                std::vector<std::uint8_t>(key.begin() + 32, key.end()), signedManifest()),
            platform::ApplicationLocations(platform::Environment::of(
                {{"HOME", directory_.path().string()}, {"XDG_DATA_HOME", dataHome().string()}}))};
  }

 private:
  foundation::testing::TemporaryDirectory directory_;
};

}  // namespace wayfern::testing
