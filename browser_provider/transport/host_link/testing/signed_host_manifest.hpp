#pragma once
// For tests: a code-signing manifest signed with a key made for the test, with one entry for the native
// host, so a stand-in host passes (or, with another digest or flag, fails) the peer check.
#include <filesystem>
#include <stdexcept>
#include <string>

#include "libs/code_identity/code_signing_key.hpp"
#include "libs/code_identity/executable_identity_check.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"
#include "libs/code_identity/vaded_runtime_digest.hpp"

namespace browser_provider::testing {

struct SignedHostManifest {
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
