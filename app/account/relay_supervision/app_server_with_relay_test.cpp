// The app-server process object with the relay supervisor it is given: the runtime is pointed at the relay,
// and a relay that ends on its own fails the runtime.
#include <gtest/gtest.h>

#include "app/account/relay_supervision/macos_responses_relay_process.hpp"
#include "app/agent_runtime/process/testing/app_server_process_fixture.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"

namespace wayfern {
namespace {

using StateCase = VadedAppServerLifecycleState::Case;
using testing::failureOf;
using testing::isAlive;

class AppServerWithRelayTest : public testing::AppServerProcessFixture {
 protected:
  // A relay supervisor whose child is the stand-in relay, started with `switches` in front of its arguments.
  VadedResponsesRelayFactory relay(const std::vector<std::string>& switches) {
    const auto script = directory_.path() / "relay.sh";
    std::string text =
        "#!/bin/sh\nexec /usr/bin/env -u PWD '" + foundation::testing::buildPath("STAND_IN_RESPONSES_RELAY_PATH") + "'";
    for (const auto& switchText : switches) text += " '" + switchText + "'";
    foundation::testing::writeTestFile(script, text + " \"$@\"\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return [this, script](const std::filesystem::path& recoveryMedia) -> std::shared_ptr<VadedResponsesRelay> {
      recoveryMediaDirectory_ = recoveryMedia;
      return MacOSResponsesRelayProcess::create(
          io_.get_executor(), systemClock_,
          {.executablePath = script, .upstreamBaseURL = "https://models.example.test/llm/v1", .serviceName = "corvane-talvo"},
          recoveryMedia, {});
    };
  }

  std::optional<std::filesystem::path> recoveryMediaDirectory_;
};

std::vector<std::string> argumentsOf(const foundation::Json& launch) {
  std::vector<std::string> arguments;
  for (const auto& argument : *launch.find("argv")->ifArray()) arguments.push_back(*argument.ifString());
  return arguments;
}

TEST_F(AppServerWithRelayTest, TheRelayServesTheRuntimeAndIsStoppedAfterIt) {
  auto configuration = fields();
  configuration.responsesRelay = relay({});
  create(std::move(configuration));
  EXPECT_EQ(recoveryMediaDirectory_, home().parent_path() / "RecoveryMedia-VadedHome");

  const auto started = await(process_->start({}));
  ASSERT_TRUE(started) << started.error().plainText();
  const auto arguments = argumentsOf(foundation::readJson(foundation::testing::readTestFile(standInFile("launch.json"))).value());
  ASSERT_EQ(arguments.size(), 68u);  // three relay overrides more, after the session overrides
  EXPECT_TRUE(arguments[58].starts_with("model_providers.corvane.base_url=\"http://127.0.0.1:"));
  EXPECT_TRUE(arguments[58].ends_with("/llm/v1\""));
  EXPECT_EQ(arguments[60], R"(web_search="disabled")");
  EXPECT_EQ(arguments[62], R"(model_providers.corvane.http_headers.X-Corvane-Talvo-Model-Service="corvane")");

  ASSERT_TRUE(await(process_->stop()));
  log_->waitFor(StateCase::stopped);
  EXPECT_TRUE(homeIsFree());
}

TEST_F(AppServerWithRelayTest, ARelayEndingOnItsOwnFailsTheRuntime) {
  auto configuration = fields();
  configuration.responsesRelay = relay({"--exit-after-ms", "1500", "--exit-status", "5"});
  create(std::move(configuration));

  // Whether the relay ends before or after `ready`, the runtime ends failed with the relay's status.
  const auto started = await(process_->start({}));
  const auto failed = log_->waitUntil([](const VadedAppServerLifecycleState& state) {
    return state.kind() == StateCase::failed && failureOf(state) == VadedAppServerFailure::responsesRelayExited(5);
  });
  EXPECT_EQ(failureOf(failed), VadedAppServerFailure::responsesRelayExited(5));
  if (started) {
    EXPECT_FALSE(isAlive(started->processIdentifier));
  }
  EXPECT_TRUE(homeIsFree());
}

}  // namespace
}  // namespace wayfern
