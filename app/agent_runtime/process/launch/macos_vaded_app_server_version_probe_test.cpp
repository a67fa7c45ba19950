#include "app/agent_runtime/process/launch/macos_vaded_app_server_version_probe.hpp"

#include <signal.h>

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "foundation/concurrency/system_clock.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/file_wait.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using foundation::testing::TemporaryDirectory;
using foundation::testing::writeTestFile;
using Result = std::expected<std::string, VadedAppServerFailure>;

constexpr std::int32_t kShortTimeoutMilliseconds = 300;

// The stand-in answers "--version" as the scenario in $VADED_HOME/stand-in says; the probe's
// environment points it there.
class VersionProbeTest : public ::testing::Test {
 protected:
  void answer(const foundation::Json& version) {
    writeTestFile(home_.path() / "stand-in" / "scenario.json",
                  *foundation::writeJson(foundation::Json(foundation::JsonObject{{"version", version}})));
  }

  // The probe run to its end on the real clock.
  Result probe(const std::filesystem::path& executable, std::int32_t timeoutMilliseconds) {
    foundation::SystemClock clock;
    auto result = start(executable, timeoutMilliseconds, clock);
    io_.run();
    return result.get();
  }
  std::future<Result> start(const std::filesystem::path& executable, std::int32_t timeoutMilliseconds,
                            foundation::Clock& clock, std::stop_token cancellation = {}) {
    return foundation::testing::futureOfAwaitable(io_.get_executor(),
                                      probe_.probe(executable, timeoutMilliseconds, clock, std::move(cancellation)));
  }

  // The stand-in's record of its version launch, once it is there (the child ignores SIGTERM by then
  // when told to hang).
  foundation::Json versionLaunch() const {
    const auto record = home_.path() / "stand-in" / "version-launch.json";
    if (!foundation::testing::waitForFileContaining(record, "", kWaitLimit)) return foundation::Json();
    return foundation::readJson(foundation::testing::readTestFile(record)).value_or(foundation::Json());
  }

  TemporaryDirectory home_;
  const MacOSVadedAppServerVersionProbe probe_{{"VADED_HOME=" + home_.path().string(), "PROBE_MARK=1"}};
  boost::asio::io_context io_;
};

