#include "app/computer_use/program_native/computer_program_wait_condition.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/program_native/testing/native_router_fixture.hpp"

namespace wayfern {
namespace {

using testing::routerJSON;

struct WaitArgumentCase {
  const char* name;
  std::string arguments;
  const char* error;
};

class WaitArgumentTest : public ::testing::TestWithParam<WaitArgumentCase> {};

TEST_P(WaitArgumentTest, RefusesBrokenArgumentsWithoutObserving) {
  testing::NativeRouterWorld world;
  const auto result = world.dispatch("waitFor", GetParam().arguments);
  EXPECT_EQ(result.value, routerJSON(std::string(R"({"decisionRequired":true,"error":")") + GetParam().error + "\"}"));
  EXPECT_TRUE(world.services.observedArguments.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaitArgumentTest,
    ::testing::Values(
        WaitArgumentCase{"text_257", R"({"condition":{"text":")" + std::string(257, 'a') + R"("},"windowId":7})",
                         "invalidWaitCondition"},
        WaitArgumentCase{"extra_condition_member", R"({"condition":{"text":"x","exact":true},"windowId":7})", "invalidWaitCondition"},
        WaitArgumentCase{"extra_member", R"({"condition":{"text":"x"},"windowId":7,"emit":false})", "invalidWaitCondition"},
        WaitArgumentCase{"empty_text", R"({"condition":{"text":""},"windowId":7})", "invalidWaitCondition"},
        WaitArgumentCase{"no_window", R"({"condition":{"text":"x"}})", "invalidWaitCondition"},
        WaitArgumentCase{"timeout_3001", R"({"condition":{"text":"x"},"timeoutMs":3001,"windowId":7})", "invalidWaitTimeout"},
        WaitArgumentCase{"timeout_negative", R"({"condition":{"text":"x"},"timeoutMs":-1,"windowId":7})", "invalidWaitTimeout"},
        WaitArgumentCase{"timeout_fraction", R"({"condition":{"text":"x"},"timeoutMs":1.5,"windowId":7})", "invalidWaitTimeout"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(WaitConditionTest, TwoHundredFiftySixCharactersAreAccepted) {
  testing::NativeRouterWorld world;
  world.services.observations = {testing::searchObservation(7, R"([{"id":"0/1","description":"text Done"}])")};
  const auto result = world.dispatch("waitFor", R"({"condition":{"text":")" + std::string(256, 'a') + R"("},"windowId":7})");
  EXPECT_TRUE(result.success);
}

TEST(WaitConditionTest, ZeroTimeoutAnswersAtOnceWithoutObserving) {
  testing::NativeRouterWorld world;
  const auto result = world.dispatch("waitFor", R"({"condition":{"text":"Done"},"timeoutMs":0,"windowId":7})");
  EXPECT_TRUE(result.success);
  EXPECT_TRUE(result.requiresAttention);
  EXPECT_EQ(result.value, routerJSON(R"({"conditionMet":false,"timedOut":true,"observationPerformed":false})"));
  EXPECT_TRUE(world.services.observedArguments.empty());
}

TEST(WaitConditionTest, FirstPollMatchAnswersTheMatchVerdict) {
  testing::NativeRouterWorld world;
  world.services.observations = {testing::searchObservation(7, R"([{"id":"0/1","description":"text Done"}])")};
  const auto start = world.clock.now();
  const auto result = world.dispatch("waitFor", R"({"condition":{"text":"Done"},"windowId":7})");
  EXPECT_FALSE(result.requiresAttention);
  EXPECT_EQ(*result.value.find("conditionMet"), foundation::Json(true));
  EXPECT_EQ(*result.value.find("timedOut"), foundation::Json(false));
  ASSERT_EQ(result.content.size(), 2U);
  EXPECT_EQ(result.content[0].value(), "Wait condition matched.");
  EXPECT_EQ(world.services.observedArguments.at(0), routerJSON(R"({"windowId":7,"queries":["Done"]})"));
  EXPECT_EQ(world.services.observedDeadlines.at(0), start + std::chrono::milliseconds(3000));
}

TEST(WaitConditionTest, PollsEveryHundredMillisecondsUntilTheTextShowsUp) {
  testing::NativeRouterWorld world;
  world.services.observations = {testing::searchObservation(7, "[]"), testing::searchObservation(7, "[]"),
                                 testing::searchObservation(7, R"([{"id":"0/4"}])")};
  const auto start = world.clock.now();
  const auto result = world.dispatch("waitFor", R"({"condition":{"text":"Done"},"timeoutMs":1000,"windowId":7})");
  EXPECT_EQ(*result.value.find("conditionMet"), foundation::Json(true));
  EXPECT_EQ(world.services.observedArguments.size(), 3U);
  EXPECT_EQ(world.clock.now() - start, std::chrono::milliseconds(200));
}

TEST(WaitConditionTest, NoMatchUntilTheDeadlineAnswersNotMet) {
  testing::NativeRouterWorld world;
  world.services.observations = {testing::searchObservation(7, "[]")};
  const auto result = world.dispatch("waitFor", R"({"condition":{"text":"Done"},"timeoutMs":250,"windowId":7})");
  EXPECT_TRUE(result.success);
  EXPECT_TRUE(result.requiresAttention);
  EXPECT_EQ(*result.value.find("conditionMet"), foundation::Json(false));
  EXPECT_EQ(*result.value.find("timedOut"), foundation::Json(true));
  EXPECT_EQ(*result.value.find("observationPerformed"), foundation::Json(true));
  EXPECT_NE(result.value.find("state"), nullptr);
}

TEST(WaitConditionTest, UndecidedSearchAnswersTheUnknownVerdict) {
  testing::NativeRouterWorld world;
  auto undecided = testing::searchObservation(7, "[]");
  (*undecided.value.ifObject())["status"] = "scopeRequired";
  world.services.observations = {undecided};
  const auto result = world.dispatch("waitFor", R"({"condition":{"text":"Done"},"windowId":7})");
  EXPECT_TRUE(result.requiresAttention);
  EXPECT_TRUE(result.value.find("conditionMet")->isNull());
  EXPECT_EQ(*result.value.find("outcomeUnknown"), foundation::Json(true));
  EXPECT_EQ(result.content[0].value(),
            R"({"conditionMet":null,"decisionRequired":true,"observationPerformed":true,"outcomeUnknown":true,"timedOut":false})");
}

TEST(WaitConditionTest, FailedOrMisshapenObservationsEndTheWait) {
  testing::NativeRouterWorld world;
  world.services.observations = {ComputerProgramNativeResult::failure("windowUnavailable")};
  EXPECT_EQ(*world.dispatch("waitFor", R"({"condition":{"text":"Done"},"windowId":7})").value.findString("error"),
            "windowUnavailable");
  ComputerProgramNativeResult misshapen;
  misshapen.success = true;
  misshapen.value = routerJSON(R"({"queries":[]})");
  world.services.observations = {misshapen};
  EXPECT_EQ(*world.dispatch("waitFor", R"({"condition":{"text":"Done"},"windowId":7})").value.findString("error"),
            "invalidWaitObservation");
}

}  // namespace
}  // namespace wayfern
