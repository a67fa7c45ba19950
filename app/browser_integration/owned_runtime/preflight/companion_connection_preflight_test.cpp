// The companion preflight against the fake preflight program, which plays the provider's reports and its
// faults, and against the real provider.
#include "app/browser_integration/owned_runtime/preflight/companion_connection_preflight.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>
#include <chrono>
#include <future>
#include <sstream>
#include <thread>
#include <vector>

#include "app/browser_integration/owned_runtime/preflight/preflight_child_run.hpp"
#include "app/browser_integration/owned_runtime/preflight/testing/preflight_fixture.hpp"
#include "app/browser_integration/owned_runtime/provider_executable/verified_provider_executable.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/eventually.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using testing::PreflightRunInProgress;
using testing::processIsGone;
namespace fs = std::filesystem;

// The text of the runner's own diagnosis.
std::string diagnosis(std::string reason, std::optional<std::string> details = std::nullopt) {
  VadedJSONObject object{{"status", "needsDiagnosis"},
                         {"reason", std::move(reason)},
                         {"stage", "companionConnectionPreflight"},
                         {"decisionRequired", true}};
  if (details) object.emplace("details", std::move(*details));
  return testing::jsonText(VadedJSONValue(std::move(object)));
}

std::vector<std::string> sortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// A report line of exactly `size` bytes before its line feed.
std::string reportOfSize(std::size_t size) {
  const std::string head = R"({"status":"ready","padding":")";
  return head + std::string(size - head.size() - 2, 'x') + "\"}";
}

class CompanionConnectionPreflightTest : public testing::PreflightFixture {
 protected:
  // The fake's settings for writing `stdout` and ending with `end`.
  std::map<std::string, std::string> answering(const std::string& stdoutBytes, const std::string& end,
                                               const std::string& stderrBytes = "") const {
    std::map<std::string, std::string> settings{{"FAKE_PREFLIGHT_STDOUT_FILE", bytesFile("stdout", stdoutBytes)},
                                                {"FAKE_PREFLIGHT_END", end}};
    if (!stderrBytes.empty()) settings.emplace("FAKE_PREFLIGHT_STDERR_FILE", bytesFile("stderr", stderrBytes));
    return settings;
  }
  void expectChildGone() const {
    ASSERT_NE(recordedProcess(), 0) << "the child never started";
    EXPECT_TRUE(processIsGone(recordedProcess())) << "the child is still there, or unreaped";
  }
};

TEST_F(CompanionConnectionPreflightTest, ReportsThatAgreeWithTheExitStatusComeBackUnchanged) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {R"({"status":"ready","preparedBrowserWindow":{"nativeWindowId":7}})", "0"},
      // The provider's own reason stays, and no stage is added.
      {R"({"status":"needsDiagnosis","reason":"sourceApplicationIsNotGoogleChrome","decisionRequired":true})", "0"},
      {R"({"status":"failed","reason":"browserProgram.workerProtocolViolation"})", "1"},
      {R"({"status":"ready","status":"failed"})", "1"},  // the last of repeated members counts
      {reportOfSize(65'535), "0"},                       // the largest output: 65,536 bytes with the line feed
  };
  for (const auto& [line, end] : cases) {
    SCOPED_TRACE(line.substr(0, 80));
    const auto value = run(answering(line + "\n", end, "a warning\n"));
    const foundation::JsonReadOptions lastMemberWins{.duplicateMembers = foundation::DuplicateMemberPolicy::keepLast};
    EXPECT_EQ(value, testing::jsonText(foundation::readJson(line, lastMemberWins).value()));
    expectChildGone();
  }
}

