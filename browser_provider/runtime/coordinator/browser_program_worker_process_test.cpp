// Launches the identity check refuses, from several run threads at once: each run's process owns the
// context its launch ran on and ends it at once, while the check's thread is still handing its answer back.
#include "browser_provider/runtime/coordinator/browser_program_worker_process.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "libs/code_identity/testing/signed_executable_package.hpp"

namespace browser_provider {
namespace {

TEST(BrowserProgramWorkerProcess, LaunchesRefusedOnManyThreadsAtOnceEachEndWithTheRefusal) {
  // Signed, but as another program: the check refuses it for the provider's identifier.
  const wayfern::testing::SignedExecutablePackage package("/bin/true", "Contents/Helpers/true", "test.other");
  const BrowserProgramWorkerLaunch launch{package.executablePath(), package.identityCheck(), package.blocking()};
  const auto refused = BrowserProgramFailure::workerLaunchFailed(
      "the provider's executable failed the code-identity check; reinstall the application");
  std::vector<std::thread> runs;
  for (int run = 0; run < 4; ++run) {
    runs.emplace_back([&launch, &refused] {
      for (int attempt = 0; attempt < 25; ++attempt) {
        auto process = BrowserProgramWorkerProcess::launch(launch);
        ASSERT_FALSE(process) << "attempt " << attempt;
        EXPECT_EQ(process.error(), refused);
      }
    });
  }
  for (auto& run : runs) run.join();
}

}  // namespace
}  // namespace browser_provider
