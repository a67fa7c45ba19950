#pragma once
// For tests: a copy of the application package this build staged, in a temporary directory, with what the
// build does not stage yet put in place (an entry script in the Owned tree, listed in the runtime's manifest;
// a lifecycle helper, listed in the signed manifest, which is signed again with the build's key), and the
// check of it as the application makes it, with the build's pins.
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/agent_runtime/process/package/macos_vaded_code_signature_validator.hpp"
#include "app/browser_integration/owned_runtime/artifacts/macos_owned_browser_runtime_artifacts.hpp"
#include "app/browser_integration/owned_runtime/artifacts/owned_browser_runtime_layout.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "libs/code_identity/packaged_manifest_location.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"
#include "platform/environment.hpp"

namespace wayfern::testing {

class StagedOwnedRuntimePackage {
 public:
  StagedOwnedRuntimePackage() {
    namespace fs = std::filesystem;
    using foundation::testing::readTestFile;
    fs::copy(foundation::testing::buildPath("CT_STAGED_APPLICATION_PACKAGE"), package(), fs::copy_options::recursive);
    fs::create_directories(dataHome());
    placeEntryScript();
    placeLifecycleHelper();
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
  void placeEntryScript() const {
    const std::string script = "export {};\n";
    foundation::testing::writeTestFile(resources() / kOwnedRuntimeMainScriptPath, script);
    const std::filesystem::path manifestFile = resources() / kOwnedRuntimeManifestPath;
    auto manifest = foundation::readJson(foundation::testing::readTestFile(manifestFile)).value();
    manifest.ifObject()->at("files").ifArray()->push_back(
        foundation::JsonObject{{"path", std::string(kOwnedRuntimeMainScriptPath)},
                               {"sha256", foundation::sha256Hex(script)},
                               {"bytes", static_cast<long long>(script.size())}});
    foundation::testing::writeTestFile(manifestFile, foundation::writeJson(manifest).value());
  }

  void placeLifecycleHelper() const {
    const std::filesystem::path helper = package() / "Contents/Helpers" / kBrowserLifecycleHelperFileName;
    if (!std::filesystem::exists(helper)) std::filesystem::copy_file("/bin/true", helper);
    const std::string key = foundation::testing::readTestFile(foundation::testing::buildPath("CT_RUNTIME_SIGNING_KEY"));
    auto manifest = fromJSON(foundation::readJson(foundation::testing::readTestFile(signedManifest())).value(),
                             foundation::JsonTag<VadedCodeSigningManifest>{})
                        .value();
    std::erase_if(manifest.entries, [](const VadedCodeSigningManifestEntry& entry) {
      return entry.identifier == kBrowserLifecycleHelperIdentifier;
    });
    manifest.entries.push_back(
        {"Contents/Helpers/corvane-talvo-browser-lifecycle", std::string(kBrowserLifecycleHelperIdentifier),
         *VadedRuntimeDigest::make(foundation::sha256Hex(foundation::testing::readTestFile(helper))), true});
    const std::vector<std::uint8_t> privateKey(key.begin(), key.begin() + 32);
    if (!writeSignedVadedCodeSigningManifest(manifest, privateKey, signedManifest())) {
      throw std::runtime_error("cannot sign the copied package's manifest again");
    }
  }

  foundation::testing::TemporaryDirectory directory_;
};

}  // namespace wayfern::testing
