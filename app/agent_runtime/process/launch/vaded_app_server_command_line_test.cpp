#include "app/agent_runtime/process/launch/vaded_app_server_command_line.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

const std::vector<std::string> kFixedTail{"--listen", "stdio://", "--session-source", "app-server", "--strict-config"};

std::vector<std::string> sessionOverrides(int count) {
  std::vector<std::string> overrides;
  for (int index = 0; index < count; ++index) overrides.push_back("key" + std::to_string(index) + "=" + std::to_string(index));
  return overrides;
}

TEST(VadedAppServerArguments, PairsEachSessionOverrideWithDashCThenEndsWithTheFixedArguments) {
  const auto overrides = sessionOverrides(28);
  const auto arguments = vadedAppServerArguments(overrides, std::nullopt, {});

  ASSERT_EQ(arguments.size(), 61u);
  for (std::size_t index = 0; index < overrides.size(); ++index) {
    EXPECT_EQ(arguments[2 * index], "-c");
    EXPECT_EQ(arguments[2 * index + 1], overrides[index]);
  }
  EXPECT_EQ(std::vector<std::string>(arguments.end() - 5, arguments.end()), kFixedTail);
}

TEST(VadedAppServerArguments, PutsTheRelayOverridesAfterTheSessionOnesAndTheOwnedBrowserOnesLast) {
  const auto arguments =
      vadedAppServerArguments({"a=1", "b=\"two words\""}, "http://127.0.0.1:4100/v1", {"browser.x=true"});

  std::vector<std::string> expected{"-c", "a=1", "-c", "b=\"two words\"",
                                    "-c", R"(model_providers.corvane.base_url="http://127.0.0.1:4100/v1")",
                                    "-c", R"(web_search="disabled")",
                                    "-c", R"(model_providers.corvane.http_headers.X-Corvane-Talvo-Model-Service="corvane")",
                                    "-c", "browser.x=true"};
  expected.insert(expected.end(), kFixedTail.begin(), kFixedTail.end());
  EXPECT_EQ(arguments, expected);
}

TEST(VadedAppServerArguments, WithNothingToOverrideHoldsOnlyTheFixedArguments) {
  EXPECT_EQ(vadedAppServerArguments({}, std::nullopt, {}), kFixedTail);
}

TEST(RelayConfigOverrides, QuotesTheBaseURLAsOneJSONString) {
  struct Case {
    std::string url;
    std::string expectedOverride;
  };
  const Case cases[] = {
      {"http://127.0.0.1:4100/", R"(model_providers.corvane.base_url="http://127.0.0.1:4100/")"},
      {R"(http://h/a\b)", R"(model_providers.corvane.base_url="http://h/a\\b")"},
      {R"(http://h/a"b)", R"(model_providers.corvane.base_url="http://h/a\"b")"},
      {"http://h/a\nb\x01", R"(model_providers.corvane.base_url="http://h/a\nb\u0001")"},
      {"http://h/\xC3\xA9", "model_providers.corvane.base_url=\"http://h/\xC3\xA9\""},
  };
  for (const auto& [url, expectedOverride] : cases) {
    const auto overrides = relayConfigOverrides(url);
    ASSERT_EQ(overrides.size(), 3u);
    EXPECT_EQ(overrides[0], expectedOverride) << url;
  }
}

VadedAppServerEnvironmentInputs environmentInputs(VadedAppServerEnvironment ownedBrowserEnvironment = {}) {
  return {.vadedHome = "/data/Corvane Talvo/VadedHome",
          .codeModeHost = "/opt/pkg/bin/vaded-code-mode-host",
          .packageRoot = "/opt/pkg",
          .userHome = "/home/someone",
          .ownedBrowserEnvironment = std::move(ownedBrowserEnvironment)};
}

const VadedAppServerEnvironment kBaseEnvironment{
    {"VADED_HOME", "/data/Corvane Talvo/VadedHome"},
    {"VADED_CODE_MODE_HOST_PATH", "/opt/pkg/bin/vaded-code-mode-host"},
    {"HOME", "/home/someone"},
    {"LANG", "en_US.UTF-8"},
    {"NO_PROXY", "127.0.0.1,localhost,::1"},
    {"no_proxy", "127.0.0.1,localhost,::1"},
    {"PATH", "/opt/pkg/vaded-path:/usr/bin:/bin:/usr/sbin:/sbin"},
};

TEST(VadedAppServerLaunchEnvironment, HoldsExactlyTheSevenBaseVariables) {
  EXPECT_EQ(vadedAppServerLaunchEnvironment(environmentInputs()), kBaseEnvironment);
}

TEST(VadedAppServerLaunchEnvironment, OwnedBrowserEntriesReplaceSameNamedOnesAndAddNewOnes) {
  auto expected = kBaseEnvironment;
  expected["PATH"] = "/browser/bin";
  expected["HOME"] = "/browser/home";
  expected["CORVANE_TALVO_PROCESS_LIFECYCLE_SOCKET"] = "/tmp/guard.sock";

  EXPECT_EQ(vadedAppServerLaunchEnvironment(environmentInputs({{"PATH", "/browser/bin"},
                                                               {"HOME", "/browser/home"},
                                                               {"CORVANE_TALVO_PROCESS_LIFECYCLE_SOCKET",
                                                                "/tmp/guard.sock"}})),
            expected);
}

TEST(VadedAppServerLaunchEnvironment, BecomesNameEqualsValueEntries) {
  EXPECT_EQ(environmentEntries({{"A", "x=y"}, {"EMPTY", ""}}), (std::vector<std::string>{"A=x=y", "EMPTY="}));
}

}  // namespace
}  // namespace wayfern
