#pragma once
// For tests: a code-signing manifest signed with a key made for the test, with one entry, and the check
// that trusts that key: what makes a stand-in host "our signed native host" or not.
#include <filesystem>
#include <stdexcept>
#include <string>

#include "foundation/crypto/sha256.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "libs/code_identity/executable_identity_check.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"
#include "libs/code_identity/vaded_runtime_digest.hpp"
#include "libs/native_host_discovery/discovery_record.hpp"

namespace browser_provider::testing {

inline std::string standInHostProgram() { return foundation::testing::buildPath("CT_STAND_IN_BRIDGE_HOST"); }
inline std::string digestOfFile(const std::filesystem::path& file) {
  return foundation::sha256Hex(foundation::testing::readTestFile(file));
}

struct SignedHostManifest {
  // The stand-in host listed as our hardened native host.
  explicit SignedHostManifest(const std::filesystem::path& directory)
      : SignedHostManifest(directory, std::string(native_host_discovery::kNativeHostSigningIdentifier),
                           digestOfFile(standInHostProgram()), true) {}
  SignedHostManifest(const std::filesystem::path& directory, std::string identifier, std::string digest, bool hardened)
      : keys(wayfern::generateCodeSigningKeyPair().value()), path(directory / "code-signing.json") {
    const wayfern::VadedCodeSigningManifest manifest{
        wayfern::codeSigningTeamIdentifier(keys.publicKey),
        {{"bin/native-host", std::move(identifier), *wayfern::VadedRuntimeDigest::make(std::move(digest)), hardened}}};
    if (!wayfern::writeSignedVadedCodeSigningManifest(manifest, keys.privateKey, path)) {
      throw std::runtime_error("cannot sign the test manifest");
    }
  }
  wayfern::ExecutableIdentityCheck check() const { return {keys.publicKey, path}; }

  wayfern::CodeSigningKeyPair keys;
  std::filesystem::path path;
};

}  // namespace browser_provider::testing
