// The staged helper started with bad invocations: each ends with exactly one failure line on standard
// error, nothing on standard output, status 74, and no socket made.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"

namespace lifecycle_helper::command_line_test {
namespace {

using foundation::testing::kWaitLimit;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kGeneration = "0f8e4c1a-5b7d-4e2f-9a3c-6d1b2e3f4a5b";
const std::string kRelayNonce = "CORVANE_TALVO_LIFECYCLE_NONCE=" + std::string(64, 'e');
const std::string kGuardNonce = "CORVANE_TALVO_PROCESS_LIFECYCLE_NONCE=" + std::string(64, 'f');

struct HelperRun {
  std::string standardOutput;
  std::string standardError;
  std::optional<platform::ChildTermination> termination;
};

HelperRun runHelper(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
  auto child = platform::ChildProcess::spawn(foundation::testing::buildPath("CT_STAGED_BROWSER_LIFECYCLE"), arguments,
                                             environment);
  EXPECT_TRUE(child);
  child->closeStandardInput();
  foundation::testing::PipeReader output(child->standardOutput());
  foundation::testing::PipeReader error(child->standardError());
  HelperRun run;
  run.standardOutput = output.readToEnd(10s).value_or("(no end)");
  run.standardError = error.readToEnd(10s).value_or("(no end)");
  run.termination = child->waitForExit(kWaitLimit).value_or(std::nullopt);
  return run;
}

TEST(HelperCommandLine, EveryBadInvocationEndsWithOneFailureLineAndStatus74) {
  foundation::testing::TemporaryDirectory directory;
  const std::string socket = (directory.path() / "s.sock").string();
  const auto pairs = [&](std::string mode, std::string pathOption, std::string timeout = "1000") {
    return std::vector<std::string>{std::move(mode), std::move(pathOption), socket,
                                    "--generation",  kGeneration,           "--trust",
                                    "signed",        "--timeout-ms",        std::move(timeout)};
  };
  const struct {
    std::string name;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::string code;
  } cases[] = {
      {"no arguments", {}, {kRelayNonce}, "argumentsInvalid"},
      {"an unknown mode", {"relay"}, {kRelayNonce}, "argumentsInvalid"},
      {"serve with one argument too many",
       [&] {
         auto arguments = pairs("serve", "--socket");
         arguments.push_back("--verbose");
         return arguments;
       }(),
       {kRelayNonce},
       "argumentsInvalid"},
      {"serve with a time-out of 99", pairs("serve", "--socket", "99"), {kRelayNonce}, "configurationInvalid"},
      {"serve given a root", pairs("serve", "--root"), {kRelayNonce}, "configurationInvalid"},
      {"deliver without its nonce", pairs("deliver", "--socket"), {kGuardNonce}, "configurationInvalid"},
      {"deliver-session given a socket", pairs("deliver-session", "--socket"), {kRelayNonce}, "configurationInvalid"},
      {"process-guard with only the relay nonce",
       pairs("process-guard", "--socket"),
       {kRelayNonce},
       "configurationInvalid"},
      {"process-guard with the time-out given twice",
       {"process-guard", "--socket", socket, "--timeout-ms", "100", "--trust", "signed", "--timeout-ms", "200"},
       {kGuardNonce},
       "argumentsInvalid"},
  };
  for (const auto& testCase : cases) {
    const HelperRun run = runHelper(testCase.arguments, testCase.environment);
    EXPECT_EQ(run.standardError, "corvane-talvo-lifecycle:" + testCase.code + "\n") << testCase.name;
    EXPECT_EQ(run.standardOutput, "") << testCase.name;
    EXPECT_EQ(run.termination, (platform::ChildTermination{platform::ChildTermination::Kind::exited, 74}))
        << testCase.name;
    EXPECT_FALSE(fs::exists(socket)) << testCase.name;
  }
}

}  // namespace
}  // namespace lifecycle_helper::command_line_test
