#pragma once
// For tests and benchmarks: a package from which the broker starts with stand-in hosts.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/crypto/sha256.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "libs/code_identity/packaged_manifest_location.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"
#include "libs/native_host_discovery/discovery_record.hpp"

namespace browser_provider::testing {

// A copy of the staged provider in a package whose manifest, signed with the build's key, lists the
// stand-in bridge host as our hardened native host.
class StandInHostPackage {
 public:
  explicit StandInHostPackage(const std::filesystem::path& root) {
    using foundation::testing::buildPath;
    using foundation::testing::readTestFile;
    const std::filesystem::path staged = buildPath("CT_STAGED_BROWSER_PROGRAM_PROVIDER");
    provider_ = root / "p" / "Contents" / "Helpers" / staged.filename();
    std::filesystem::create_directories(provider_.parent_path());
    std::filesystem::copy_file(staged, provider_);
    const std::string key = readTestFile(buildPath("CT_RUNTIME_SIGNING_KEY"));
    const std::vector<std::uint8_t> privateKey(key.begin(), key.begin() + 32);
    const std::vector<std::uint8_t> publicKey(key.begin() + 32, key.end());
    team_ = wayfern::codeSigningTeamIdentifier(publicKey);
    wayfern::VadedCodeSigningManifest manifest{team_, {}};
    const std::string host = foundation::sha256Hex(readTestFile(buildPath("CT_STAND_IN_BRIDGE_HOST")));
    manifest.entries.push_back({"Contents/Helpers/corvane-talvo-corvane-operator-native-host",
                                std::string(native_host_discovery::kNativeHostSigningIdentifier),
                                *wayfern::VadedRuntimeDigest::make(host), true});
    const auto manifestPath = wayfern::packagedManifestOfHelper(provider_).value();
    std::filesystem::create_directories(manifestPath.parent_path());
    if (!wayfern::writeSignedVadedCodeSigningManifest(manifest, privateKey, manifestPath)) {
      throw std::runtime_error("cannot sign the test package's manifest");
    }
  }
  const std::filesystem::path& provider() const { return provider_; }
  const std::string& team() const { return team_; }

 private:
  std::filesystem::path provider_;
  std::string team_;
};

}  // namespace browser_provider::testing
