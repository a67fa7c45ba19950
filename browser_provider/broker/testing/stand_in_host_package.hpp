#pragma once
// For tests and benchmarks: the broker as the runtime starts it with real hosts, from a package whose
// manifest, signed with the build's key, lists the stand-in bridge host as our native host.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "browser_provider/broker/broker_settings.hpp"
#include "browser_provider/broker/testing/broker_child.hpp"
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

using BrokerHomes = std::map<std::string, std::string, std::less<>>;

// The broker's five variables as its parent (this process) gives them, the listener on descriptor 0,
// and `homes`.
inline std::vector<std::string> brokerEnvironment(const std::string& socketPath, const BrokerHomes& homes) {
  std::vector<std::string> variables{
      std::string(broker_variable::socket) + "=" + socketPath,
      std::string(broker_variable::nonce) + "=" + std::string(kBrokerNonce),
      std::string(broker_variable::runtimeGeneration) + "=" + std::string(kStarterGeneration),
      std::string(broker_variable::listenerDescriptor) + "=0",
      std::string(broker_variable::parentProcessID) + "=" + std::to_string(::getpid())};
  for (const auto& [name, value] : homes) variables.push_back(name + "=" + value);
  return variables;
}

}  // namespace browser_provider::testing
