#pragma once
// For the tests of the sign-in program's driver: an application package in a temporary directory with a
// sign-in program at its place (the real program's test build, or the scripted one), signed by a key
// made for the test.
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/account/vodidud_connection/macos_vodidud_login_process.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "libs/code_identity/executable_identity_check.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"
#include "libs/code_identity/vaded_runtime_digest.hpp"

namespace wayfern::testing {

inline constexpr const char* kTestAuthorizationHost = "auth.vodidud.test";

class LoginProgramPackage {
 public:
  // `program`: the file to install as the sign-in program; `signedIdentifier`: the identifier the
  // manifest gives it.
  explicit LoginProgramPackage(const std::filesystem::path& program,
                               std::string signedIdentifier = "ai.corvane.talvo.vodidud-login")
      : keys_(generateCodeSigningKeyPair().value()) {
    std::filesystem::create_directories(programPath().parent_path());
    std::filesystem::copy_file(program, programPath());
    const std::string bytes = foundation::testing::readTestFile(programPath());
    VadedCodeSigningManifest manifest{codeSigningTeamIdentifier(keys_.publicKey), {}};
    manifest.entries.push_back({"Contents/Helpers/Corvane Talvo VodiDUD Login.app/Contents/MacOS/corvane-talvo-vodidud-login",
                                std::move(signedIdentifier), *VadedRuntimeDigest::make(foundation::sha256Hex(bytes)), true});
    if (!writeSignedVadedCodeSigningManifest(manifest, keys_.privateKey, manifestPath())) {
      throw std::runtime_error("cannot sign the test manifest");
    }
  }

  std::filesystem::path root() const { return directory_.path() / "Corvane Talvo.app"; }
  std::filesystem::path programPath() const {
    return root() / "Contents/Helpers/Corvane Talvo VodiDUD Login.app/Contents/MacOS/corvane-talvo-vodidud-login";
  }
  std::filesystem::path dataHome() const { return directory_.path() / "data"; }
  std::filesystem::path userHome() const { return directory_.path() / "home"; }
  std::filesystem::path loginHome() const { return dataHome() / "Corvane Talvo/VodiDUD Login"; }
  std::filesystem::path manifestPath() const { return directory_.path() / "code-signing.json"; }
  const std::filesystem::path& directory() const { return directory_.path(); }

  // The scripted program's steps for one command word.
  void script(const std::string& command, const std::string& steps) const {
    std::ofstream(programPath().string() + "." + command + ".script", std::ios::trunc) << steps;
  }

  MacOSVodiDUDLoginProcessConfiguration configuration(std::vector<std::string> sessionEnvironment = {}) const {
    return {platform::ApplicationPackage(root()), dataHome(), userHome().string(), kTestAuthorizationHost,
            std::make_shared<const ExecutableIdentityCheck>(keys_.publicKey, manifestPath()),
            std::move(sessionEnvironment), &blocking_};
  }

  // Keeps the pool's one thread busy until the returned promise is kept (or dropped): a check asked for
  // meanwhile waits behind it.
  std::promise<void> holdChecks() const {
    std::promise<void> release;
    blocking_.post([held = release.get_future().share()] { held.wait(); });
    return release;
  }

 private:
  foundation::testing::TemporaryDirectory directory_;
  CodeSigningKeyPair keys_;
  // Checks the program off the test's strands, as the application's blocking pool does; one thread, so
  // `holdChecks` holds every check.
  mutable foundation::BlockingExecutor blocking_{1};
};

}  // namespace wayfern::testing