TEST_F(VersionProbeTest, ClassifiesTheAnswer) {
  struct Case {
    const char* name;
    foundation::Json version;
    Result expected;
  };
  const std::string expectedText = "vaded-app-server 0.156.0";
  const Case cases[] = {
      {"default answer", foundation::JsonObject{}, "0.156.0"},
      {"white space around", foundation::JsonObject{{"output", " \t" + expectedText + " \r\n\n"}}, "0.156.0"},
      // No-break space, line separator, ideographic space, next line.
      {"Unicode white space around",
       foundation::JsonObject{{"output", "\u00a0\u2028" + expectedText + "\u3000\u0085\n"}}, "0.156.0"},
      {"no line feed", foundation::JsonObject{{"output", expectedText}}, "0.156.0"},
      {"other version", foundation::JsonObject{{"output", "vaded-app-server 0.156.1\n"}},
       std::unexpected(VadedAppServerFailure::versionMismatch(expectedText, "vaded-app-server 0.156.1"))},
      {"nothing", foundation::JsonObject{{"output", ""}},
       std::unexpected(VadedAppServerFailure::versionMismatch(expectedText, ""))},
      {"exactly 256 bytes", foundation::JsonObject{{"output", expectedText + std::string(256 - expectedText.size(), '\n')}},
       "0.156.0"},
      {"257 bytes", foundation::JsonObject{{"output", expectedText + std::string(257 - expectedText.size(), '\n')}},
       std::unexpected(VadedAppServerFailure::versionMismatch("0.156.0", "unreadable"))},
      {"right answer, status 1", foundation::JsonObject{{"status", 1}},
       std::unexpected(VadedAppServerFailure::versionProbeExited(1))},
      {"standard error chatter", foundation::JsonObject{{"stderr", std::string(300'000, 'e')}}, "0.156.0"},
  };
  for (const auto& [name, version, expected] : cases) {
    answer(version);
    EXPECT_EQ(probe(foundation::testing::buildPath("STAND_IN_APP_SERVER_PATH"), 10'000), expected) << name;
    io_.restart();
  }
}

TEST_F(VersionProbeTest, RunsTheExecutableWithOnlyVersionAndTheGivenEnvironment) {
  answer(foundation::JsonObject{});
  ASSERT_EQ(probe(foundation::testing::buildPath("STAND_IN_APP_SERVER_PATH"), 10'000), Result("0.156.0"));

  const auto launch = versionLaunch();
  ASSERT_NE(launch.find("argv"), nullptr);
  ASSERT_NE(launch.find("environment"), nullptr);
  EXPECT_EQ(*launch.find("argv"), foundation::Json(foundation::JsonArray{
                                      foundation::testing::buildPath("STAND_IN_APP_SERVER_PATH"), "--version"}));
  EXPECT_EQ(*launch.find("environment"),
            foundation::Json(foundation::JsonObject{{"PROBE_MARK", "1"}, {"VADED_HOME", home_.path().string()}}));
}

// Another application's claim counts an app-server whose home it cannot read as one using its own home:
// the probe names the home it belongs to, in place of any the application's environment names.
TEST_F(VersionProbeTest, AProbeForARuntimeHomeCarriesTheApplicationsEnvironmentWithThatHome) {
  ASSERT_EQ(::setenv("VADED_HOME", "/somewhere/else", 1), 0);
  ASSERT_EQ(::setenv("PROBE_MARK", "2", 1), 0);
  const auto probe = MacOSVadedAppServerVersionProbe::forRuntimeHome(home_.path());
  ::unsetenv("VADED_HOME");
  ::unsetenv("PROBE_MARK");
  answer(foundation::JsonObject{});
  foundation::SystemClock clock;
  auto result = foundation::testing::futureOfAwaitable(
      io_.get_executor(), probe.probe(foundation::testing::buildPath("STAND_IN_APP_SERVER_PATH"), 10'000, clock));
  io_.run();
  ASSERT_EQ(result.get(), Result("0.156.0"));

  const auto launch = versionLaunch();
  const auto* environment = launch.find("environment");
  ASSERT_NE(environment, nullptr);
  ASSERT_NE(environment->find("VADED_HOME"), nullptr);
  EXPECT_EQ(*environment->find("VADED_HOME"), foundation::Json(home_.path().string()));
  ASSERT_NE(environment->find("PROBE_MARK"), nullptr);
  EXPECT_EQ(*environment->find("PROBE_MARK"), foundation::Json("2"));
}

TEST_F(VersionProbeTest, AChildIgnoringTerminationIsKilledAfterTwoTimeOutsOnTheInjectedClock) {
  answer(foundation::JsonObject{{"output", ""}, {"hang", true}});
  foundation::VirtualClock clock;
  auto result = start(foundation::testing::buildPath("STAND_IN_APP_SERVER_PATH"), 1'000, clock);
  io_.poll();  // started, and waiting for the answer
  const auto launch = versionLaunch();
  const auto* pid = launch.find("pid");
  ASSERT_NE(pid, nullptr);
  const auto* processID = pid->ifInteger();
  ASSERT_NE(processID, nullptr);

  const auto runReady = [this] { io_.poll(); };
  clock.advance(999ms, runReady);
  EXPECT_FALSE(foundation::test_support::isReady(result));
  clock.advance(1ms, runReady);     // SIGTERM, which the child ignores
  clock.advance(1'000ms, runReady);  // SIGKILL
  io_.run();  // until the killed child has ended
  EXPECT_EQ(result.get(), Result(std::unexpected(
                              VadedAppServerFailure::versionProbeTimedOut(static_cast<std::int32_t>(*processID), true))));
  EXPECT_NE(::kill(static_cast<pid_t>(*processID), 0), 0);  // reaped
}

TEST_F(VersionProbeTest, AStopEndsTheWaitAtOnceAndTheChildIsKilled) {
  answer(foundation::JsonObject{{"output", ""}, {"hang", true}});
  for (const bool stopBefore : {true, false}) {
    SCOPED_TRACE(stopBefore ? "stopped before" : "stopped while waiting");
    foundation::VirtualClock clock;  // never moves: only the stop ends the wait
    std::stop_source stop;
    if (stopBefore) stop.request_stop();
    auto result = start(foundation::testing::buildPath("STAND_IN_APP_SERVER_PATH"), 10'000, clock, stop.get_token());
    io_.poll();
    std::optional<std::int64_t> processID;
    if (!stopBefore) {
      processID = *versionLaunch().find("pid")->ifInteger();
      stop.request_stop();  // from this thread, while the probe waits on the io_context
    }
    io_.run();
    EXPECT_EQ(result.get(), Result(std::unexpected(VadedAppServerFailure::operationCancelled())));
    if (processID) {
      EXPECT_NE(::kill(static_cast<pid_t>(*processID), 0), 0);  // reaped
    }
    io_.restart();
  }
}

TEST_F(VersionProbeTest, AnExecutableThatCannotStartFailsToLaunch) {
  const auto result = probe(home_.path() / "missing", kShortTimeoutMilliseconds);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code(), "versionProbeLaunchFailed");
  EXPECT_NE(result.error().plainText().find("No such file or directory"), std::string::npos);
}

}  // namespace
}  // namespace wayfern
