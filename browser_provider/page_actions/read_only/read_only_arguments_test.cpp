// The read-only page calls' arguments: exact key sets, the time-out's range and the order of the checks.
#include <gtest/gtest.h>

#include "browser_provider/page_actions/read_only/read_only_arguments.hpp"
#include "foundation/json/json_text.hpp"

namespace browser_provider {
namespace {

// The refusal's message, or "ok <timeout>" for a wait.
std::string waitOutcome(std::string_view text) {
  auto decoded = decodeWaitForArguments(foundation::readJson(text).value());
  if (decoded) return "ok " + std::to_string(decoded->timeoutMilliseconds);
  return decoded.error().payloadAs<std::string>();
}

std::string targetOnlyOutcome(std::string_view text, std::string_view operation) {
  auto decoded = decodeTargetOnlyArguments(foundation::readJson(text).value(), operation);
  if (decoded) return "ok " + std::to_string(decoded->tabID);
  return decoded.error().payloadAs<std::string>();
}

constexpr std::string_view kTarget = R"("target": {"browserInstanceId": "b", "connectionId": "c", "tabId": 7})";
std::string withTarget(std::string_view rest) { return "{" + std::string(kTarget) + std::string(rest) + "}"; }

TEST(ReadOnlyPageArguments, TakeExactlyATargetForVisibleTextAndScreenshot) {
  EXPECT_EQ(targetOnlyOutcome(withTarget(""), "page.screenshot"), "ok 7");
  EXPECT_EQ(targetOnlyOutcome(withTarget(R"(, "maxCharacters": 100)"), "page.visibleText"),
            "page.visibleText arguments invalid");
  EXPECT_EQ(targetOnlyOutcome("{}", "page.screenshot"), "page.screenshot arguments invalid");
  EXPECT_EQ(targetOnlyOutcome("[]", "page.screenshot"), "page.screenshot arguments invalid");
  EXPECT_EQ(targetOnlyOutcome(R"({"target": {"tabId": 7}})", "page.screenshot"),
            "page.screenshot target arguments invalid");
}

TEST(ReadOnlyPageArguments, BoundTheWaitTimeOutAfterTheCondition) {
  const std::string load = R"(, "condition": {"kind": "load", "state": "load"})";
  const struct {
    std::string arguments;
    std::string expected;
  } cases[] = {
      {withTarget(load), "ok 3000"},
      {withTarget(load + R"(, "timeoutMs": 3000)"), "ok 3000"},
      {withTarget(load + R"(, "timeoutMs": 1)"), "ok 1"},
      {withTarget(load + R"(, "timeoutMs": 3001)"), "page.waitFor timeoutMs must be an integer from 1 to 3000"},
      {withTarget(load + R"(, "timeoutMs": 0)"), "page.waitFor timeoutMs must be an integer from 1 to 3000"},
      {withTarget(load + R"(, "timeoutMs": -5)"), "page.waitFor timeoutMs must be an integer from 1 to 3000"},
      {withTarget(load + R"(, "timeoutMs": 1500.5)"), "page.waitFor timeoutMs must be an integer from 1 to 3000"},
      {withTarget(load + R"(, "timeoutMs": 1500.0)"), "page.waitFor timeoutMs must be an integer from 1 to 3000"},
      {withTarget(load + R"(, "timeoutMs": "100")"), "page.waitFor timeoutMs must be an integer from 1 to 3000"},
      {withTarget(load + R"(, "timeoutMs": null)"), "page.waitFor timeoutMs must be an integer from 1 to 3000"},
      {withTarget(load + R"(, "extra": 1)"), "page.waitFor arguments invalid"},
      {withTarget(""), "page.waitFor arguments invalid"},
      {R"({"condition": {"kind": "load", "state": "load"}})", "page.waitFor arguments invalid"},
      {withTarget(R"(, "condition": {"kind": "load", "state": "idle"}, "timeoutMs": 0)"),
       "page.waitFor load condition invalid"},
  };
  for (const auto& each : cases) EXPECT_EQ(waitOutcome(each.arguments), each.expected) << each.arguments;
}

}  // namespace
}  // namespace browser_provider
