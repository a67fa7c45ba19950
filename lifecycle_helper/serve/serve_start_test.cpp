// Serving helpers started one after another at one socket path, each a real process: a helper that was
// killed leaves its socket file behind, which the next one takes over; a live helper keeps its path, and
// the one refused ends with its failure line and status 74, also in the sanitized build.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/testing/eventually.hpp"
#include "lifecycle_helper/serve/testing/lifecycle_processes.hpp"

namespace lifecycle_helper {
namespace {

using foundation::testing::kWaitLimit;
namespace fs = std::filesystem;
using namespace lifecycle_helper::testing;
using namespace std::chrono_literals;

// The kind of the first line a serving helper writes: "ready" once it listens.
std::string firstFrameKind(foundation::testing::PipeReader& output) {
  const auto line = output.readLine(20s);
  if (!line) return "(nothing)";
  const auto frame = foundation::readJson(*line);
  const std::string* kind = frame ? frame->findString("kind") : nullptr;
  return kind ? *kind : *line;
}

TEST(ServeStart, AKilledHelpersSocketIsTakenOverAndALiveOnesIsNot) {
  const RegistryRoot directory;
  const std::string socket = (directory.root() / "s.sock").string();
  const std::vector<std::string> serve{"serve", "--socket", socket,       "--generation", kTestGeneration,
                                       "--trust", "signed",  "--timeout-ms", "2000"};

  auto first = platform::ChildProcess::spawn(stagedHelper(), serve, helperEnvironment()).value();
  foundation::testing::PipeReader firstOutput(first.standardOutput());
  ASSERT_EQ(firstFrameKind(firstOutput), "ready");

  const HelperEnd refused = runHelper(serve, "");
  EXPECT_EQ(refused.standardError, expectedFailureLine("socketBindFailed"));
  EXPECT_EQ(refused.status, 74);
  EXPECT_EQ(refused.standardOutput, "");
  EXPECT_TRUE(fs::is_socket(socket)) << "the live helper's socket stays";

  ASSERT_EQ(::kill(first.processID(), SIGKILL), 0);
  ASSERT_TRUE(first.waitForExit(kWaitLimit).value());
  ASSERT_TRUE(fs::is_socket(socket)) << "a killed helper leaves its socket file";

  auto second = platform::ChildProcess::spawn(stagedHelper(), serve, helperEnvironment()).value();
  foundation::testing::PipeReader secondOutput(second.standardOutput());
  EXPECT_EQ(firstFrameKind(secondOutput), "ready");
  second.closeStandardInput();
  const auto ended = second.waitForExit(kWaitLimit).value();
  EXPECT_EQ(ended, (platform::ChildTermination{platform::ChildTermination::Kind::exited, 0}));
  EXPECT_FALSE(fs::exists(socket));
}

}  // namespace
}  // namespace lifecycle_helper
