#include "browser_provider/entry/browser_program_provider_main.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <stdexcept>

#include "browser_provider/frames/browser_program_frames.hpp"

namespace browser_provider::entry_testing {
namespace {

using Outcome = BrowserProviderModes::Outcome;

// A pipe whose written bytes the test reads back once the entry returned.
struct CapturedPipe {
  int ends[2] = {-1, -1};
  CapturedPipe() { EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0); }
  ~CapturedPipe() {
    for (int end : ends) {
      if (end >= 0) ::close(end);
    }
  }
  int writeEnd() const { return ends[1]; }
  std::string drain() {
    ::close(ends[1]);
    ends[1] = -1;
    std::string bytes;
    char chunk[4096];
    for (ssize_t count; (count = ::read(ends[0], chunk, sizeof chunk)) > 0;) bytes.append(chunk, static_cast<std::size_t>(count));
    return bytes;
  }
};

struct EntryRun {
  int status = -1;
  std::string ran;  // the mode that ran, with the development command's arguments
  std::string standardOutput;
  std::string standardError;
};

// The entry over real pipes, each mode noting that it ran and answering `outcome`.
EntryRun runEntry(std::vector<std::string> arguments, std::function<Outcome()> outcome = [] { return Outcome{}; }) {
  EntryRun run;
  auto mode = [&](std::string name) {
    return [&run, outcome, name] {
      run.ran = name;
      return outcome();
    };
  };
  const auto reported = [](const Outcome& ran) -> BrowserProviderModes::ReportedOutcome {
    if (!ran) return std::unexpected(ran.error());
    return 0;
  };
  const BrowserProviderModes modes{mode("mcp"), mode("broker"), mode("worker"),
                                   [&run, outcome, reported] {
                                     run.ran = "preflight";
                                     return reported(outcome());
                                   },
                                   [&run, outcome, reported](std::span<const std::string> command) {
                                     run.ran = "development";
                                     for (const auto& argument : command) run.ran += " " + argument;
                                     return reported(outcome());
                                   }};
  CapturedPipe output;
  CapturedPipe error;
  run.status = browserProgramProviderMain(arguments, modes, output.writeEnd(), error.writeEnd());
  run.standardOutput = output.drain();
  run.standardError = error.drain();
  return run;
}

TEST(BrowserProgramProviderMain, RunsTheModeTheArgumentsNameAndEndsWithItsStatus) {
  struct Case {
    std::vector<std::string> arguments;
    std::string ran;
    int status;
    std::string standardError;
  };
  const Case cases[] = {
      {{}, "mcp", 0, ""},
      {{"--browser-connection-broker-v1"}, "broker", 0, ""},
      {{"--browser-program-worker-v1"}, "worker", 0, ""},
      {{"--companion-browser-preflight-v1"}, "preflight", 0, ""},
      {{"--development-window-context-v1"}, "development", 0, ""},
      {{"--development-window-context-v1", "bind", "7"}, "development bind 7", 0, ""},
      {{"--browser-program-worker-v1", "extra"}, "", 1, "browserProgram.invalidArguments\n"},
      // Refused arguments are reported as the broker's object only when the broker word comes first.
      {{"--browser-connection-broker-v1", "extra"}, "", 1,
       R"({"code":"browser.startupPreparationFailed","details":{},"reason":"browserProgram.invalidArguments"})"
       "\n"},
  };
  for (const auto& c : cases) {
    const auto run = runEntry(c.arguments);
    EXPECT_EQ(run.ran, c.ran) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(run.status, c.status) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(run.standardError, c.standardError) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(run.standardOutput, "") << ::testing::PrintToString(c.arguments);
  }
}

TEST(BrowserProgramProviderMain, ReportsAFailedModeOnStandardErrorAndAFailedWorkerInAFrame) {
  const auto failed = [] { return Outcome(std::unexpected(BrowserProgramFailure::socketOperationFailed("broker-accept", 24))); };
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string standardError;
  };
  const Case cases[] = {
      {{}, 1, "browserProgram.socketOperationFailed\n"},
      {{"--companion-browser-preflight-v1"}, 1, "browserProgram.socketOperationFailed\n"},
      {{"--development-window-context-v1", "list"}, 1, "browserProgram.socketOperationFailed\n"},
      {{"--browser-connection-broker-v1"}, 1,
       R"({"code":"browser.startupPreparationFailed","details":{"operation":"broker-accept","systemCode":24},"reason":"browserProgram.socketOperationFailed"})"
       "\n"},
  };
  for (const auto& c : cases) {
    const auto run = runEntry(c.arguments, failed);
    EXPECT_EQ(run.status, c.status) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(run.standardError, c.standardError) << ::testing::PrintToString(c.arguments);
  }

  // The worker's failure is one frame on standard output, and status 0.
  const auto worker = runEntry({"--browser-program-worker-v1"}, [] {
    return Outcome(std::unexpected(BrowserProgramFailure::workerEvaluationFailed("SyntaxError: x")));
  });
  EXPECT_EQ(worker.status, 0);
  EXPECT_EQ(worker.standardError, "");
  const std::string payload = R"({"detail":"SyntaxError: x","failure":"browserProgram.workerEvaluationFailed","kind":"worker:failed"})";
  ASSERT_EQ(worker.standardOutput.size(), 4 + payload.size());
  EXPECT_EQ(worker.standardOutput.substr(0, 4), std::string({static_cast<char>(payload.size()), 0, 0, 0}));
  EXPECT_EQ(worker.standardOutput.substr(4), payload);
}

TEST(BrowserProgramProviderMain, AFailureThatIsNotTheProvidersIsAnUnknownFailure) {
  const auto run = runEntry({}, []() -> Outcome { throw std::runtime_error("out of descriptors"); });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.standardError, "browserProgram.unknownFailure\n");
}

}  // namespace
}  // namespace browser_provider::entry_testing
