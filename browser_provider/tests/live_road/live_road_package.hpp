#pragma once
// For the live road's tests: a package of the test's own, signed with the build's key.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "browser_provider/runtime/coordinator/browser_program_worker_coordinator.hpp"
#include "browser_provider/targeting/turn_source/turn_source_app_peer_validator.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "libs/code_identity/executable_identity_check.hpp"
#include "libs/code_identity/packaged_manifest_location.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"
#include "libs/code_identity/vaded_runtime_digest.hpp"
#include "libs/native_host_discovery/discovery_record.hpp"

namespace browser_provider::live_road {

namespace fs = std::filesystem;
using foundation::testing::buildPath;
using foundation::testing::readTestFile;

inline constexpr std::string_view kHostFileName = "corvane-talvo-corvane-operator-native-host";

// The build's signing key: 32 bytes of private key, then the public key.
struct BuildSigningKey {
  BuildSigningKey() {
    const std::string key = readTestFile(buildPath("CT_RUNTIME_SIGNING_KEY"));
    privateKey.assign(key.begin(), key.begin() + 32);
    publicKey.assign(key.begin() + 32, key.end());
  }
  std::vector<std::uint8_t> privateKey;
  std::vector<std::uint8_t> publicKey;
};

// A package of the test's own: the staged host and provider in its helpers, and a manifest signed with
// the build's key listing the host and the one program the host lets in as the provider: this test
// program until `signForTheBroker`, the provider from then on. `listApplication` lists one more program as
// the application, which the provider's peer checks accept as such.
struct TestPackage {
  explicit TestPackage(const fs::path& root)
      : host(root / "p" / "Contents" / "Helpers" / std::string(kHostFileName)),
        provider(host.parent_path() / fs::path(buildPath("CT_STAGED_BROWSER_PROGRAM_PROVIDER")).filename()),
        manifestPath(wayfern::packagedManifestOfHelper(host).value()) {
    fs::create_directories(host.parent_path());
    for (const auto& [staged, copy] : {std::pair{buildPath("CT_STAGED_NATIVE_HOST"), host},
                                       {buildPath("CT_STAGED_BROWSER_PROGRAM_PROVIDER"), provider}}) {
      fs::copy_file(staged, copy);
      fs::permissions(copy, fs::perms(0755));
    }
    fs::create_directories(manifestPath.parent_path());
    sign("live-road-test", fs::read_symlink("/proc/self/exe"));
  }
  void signForTheBroker() { sign("Contents/Helpers/" + provider.filename().string(), provider); }
  void listApplication(const fs::path& program) {
    application = program;
    signForTheBroker();
  }

  void sign(const std::string& providerEntry, const fs::path& providerFile) const {
    const auto digest = [](const fs::path& file) {
      return *wayfern::VadedRuntimeDigest::make(foundation::sha256Hex(readTestFile(file)));
    };
    wayfern::VadedCodeSigningManifest manifest{
        wayfern::codeSigningTeamIdentifier(key.publicKey),
        {{"Contents/Helpers/" + std::string(kHostFileName),
          std::string(native_host_discovery::kNativeHostSigningIdentifier), digest(host), true},
         {providerEntry, std::string(kBrowserProgramProviderSigningIdentifier), digest(providerFile), true}}};
    if (!application.empty()) {
      manifest.entries.push_back({"Contents/Helpers/" + application.filename().string(),
                                  std::string(kMainApplicationSigningIdentifier), digest(application), true});
    }
    if (!wayfern::writeSignedVadedCodeSigningManifest(manifest, key.privateKey, manifestPath)) {
      throw std::runtime_error("cannot sign the test package");
    }
  }
  wayfern::ExecutableIdentityCheck check() const { return {key.publicKey, manifestPath}; }
  std::string team() const { return wayfern::codeSigningTeamIdentifier(key.publicKey); }

  BuildSigningKey key;
  fs::path host;
  fs::path provider;
  fs::path manifestPath;
  fs::path application;
};

inline constexpr std::string_view kHostName = "com.corvane.zurirevi.dursabar";
inline constexpr std::string_view kExtensionOrigin = "chrome-extension://ilomnaempklgfckeanfnakhgpajhiabk/";

// chromium finds the host through the manifest in its profile's NativeMessagingHosts folder.
inline void registerHost(const std::filesystem::path& root, const std::filesystem::path& host) {
  const auto folder = root / "config" / "chromium" / "NativeMessagingHosts";
  std::filesystem::create_directories(folder);
  const foundation::JsonObject manifest{{"name", kHostName},
                                        {"description", "Corvane Talvo native host"},
                                        {"path", host.string()},
                                        {"type", "stdio"},
                                        {"allowed_origins", foundation::JsonArray{kExtensionOrigin}}};
  std::ofstream(folder / (std::string(kHostName) + ".json")) << foundation::writeJson(foundation::Json(manifest)).value();
}

}  // namespace browser_provider::live_road
