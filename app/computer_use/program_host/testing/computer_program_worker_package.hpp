#pragma once
// For the worker host's tests: an application package in a temporary directory with a program at the
// worker's place (the real worker, or the scripted one where it must misbehave), listed in a
// manifest signed by a key made for the test.
#include <filesystem>
#include <string>

#include "app/computer_use/program_host/computer_program_worker_launch.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "libs/code_identity/testing/signed_executable_package.hpp"

namespace wayfern::testing {

class ComputerProgramWorkerPackage {
 public:
  static std::filesystem::path realWorker() { return foundation::testing::buildPath("CT_COMPUTER_PROGRAM_WORKER"); }

  // The real worker, signed as the worker.
  ComputerProgramWorkerPackage() : ComputerProgramWorkerPackage(realWorker()) {}
  // `program` copied to the worker's place; the manifest lists it under `signedIdentifier`.
  explicit ComputerProgramWorkerPackage(const std::filesystem::path& program,
                                        std::string signedIdentifier = std::string(kComputerProgramWorkerSigningIdentifier))
      : package_(program, kComputerProgramWorkerPackagePath, std::move(signedIdentifier)) {}

  // The scripted worker at the worker's place, signed as the worker, following `steps`
  // (testing/scripted_computer_program_worker.cpp lists them).
  struct Script {
    std::string steps;
  };
  explicit ComputerProgramWorkerPackage(const Script& script)
      : ComputerProgramWorkerPackage(foundation::testing::buildPath("CT_SCRIPTED_COMPUTER_PROGRAM_WORKER")) {
    foundation::testing::writeTestFile(workerPath().string() + ".script", script.steps + "\n");
  }

  std::filesystem::path root() const { return package_.root(); }
  std::filesystem::path workerPath() const { return package_.executablePath(); }

  ComputerProgramWorkerLaunch launch() const { return {workerPath(), package_.identityCheck(), package_.blocking()}; }

 private:
  SignedExecutablePackage package_;
};

}  // namespace wayfern::testing
