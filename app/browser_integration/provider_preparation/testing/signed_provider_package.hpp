#pragma once
// For tests: a provider executable (a copy of a small real ELF program) in a temporary directory, and a
// code-signing manifest signed by a key made for the test that lists it under the provider's identifier.
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/browser_integration/provider_preparation/browser_program_provider_validation.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"

namespace wayfern::testing {

class SignedProviderPackage {
 public:
  // Any small executable of this machine's architecture serves: its bytes only need a digest and a header.
  static constexpr const char* kProgram = "/bin/true";

  SignedProviderPackage() : keys_(generateCodeSigningKeyPair().value()) {
    std::filesystem::create_directories(source().parent_path());
    std::filesystem::copy_file(kProgram, source());
    sign(foundation::testing::readTestFile(source()), true);
  }

  // Lists `bytes` as the provider, with or without the hardened-runtime flag.
  void sign(const std::string& bytes, bool hardened) const {
    VadedCodeSigningManifest manifest{codeSigningTeamIdentifier(keys_.publicKey), {}};
    manifest.entries.push_back({"Contents/Helpers/corvane-talvo-browser-program-provider",
                                std::string(kBrowserProgramProviderIdentifier),
                                *VadedRuntimeDigest::make(foundation::sha256Hex(bytes)), hardened});
    if (!writeSignedVadedCodeSigningManifest(manifest, keys_.privateKey, manifestPath()))
      throw std::runtime_error("cannot sign the test manifest");
  }

  const std::filesystem::path& root() const { return directory_.path(); }
  std::filesystem::path package() const { return root() / "Corvane Talvo"; }
  std::filesystem::path source() const { return package() / "Contents/Helpers" / kBrowserProgramProviderFileName; }
  std::filesystem::path manifestPath() const { return root() / "code-signing.json"; }
  std::shared_ptr<const ExecutableIdentityCheck> identityCheck() const {
    return std::make_shared<const ExecutableIdentityCheck>(keys_.publicKey, manifestPath());
  }
  std::string sourceDigest() const { return foundation::sha256Hex(foundation::testing::readTestFile(source())); }

 private:
  foundation::testing::TemporaryDirectory directory_;
  CodeSigningKeyPair keys_;
};

}  // namespace wayfern::testing
