// The arguments of "browser.locator.execute": each rule's refusal and what an accepted request holds.
#include "browser_provider/locator/queries/locator_request_decoding.hpp"

#include <gtest/gtest.h>

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;

constexpr std::string_view kQueryTarget = R"("target":{"browserInstanceId":"b","connectionId":"c","tabId":4})";

BrowserProgramJSONValue argumentsWith(std::string_view members) {
  const std::string text = "{" + std::string(kQueryTarget) + (members.empty() ? "" : ",") + std::string(members) + "}";
  auto value = decodeBrowserProgramJSON(text);
  EXPECT_TRUE(value) << text;
  return value.value_or(BrowserProgramJSONValue());
}

TEST(LocatorQueryArguments, EachRuleRefusesWithItsOwnMessage) {
  const std::string bigScript(65'537, 'x');
  const std::string bigName(1'025, 'n');
  struct Case {
    std::string members;
    const char* message;
  };
  const Case cases[] = {
      {R"("operation":"count","locator":{"kind":"css","selector":"a"},"extra":1)",
       "browser.locator.execute arguments invalid"},
      {R"("locator":{"kind":"css","selector":"a"})", "browser.locator.execute arguments invalid"},
      {R"("operation":"Count","locator":{"kind":"css","selector":"a"})", "browser.locator.execute arguments invalid"},
      {R"("operation":"resolve","locator":{"kind":"css","selector":"a"})", "browser.locator.execute arguments invalid"},
      {R"("operation":7)", "browser.locator.execute arguments invalid"},
      {R"("operation":"pageEvaluate","script":"() => 1","locator":{"kind":"css","selector":"a"})",
       "page evaluate must not include locator"},
      {R"("operation":"count")", "locator operation requires locator"},
      {R"("operation":"count","locator":{"kind":"css","selector":"a"},"relativeLocator":{"kind":"css","selector":"b"})",
       "relative locator requires readAll"},
      {R"("operation":"textContent","locator":{"kind":"css","selector":"a"},"script":1)",
       "browser evaluate script invalid"},
      {R"("operation":"evaluate","locator":{"kind":"css","selector":"a"},"script":1)",
       "browser evaluate script invalid"},
      {R"("operation":"pageEvaluate","script":"")", "browser evaluate script invalid"},
      {R"("operation":"pageEvaluate","script":")" + bigScript + "\"", "browser evaluate script invalid"},
      {R"("operation":"waitFor","locator":{"kind":"css","selector":"a"})", "locator wait state invalid"},
      {R"("operation":"waitFor","locator":{"kind":"css","selector":"a"},"state":"Visible")",
       "locator wait state invalid"},
      {R"("operation":"count","locator":{"kind":"css","selector":"a"},"state":"visible")",
       "locator state requires waitFor"},
      {R"("operation":"getAttribute","locator":{"kind":"css","selector":"a"},"name":"")",
       "locator attribute name invalid"},
      {R"("operation":"getAttribute","locator":{"kind":"css","selector":"a"},"name":")" + bigName + "\"",
       "locator attribute name invalid"},
      {R"("operation":"count","locator":{"kind":"css","selector":"a"},"name":"href")",
       "locator attribute name invalid"},
      {R"("operation":"count","locator":{"kind":"css","selector":"a"},"timeoutMs":0)", "locator timeoutMs invalid"},
      {R"("operation":"count","locator":{"kind":"css","selector":"a"},"timeoutMs":30001)", "locator timeoutMs invalid"},
      {R"("operation":"count","locator":{"kind":"css","selector":"a"},"timeoutMs":5.0)", "locator timeoutMs invalid"},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(decodeLocatorExecutionRequest(argumentsWith(test.members)),
              std::unexpected(Failure::workerProtocolViolation(test.message)))
        << test.members;
  }
  // The plan checks and the target decoder give their own failures.
  EXPECT_FALSE(decodeLocatorExecutionRequest(argumentsWith(R"("operation":"count","locator":{"kind":"css"})")));
  auto badTarget = decodeBrowserProgramJSON(R"({"target":{"tabId":4},"operation":"pageEvaluate","script":"x"})");
  EXPECT_EQ(decodeLocatorExecutionRequest(*badTarget),
            std::unexpected(Failure::workerProtocolViolation("locator.execute target arguments invalid")));
}

TEST(LocatorQueryArguments, AcceptedRequestsHoldWhatTheOperationUses) {
  const std::string longestScript(65'536, 'x');
  const std::string longestName(1'024, 'n');
  auto evaluate = decodeLocatorExecutionRequest(argumentsWith(R"("operation":"pageEvaluate","script":")" +
                                                              longestScript + R"(","arg":{"a":[1,null]})"));
  ASSERT_TRUE(evaluate) << evaluate.error().code();
  EXPECT_FALSE(evaluate->plan);
  EXPECT_EQ(evaluate->script, longestScript);
  EXPECT_EQ(evaluate->argument, *decodeBrowserProgramJSON(R"({"a":[1,null]})"));
  EXPECT_EQ(evaluate->timeoutMilliseconds, 3000);
  EXPECT_EQ(evaluate->target, (BrowserPageTarget{"b", "c", 4}));

  auto attribute = decodeLocatorExecutionRequest(argumentsWith(
      R"("operation":"getAttribute","locator":{"kind":"css","selector":"a"},"name":")" + longestName +
      R"(","timeoutMs":30000)"));
  ASSERT_TRUE(attribute) << attribute.error().code();
  EXPECT_EQ(attribute->name, longestName);
  EXPECT_EQ(attribute->timeoutMilliseconds, 30000);
  EXPECT_TRUE(attribute->argument.isNull());

  auto readAll = decodeLocatorExecutionRequest(argumentsWith(
      R"("operation":"readAll","locator":{"kind":"css","selector":"ul"},)"
      R"("relativeLocator":{"kind":"css","selector":"li"})"));
  ASSERT_TRUE(readAll);
  EXPECT_EQ(readAll->relativePlan,
            (BrowserLocatorPlan{*decodeBrowserProgramJSON(R"({"kind":"css","selector":"li"})")}));

  auto wait = decodeLocatorExecutionRequest(
      argumentsWith(R"("operation":"waitFor","locator":{"kind":"css","selector":"a"},"state":"hidden","timeoutMs":1)"));
  ASSERT_TRUE(wait);
  EXPECT_EQ(wait->state, BrowserLocatorWaitState::hidden);
}

}  // namespace
}  // namespace browser_provider
