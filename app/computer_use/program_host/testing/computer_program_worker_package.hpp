#pragma once
// For the worker host's tests: an application package in a temporary directory with a program at the
// worker's place (the real worker, or the scripted one where it must misbehave), listed in a
// manifest signed by a key made for the test.
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/computer_use/program_host/computer_program_worker_launch.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "libs/code_identity/executable_identity_check.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"
#include "libs/code_identity/vaded_runtime_digest.hpp"

namespace wayfern::testing {

class ComputerProgramWorkerPackage {
 public:
  static std::filesystem::path realWorker() { return foundation::testing::buildPath("CT_COMPUTER_PROGRAM_WORKER"); }

  // The real worker, signed as the worker.
  ComputerProgramWorkerPackage() : ComputerProgramWorkerPackage(realWorker()) {}
  // `program` copied to the worker's place; the manifest lists it under `signedIdentifier`.
  explicit ComputerProgramWorkerPackage(const std::filesystem::path& program,
                                        std::string signedIdentifier = std::string(kComputerProgramWorkerSigningIdentifier))
      : keys_(generateCodeSigningKeyPair().value()) {
    std::filesystem::create_directories(workerPath().parent_path());
    std::filesystem::copy_file(program, workerPath());
    sign(std::move(signedIdentifier));
  }

  // The scripted worker at the worker's place, signed as the worker, following `steps`
  // (testing/scripted_computer_program_worker.cpp lists them).
  struct Script {
    std::string steps;
  };
  explicit ComputerProgramWorkerPackage(const Script& script)
      : ComputerProgramWorkerPackage(foundation::testing::buildPath("CT_SCRIPTED_COMPUTER_PROGRAM_WORKER")) {
    foundation::testing::writeTestFile(workerPath().string() + ".script", script.steps + "\n");
  }

  std::filesystem::path root() const { return directory_.path() / "Corvane Talvo.app"; }
  std::filesystem::path workerPath() const { return root() / kComputerProgramWorkerPackagePath; }

  ComputerProgramWorkerLaunch launch() const {
    return {workerPath(), std::make_shared<const ExecutableIdentityCheck>(keys_.publicKey, manifestPath()),
            blocking_.get()};
  }

 private:
  std::filesystem::path manifestPath() const { return directory_.path() / "code-signing.json"; }

  void sign(std::string identifier) {
    const std::string bytes = foundation::testing::readTestFile(workerPath());
    VadedCodeSigningManifest manifest{codeSigningTeamIdentifier(keys_.publicKey), {}};
    manifest.entries.push_back({std::string(kComputerProgramWorkerPackagePath), std::move(identifier),
                                *VadedRuntimeDigest::make(foundation::sha256Hex(bytes)), true});
    if (!writeSignedVadedCodeSigningManifest(manifest, keys_.privateKey, manifestPath())) {
      throw std::runtime_error("cannot sign the test manifest");
    }
  }

  foundation::testing::TemporaryDirectory directory_;
  CodeSigningKeyPair keys_;
  // Checks the worker off the test's strands, as the application's blocking pool does.
  std::unique_ptr<foundation::BlockingExecutor> blocking_ = std::make_unique<foundation::BlockingExecutor>();
};

}  // namespace wayfern::testing
