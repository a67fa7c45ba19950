#include "app/agent_runtime/process/launch/macos_vaded_app_server_version_probe.hpp"

#include <gtest/gtest.h>

#include "foundation/json/json_text.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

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

  MacOSVadedAppServerVersionProbe probe() const {
    return MacOSVadedAppServerVersionProbe({"VADED_HOME=" + home_.path().string(), "PROBE_MARK=1"});
  }

  // The stand-in's record of its version launch.
  foundation::Json versionLaunch() const {
    return foundation::readJson(foundation::testing::readTestFile(home_.path() / "stand-in" / "version-launch.json"))
        .value_or(foundation::Json());
  }

  TemporaryDirectory home_;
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
    EXPECT_EQ(probe().probe(STAND_IN_APP_SERVER_PATH, 10'000), expected) << name;
  }
}

TEST_F(VersionProbeTest, RunsTheExecutableWithOnlyVersionAndTheGivenEnvironment) {
  answer(foundation::JsonObject{});
  ASSERT_EQ(probe().probe(STAND_IN_APP_SERVER_PATH, 10'000), Result("0.156.0"));

  const auto launch = versionLaunch();
  ASSERT_NE(launch.find("argv"), nullptr);
  ASSERT_NE(launch.find("environment"), nullptr);
  EXPECT_EQ(*launch.find("argv"), foundation::Json(foundation::JsonArray{STAND_IN_APP_SERVER_PATH, "--version"}));
  EXPECT_EQ(*launch.find("environment"),
            foundation::Json(foundation::JsonObject{{"PROBE_MARK", "1"}, {"VADED_HOME", home_.path().string()}}));
}

TEST_F(VersionProbeTest, AChildIgnoringTerminationIsKilledAndReportedAsTimedOut) {
  answer(foundation::JsonObject{{"output", ""}, {"hang", true}});

  // Long enough for a slow (sanitizer) build of the stand-in to record its start and ignore SIGTERM.
  const auto result = probe().probe(STAND_IN_APP_SERVER_PATH, 1'000);

  const auto launch = versionLaunch();
  const auto* pid = launch.find("pid");
  ASSERT_NE(pid, nullptr);
  const auto* processID = pid->ifInteger();
  ASSERT_NE(processID, nullptr);
  EXPECT_EQ(result, Result(std::unexpected(
                        VadedAppServerFailure::versionProbeTimedOut(static_cast<std::int32_t>(*processID), true))));
}

TEST_F(VersionProbeTest, ACancelledProbeStopsTheChildAndReportsCancellation) {
  answer(foundation::JsonObject{{"output", ""}, {"hang", true}});
  std::stop_source cancellation;
  cancellation.request_stop();

  EXPECT_EQ(probe().probe(STAND_IN_APP_SERVER_PATH, 10'000, cancellation.get_token()),
            Result(std::unexpected(VadedAppServerFailure::operationCancelled())));
}

TEST_F(VersionProbeTest, AnExecutableThatCannotStartFailsToLaunch) {
  const auto result = probe().probe(home_.path() / "missing", kShortTimeoutMilliseconds);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code(), "versionProbeLaunchFailed");
  EXPECT_NE(result.error().plainText().find("No such file or directory"), std::string::npos);
}

}  // namespace
}  // namespace wayfern