TEST_F(CompanionConnectionPreflightTest, AnyOtherOutputIsInvalidWithTheExitStatusAndStandardError) {
  struct Case {
    std::string stdoutBytes;
    std::string end;
    std::string stderrBytes;
    std::string details;
  };
  const std::string ready = R"({"status":"ready"})";
  const std::string failed = R"({"status":"failed"})";
  const std::vector<Case> cases{
      {ready, "0", "", "exitStatus=0,stderr="},  // no final line feed
      {ready + "\n" + ready + "\n", "0", "", "exitStatus=0,stderr="},
      {"", "0", "nothing to say\n", "exitStatus=0,stderr=nothing to say\n"},
      {"[]\n", "0", "", "exitStatus=0,stderr="},
      {"\"ready\"\n", "0", "", "exitStatus=0,stderr="},
      {"{\"status\":1}\n", "0", "", "exitStatus=0,stderr="},
      {"{\"status\":\"done\"}\n", "0", "", "exitStatus=0,stderr="},
      {"{\"status\":\"ready\"\n", "0", "", "exitStatus=0,stderr="},
      {failed + "\n", "0", "", "exitStatus=0,stderr="},
      {ready + "\n", "1", "", "exitStatus=1,stderr="},
      {failed + "\n", "2", "", "exitStatus=2,stderr="},
      {ready + "\n", "signal:9", "", "exitStatus=9,stderr="},
      // Standard error is passed on as UTF-8, an ill-formed byte replaced.
      {ready + "\n", "3", "bad \xff byte", "exitStatus=3,stderr=bad \xEF\xBF\xBD byte"},
  };

  for (const auto& [stdoutBytes, end, stderrBytes, details] : cases) {
    SCOPED_TRACE(stdoutBytes + " / " + end);
    EXPECT_EQ(run(answering(stdoutBytes, end, stderrBytes)), diagnosis("preflightResponseInvalid", details));
    expectChildGone();
  }
}

