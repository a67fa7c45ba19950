#pragma once
// For tests that need a runtime package: one laid out as the application ships it, with the real
// stand-in as the app-server, signed by a key made for the test.
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "app/agent_runtime/process/package/macos_vaded_code_signature_validator.hpp"
#include "app/agent_runtime/process/package/vaded_file_digest.hpp"
#include "app/agent_runtime/process/package/vaded_runtime_package_verifier.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"

namespace wayfern::testing {

namespace fs = std::filesystem;
using foundation::testing::readTestFile;
using foundation::testing::TemporaryDirectory;
using foundation::testing::writeTestFile;

inline const std::string kPackageMetadata =
    R"({"layoutVersion": 1, "version": "0.156.0", "target": "aarch64-apple-darwin", "variant": "vaded-app-server",)"
    R"( "entrypoint": "bin/vaded-app-server", "resourcesDir": "vaded-resources", "pathDir": "vaded-path", "extra": 7})";

inline VadedRuntimeDigest digestOf(std::string_view bytes) {
  return *VadedRuntimeDigest::make(foundation::sha256Hex(bytes));
}

// A package laid out as the application ships it, with the real stand-in as the app-server and a
// manifest, outside the package tree, signed by a key made for the test.
class RuntimePackage {
 public:
  RuntimePackage()
      : keys_(generateCodeSigningKeyPair().value()),
        locator_(MacOSVadedAppServerBundleLocator::make(directory_.path() / "Resources", "/Applications/T.app").value()) {
    writeTestFile(location().lockFileURL, "{\"lock\": true}");
    fs::create_directories(root() / "bin");
    fs::copy_file(foundation::testing::buildPath("STAND_IN_APP_SERVER_PATH"), root() / "bin/vaded-app-server");
    writeTestFile(root() / "bin/vaded-code-mode-host", "host");
    writeTestFile(root() / "vaded-path/rg", "rg");
    writeTestFile(root() / "vaded-resources/zsh/bin/zsh", "zsh");
    writeTestFile(root() / "vaded-package.json", kPackageMetadata);

    const std::array<std::pair<std::string, std::string>, 4> signedFiles = {{
        {"bin/vaded-app-server", "vaded-app-server"},
        {"bin/vaded-code-mode-host", "vaded-code-mode-host"},
        {"vaded-path/rg", "com.dovuve.vaded.rg"},
        {"vaded-resources/zsh/bin/zsh", "com.dovuve.vaded.zsh"},
    }};
    manifest_ = VadedCodeSigningManifest{codeSigningTeamIdentifier(keys_.publicKey), {}};
    expectations_.lockDigest = digestOf(readTestFile(location().lockFileURL));
    expectations_.arm64.targetTriple = "aarch64-apple-darwin";
    expectations_.x86_64.targetTriple = "x86_64-apple-darwin";
    for (const auto& [path, identifier] : signedFiles) {
      const auto digest = digestOf(readTestFile(root() / path));
      manifest_.entries.push_back({path, identifier, digest, true});
      expectations_.arm64.fileDigests.emplace(path, digest);
    }
    expectations_.arm64.fileDigests.emplace("vaded-package.json", digestOf(kPackageMetadata));
    signManifest();
    waitUntilItsChangesAreOlderThanTheClock();
  }

  // Lists one more of our programs in the manifest, as the build lists the package's helpers.
  void listHelper(const fs::path& executable, const std::string& packagePath, const std::string& identifier) {
    manifest_.entries.push_back({packagePath, identifier, digestOf(readTestFile(executable)), true});
    signManifest();
  }

  // Files changed within the file clock's current tick keep their stamp through another change in it,
  // so a verification records none of them; an installed package is long older. This waits for the
  // tick to pass every change made so far (a few milliseconds).
  void waitUntilItsChangesAreOlderThanTheClock() const {
    struct timespec newest {};
    for (const auto& entry : fs::recursive_directory_iterator(directory_.path())) {
      struct stat status {};
      if (::lstat(entry.path().c_str(), &status) != 0) continue;
      if (status.st_ctim.tv_sec > newest.tv_sec ||
          (status.st_ctim.tv_sec == newest.tv_sec && status.st_ctim.tv_nsec > newest.tv_nsec)) {
        newest = status.st_ctim;
      }
    }
    const auto deadline = std::chrono::steady_clock::now() + foundation::testing::kWaitLimit;
    for (;;) {
      struct timespec now {};
      ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
      if (now.tv_sec > newest.tv_sec || (now.tv_sec == newest.tv_sec && now.tv_nsec > newest.tv_nsec)) return;
      if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the file clock never passed the package");
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  const MacOSVadedAppServerBundleLocator& locator() const { return locator_; }
  MacOSVadedCodeSignatureValidator signatureValidator() const { return {keys_.publicKey, manifestPath()}; }
  const VadedRuntimeBuildExpectations& expectations() const { return expectations_; }
  MacOSVadedAppServerBundleLocation location() const { return locator_.location(VadedAppServerArchitecture::arm64); }
  fs::path root() const { return location().packageRootURL; }
  fs::path manifestPath() const { return directory_.path() / "code-signing.json"; }
  fs::path recordPath() const { return vadedRuntimeVerificationRecordPath(directory_.path() / "home"); }
  int digestReads() const { return digestReads_; }

  std::expected<MacOSVadedAppServerVerifiedBundle, VadedAppServerFailure> verifyBundle() {
    const MacOSVadedAppServerBundleVerifier verifier(
        signatureValidator(), recordPath(), expectations_,
        [this](const fs::path& file, std::string label) {
          ++digestReads_;
          return fileSHA256HexDigest(file, std::move(label));
        });
    return verifier.verify(locator_, VadedAppServerArchitecture::arm64);
  }
  std::expected<MacOSVadedAppServerBundleLocation, VadedAppServerFailure> verify() {
    auto bundle = verifyBundle();
    if (!bundle) return std::unexpected(std::move(bundle.error()));
    return std::move(bundle->location);
  }

 private:
  void signManifest() const {
    if (!writeSignedVadedCodeSigningManifest(manifest_, keys_.privateKey, manifestPath())) {
      throw std::runtime_error("cannot sign the test manifest");
    }
  }

  TemporaryDirectory directory_;
  CodeSigningKeyPair keys_;
  VadedCodeSigningManifest manifest_;
  MacOSVadedAppServerBundleLocator locator_;
  VadedRuntimeBuildExpectations expectations_{*VadedRuntimeDigest::make(std::string(64, '0')), {}, {}};
  int digestReads_ = 0;
};

}  // namespace wayfern::testing
