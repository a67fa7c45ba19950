#pragma once
// For tests that launch one of our programs through the code-identity check: a package in a temporary
// directory with a program copied to its place, listed under an identifier in a manifest signed by a key
// made for the test, and the check that trusts that key.
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "libs/code_identity/executable_identity_check.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"
#include "libs/code_identity/vaded_runtime_digest.hpp"

namespace wayfern::testing {

class SignedExecutablePackage {
 public:
  // `program` copied to `packagePath` inside the package root, signed as `identifier` (hardened).
  SignedExecutablePackage(const std::filesystem::path& program, std::string_view packagePath, std::string identifier)
      : packagePath_(packagePath), keys_(generateCodeSigningKeyPair().value()) {
    std::filesystem::create_directories(executablePath().parent_path());
    std::filesystem::copy_file(program, executablePath());
    const std::string bytes = foundation::testing::readTestFile(executablePath());
    VadedCodeSigningManifest manifest{codeSigningTeamIdentifier(keys_.publicKey), {}};
    manifest.entries.push_back({packagePath_, std::move(identifier), *VadedRuntimeDigest::make(foundation::sha256Hex(bytes)), true});
    if (!writeSignedVadedCodeSigningManifest(manifest, keys_.privateKey, manifestPath())) {
      throw std::runtime_error("cannot sign the test manifest");
    }
  }

  std::filesystem::path root() const { return directory_.path() / "Corvane Talvo.app"; }
  std::filesystem::path executablePath() const { return root() / packagePath_; }
  std::shared_ptr<const ExecutableIdentityCheck> identityCheck() const {
    return std::make_shared<const ExecutableIdentityCheck>(keys_.publicKey, manifestPath());
  }
  // Checks the program off the test's strands, as the application's blocking pool does.
  foundation::BlockingExecutor* blocking() const { return blocking_.get(); }

 private:
  std::filesystem::path manifestPath() const { return directory_.path() / "code-signing.json"; }

  std::string packagePath_;
  foundation::testing::TemporaryDirectory directory_;
  CodeSigningKeyPair keys_;
  std::unique_ptr<foundation::BlockingExecutor> blocking_ = std::make_unique<foundation::BlockingExecutor>();
};

}  // namespace wayfern::testing