TEST_F(CompanionConnectionPreflightTest, OutputPastItsLimitEndsTheRun) {
  struct Case {
    std::string stdoutBytes;
    std::string stderrBytes;
    std::string sleep;
    std::string channel;
  };
  const std::vector<Case> cases{
      {reportOfSize(65'536) + "\n", "", "0", "stdout"},
      {reportOfSize(65'536) + "\n", "", "30000", "stdout"},  // still running when the limit is met: killed
      {R"({"status":"ready"})"
       "\n",
       std::string(4'097, 'e'), "0", "stderr"},
  };
  for (const auto& [stdoutBytes, stderrBytes, sleep, channel] : cases) {
    SCOPED_TRACE(channel + " sleep " + sleep);
    auto settings = answering(stdoutBytes, "0", stderrBytes);
    settings.emplace("FAKE_PREFLIGHT_SLEEP_MS", sleep);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(run(settings), diagnosis("preflightResponseResourceLimit", "channel=" + channel));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    expectChildGone();
  }
}

TEST_F(CompanionConnectionPreflightTest, TheChildGetsExactlyItsArgumentEnvironmentDirectoryAndInput) {
  // The largest source, and a LANG of the caller's that the fixed one replaces.
  const std::string source(16'384, 's');
  EXPECT_EQ(run({{"LANG", "C"},
                 {"CORVANE_TALVO_BROWSER_TURN_SOURCE_SOCKET", "/run/turn-source.sock"},
                 {"FAKE_PREFLIGHT_STDOUT_FILE", bytesFile("stdout", "{\"status\":\"ready\"}\n")}},
                source),
            R"({"status":"ready"})");
  EXPECT_EQ(record("arguments"), "--companion-browser-preflight-v1\n");
  EXPECT_EQ(record("cwd"), "/");
  EXPECT_EQ(record("stdin"), source + "\n");
  EXPECT_EQ(sortedLines(record("environment")),
            (std::vector<std::string>{"CORVANE_TALVO_BROWSER_TURN_SOURCE_SOCKET=/run/turn-source.sock",
                                      "FAKE_PREFLIGHT_RECORD=" + records().string(),
                                      "FAKE_PREFLIGHT_STDOUT_FILE=" + (folder_.path() / "stdout").string(),
                                      "LANG=en_US.UTF-8"}));
  expectChildGone();
}

TEST_F(CompanionConnectionPreflightTest, RefusalsStartNoChild) {
  const fs::path link = folder_.path() / "link";
  fs::create_symlink(provider_, link);
  const fs::path writable = copyOf("CT_OWNED_RUNTIME_FAKE_PREFLIGHT", "writable");
  fs::permissions(writable, static_cast<fs::perms>(0570));
  const fs::path unexecutable = copyOf("CT_OWNED_RUNTIME_FAKE_PREFLIGHT", "unexecutable");
  fs::permissions(unexecutable, static_cast<fs::perms>(0400));
  std::string uppercase = digestOf(provider_);
  std::transform(uppercase.begin(), uppercase.end(), uppercase.begin(), ::toupper);

  struct Case {
    const char* name;
    fs::path executable;
    std::string digest;
    std::string source;
    foundation::Clock::Duration timeout;
    std::string reason;
    bool hasDetails;
  };
  const std::string fine = digestOf(provider_);
  const std::vector<Case> cases{
      {"zero time-out", provider_, fine, "{}", 0s, "preflightTimeoutInvalid", false},
      {"negative time-out", provider_, fine, "{}", -1s, "preflightTimeoutInvalid", false},
      {"source too large", provider_, fine, std::string(16'385, 's'), 10s, "preflightSourceTooLarge", false},
      {"uppercase digest", provider_, uppercase, "{}", 10s, "preflightProviderIdentityChanged", false},
      {"other digest", provider_, std::string(64, '0'), "{}", 10s, "preflightProviderIdentityChanged", false},
      {"missing file", folder_.path() / "missing", fine, "{}", 10s, "preflightProviderUnavailable", true},
      {"symbolic link", link, fine, "{}", 10s, "preflightProviderUnavailable", true},
      {"writable by the group", writable, digestOf(writable), "{}", 10s, "preflightProviderUnavailable", true},
      {"not executable", unexecutable, digestOf(unexecutable), "{}", 10s, "preflightProviderUnavailable", true},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    PreflightRunInProgress running(clock_, blocking_, testCase.executable, testCase.digest, fakeEnvironment({}),
                                   testCase.source, testCase.timeout);
    const auto value = running.value();
    EXPECT_EQ(*value.findString("reason"), testCase.reason);
    EXPECT_EQ(value.find("details") != nullptr, testCase.hasDetails);
    if (testCase.hasDetails) {
      EXPECT_NE(value.findString("details")->find(testCase.executable.string()), std::string::npos);
    }
    EXPECT_EQ(recordedProcess(), 0);
  }
}

// A caller whose task was cancelled before it calls the preflight.
boost::asio::awaitable<VadedJSONValue> callAfterCancellation(foundation::Clock& clock,
                                                             foundation::BlockingExecutor& blocking, fs::path provider,
                                                             std::string digest) {
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  try {
    co_await clock.sleepFor(1h);
  } catch (const boost::system::system_error&) {
  }
  std::map<std::string, std::string> environment;
  std::string source = "{}";
  co_return co_await runCompanionConnectionPreflight(clock, blocking, std::move(provider), std::move(digest),
                                                     std::move(environment), std::move(source), 0s);
}

TEST_F(CompanionConnectionPreflightTest, ACancelledCallerStartsNothingEvenWithAZeroTimeOut) {
  boost::asio::io_context io;
  boost::asio::cancellation_signal cancellation;
  auto result = foundation::testing::futureOfAwaitable(
      io.get_executor(), callAfterCancellation(clock_, blocking_, provider_, digestOf(provider_)), cancellation.slot());
  boost::asio::post(io, [&] { cancellation.emit(boost::asio::cancellation_type::terminal); });
  io.run();
  EXPECT_EQ(testing::jsonText(result.get()), diagnosis("preflightCancelled"));
  EXPECT_EQ(recordedProcess(), 0);
}

TEST_F(CompanionConnectionPreflightTest, TheDeadlineEndsAChildThatNeverAnswers) {
  const std::vector<std::map<std::string, std::string>> cases{
      {{"FAKE_PREFLIGHT_SLEEP_MS", "30000"}},
      {{"FAKE_PREFLIGHT_INPUT", "none"}, {"FAKE_PREFLIGHT_SLEEP_MS", "30000"}},
      // A valid report too late counts for nothing.
      {{"FAKE_PREFLIGHT_STDOUT_FILE", bytesFile("stdout", "{\"status\":\"ready\"}\n")},
       {"FAKE_PREFLIGHT_SLEEP_MS", "2000"}},
  };
  for (const auto& settings : cases) {
    SCOPED_TRACE(settings.begin()->first);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(run(settings, std::string(16'384, 's'), 400ms), diagnosis("preflightTimedOut"));
    const auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_GE(elapsed, 400ms);
    EXPECT_LT(elapsed, 1'500ms);
    expectChildGone();
  }
}

// From the launch on, on pipes the test makes: `capacity` sets the input and output pipes' size (the
// kernel's smallest is one page), so that the largest input fills the child's input and a little output
// fills ours, the paths where writing the input would block.
std::string runFromLaunch(foundation::Clock& clock, const platform::ExecutableFile& executable,
                          const std::map<std::string, std::string>& environment, foundation::Clock::Duration timeout,
                          std::optional<int> capacity) {
  auto pipes = makePreflightPipes();
  EXPECT_TRUE(pipes.has_value());
  if (capacity) {
    EXPECT_EQ(::fcntl(pipes->inputWrite.get(), F_SETPIPE_SZ, *capacity), *capacity);
    EXPECT_EQ(::fcntl(pipes->outputRead.get(), F_SETPIPE_SZ, *capacity), *capacity);
  }
  EXPECT_FALSE(configurePreflightPipes(*pipes).has_value());
  std::vector<std::string> entries;
  for (const auto& [name, value] : environment) entries.push_back(name + "=" + value);
  boost::asio::io_context io;
  const auto deadline =
      clock.continuousNow() + std::chrono::duration_cast<foundation::ContinuousClock::duration>(timeout);
  // On an actor's strand, as the product runs it.
  auto result = foundation::testing::futureOfAwaitable(
      boost::asio::make_strand(io),
      runPreflightChild(clock, deadline, executable, entries, std::move(*pipes), std::string(16'384, 's')));
  io.run();
  return testing::jsonText(result.get());
}

class SmallPipePreflightTest : public CompanionConnectionPreflightTest {
 protected:
  std::string runOnSmallPipes(const std::map<std::string, std::string>& settings,
                              foundation::Clock::Duration timeout = 10s) {
    auto executable = openVerifiedProviderExecutable(provider_, digestOf(provider_));
    EXPECT_TRUE(executable.has_value());
    return runFromLaunch(clock_, *executable, fakeEnvironment(settings), timeout, 4'096);
  }
};

TEST_F(CompanionConnectionPreflightTest, AProviderReplacedAfterItsCheckIsNotWhatRuns) {
  auto executable = openVerifiedProviderExecutable(provider_, digestOf(provider_));
  ASSERT_TRUE(executable.has_value());
  const fs::path impostor = folder_.path() / "impostor";
  foundation::testing::writeTestFile(impostor, "#!/bin/sh\necho '{\"status\":\"ready\",\"impostor\":true}'\n");
  fs::permissions(impostor, static_cast<fs::perms>(0500));
  fs::rename(impostor, provider_);

  const auto settings = fakeEnvironment(answering("{\"status\":\"ready\"}\n", "0"));
  EXPECT_EQ(runFromLaunch(clock_, *executable, settings, 10s, std::nullopt), R"({"status":"ready"})");
  expectChildGone();  // the fake's record: the file checked is the file that ran
}

TEST_F(SmallPipePreflightTest, AChildThatClosesItsInputEarlyFailsTheWriteWithoutASignal) {
  // The fake waits until the runner has filled its input pipe, then goes.
  EXPECT_EQ(runOnSmallPipes({{"FAKE_PREFLIGHT_INPUT", "close"}}),
            diagnosis("preflightInputFailed", "errno=" + std::to_string(EPIPE) + ",writtenBytes=4096"));
  expectChildGone();
}

TEST_F(SmallPipePreflightTest, AChildThatNeverReadsItsInputIsEndedByTheDeadline) {
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(runOnSmallPipes({{"FAKE_PREFLIGHT_INPUT", "none"}, {"FAKE_PREFLIGHT_SLEEP_MS", "30000"}}, 400ms),
            diagnosis("preflightTimedOut"));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1'500ms);
  expectChildGone();
}

TEST_F(SmallPipePreflightTest, OutputWrittenBeforeTheInputIsReadIsDrainedMeanwhile) {
  // Ten pages of report before the fake reads a byte: without draining, each side waits for the other.
  const std::string report = reportOfSize(40'000);
  EXPECT_EQ(runOnSmallPipes({{"FAKE_PREFLIGHT_WRITE_FIRST", "1"},
                             {"FAKE_PREFLIGHT_STDOUT_FILE", bytesFile("stdout", report + "\n")}}),
            testing::jsonText(foundation::readJson(report).value()));
  EXPECT_EQ(record("stdin"), std::string(16'384, 's') + "\n");
  expectChildGone();
}

TEST_F(CompanionConnectionPreflightTest, TheProviderIsHashedOnTheBlockingExecutorNotTheCallersThread) {
  // The executor's one thread is held: a run that hashes there cannot get as far as starting the child.
  std::promise<void> release;
  const auto held = release.get_future().share();
  blocking_.post([held] { held.wait(); });
  struct Releasing {
    std::promise<void>& promise;
    ~Releasing() {
      try {
        promise.set_value();
      } catch (const std::future_error&) {
      }
    }
  } releasing{release};
  PreflightRunInProgress running(clock_, blocking_, provider_, digestOf(provider_),
                                 fakeEnvironment(answering("{\"status\":\"ready\"}\n", "0")), "{}", 10s);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(recordedProcess(), 0) << "the child started before the blocking executor hashed the provider";
  release.set_value();
  EXPECT_EQ(testing::jsonText(running.value()), R"({"status":"ready"})");
  expectChildGone();
}

TEST_F(CompanionConnectionPreflightTest, CancellingTheCallerKillsTheChild) {
  PreflightRunInProgress running(clock_, blocking_, provider_, digestOf(provider_),
                                 fakeEnvironment({{"FAKE_PREFLIGHT_SLEEP_MS", "30000"}}), "{}", 10s);
  ASSERT_TRUE(foundation::testing::eventually([&] { return recordedProcess() != 0; }));
  const auto cancelled = std::chrono::steady_clock::now();
  running.cancel();
  EXPECT_EQ(testing::jsonText(running.value()), diagnosis("preflightCancelled"));
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 1s);
  expectChildGone();
}

TEST_F(CompanionConnectionPreflightTest, AGrandchildHoldingThePipesDoesNotHoldTheRun) {
  auto settings = answering("{\"status\":\"ready\"}\n", "0");
  settings.emplace("FAKE_PREFLIGHT_GRANDCHILD", "1");
  const auto started = std::chrono::steady_clock::now();
  const auto value = run(settings);
  const pid_t grandchild = recordedProcess("grandchild");
  ASSERT_NE(grandchild, 0);
  EXPECT_FALSE(processIsGone(grandchild)) << "the grandchild should still hold the pipes";
  ::kill(grandchild, SIGKILL);
  EXPECT_EQ(value, R"({"status":"ready"})");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  expectChildGone();
}

// A companion's source window that is no Chrome window.
const std::string kMousepadSource =
    R"({"activationId":"7d3f5a10-94b2-4c6e-8a1d-2f0b9c4e6a57","applicationDisplayName":"Mousepad",)"
    R"("bundleIdentifier":"org.xfce.mousepad","kind":"companion","processId":4242,"windowId":4194311})";

TEST_F(CompanionConnectionPreflightTest, TheRealProviderReportsWhatItCouldNotReach) {
  const fs::path provider = copyOf("CT_PREFLIGHT_BROWSER_PROGRAM_PROVIDER", "corvane-talvo-browser-program-provider");
  const std::map<std::string, std::string> environment{
      {"CORVANE_TALVO_BROWSER_CONNECTION_BROKER_SOCKET", (folder_.path() / "broker.sock").string()},
      {"CORVANE_TALVO_BROWSER_CONNECTION_BROKER_NONCE", "0b5c6a0e-64f7-4f35-9e41-2d1a3c9b7e10"},
      {"CORVANE_TALVO_BROWSER_CONNECTION_BROKER_RUNTIME_GENERATION", "5d1c2b3a-4e5f-4a6b-8c7d-9e0f1a2b3c4d"},
      {"CORVANE_TALVO_LIFECYCLE_NONCE", "1f2e3d4c-5b6a-4978-8695-a4b3c2d1e0f9"},
      {"CORVANE_TALVO_PROCESS_LIFECYCLE_SOCKET", (folder_.path() / "lifecycle.sock").string()},
      {"CORVANE_TALVO_PROCESS_LIFECYCLE_NONCE", "2a3b4c5d-6e7f-4a8b-9c0d-1e2f3a4b5c6d"},
      {"CORVANE_TALVO_BROWSER_TURN_SOURCE_SOCKET", (folder_.path() / "turn-source.sock").string()},
      {"CORVANE_TALVO_BROWSER_TURN_SOURCE_HOST_NONCE", "3b4c5d6e-7f8a-4b9c-8d0e-2f3a4b5c6d7e"},
  };
  PreflightRunInProgress running(clock_, blocking_, provider, digestOf(provider), environment, kMousepadSource, 10s);
  const auto value = running.value();
  // The provider's own report of the broker it could not reach, passed on with its status 1.
  EXPECT_EQ(value.findString("status") ? *value.findString("status") : "", "failed") << testing::jsonText(value);
  EXPECT_EQ(value.findString("reason") ? *value.findString("reason") : "", "browserProgram.socketPathInvalid");
}

class PreflightWithRealBrokerTest : public testing::BrokerProcessFixture {
 protected:
  foundation::BlockingExecutor blocking_{1};
};

TEST_F(PreflightWithRealBrokerTest, ASourceThatIsNoChromeWindowNeedsDiagnosisFromTheProviderItself) {
  const auto broker = makeBroker(realBroker());
  const auto binding = await(broker->start());
  ASSERT_TRUE(binding.has_value()) << binding.error().text();
  const fs::path provider = copyOf("CT_PREFLIGHT_BROWSER_PROGRAM_PROVIDER", "preflight-provider");
  const std::map<std::string, std::string> environment{
      {"CORVANE_TALVO_BROWSER_CONNECTION_BROKER_SOCKET", binding->socketPath},
      {"CORVANE_TALVO_BROWSER_CONNECTION_BROKER_NONCE", binding->nonce},
      {"CORVANE_TALVO_BROWSER_CONNECTION_BROKER_RUNTIME_GENERATION", binding->generation},
  };
  PreflightRunInProgress running(clock_, blocking_, provider, digestOf(provider), environment, kMousepadSource, 10s);
  const auto value = running.value();
  // Accepted with status 0 and returned as the provider wrote it: its reason, and no stage of ours.
  EXPECT_EQ(value.findString("status") ? *value.findString("status") : "", "needsDiagnosis")
      << testing::jsonText(value);
  EXPECT_EQ(value.findString("reason") ? *value.findString("reason") : "", "sourceApplicationIsNotGoogleChrome");
  EXPECT_EQ(value.find("stage"), nullptr);

  await(broker->stopRecovery());
  ASSERT_TRUE(await(broker->pauseForShutdown()).has_value());
  ASSERT_TRUE(await(broker->closeListener()).has_value());
}

}  // namespace
}  // namespace wayfern
