// The argument rules of the text calls: each refusal comes before any store lookup or page session.
#include <gtest/gtest.h>

#include <string>

#include "browser_provider/accessibility/text_actions/calls/ax_text_calls.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/values/json/browser_program_json_testing.hpp"
#include "browser_provider/values/tool_call/browser_program_tool_call_context.hpp"

namespace browser_provider {
namespace {

using Operation = AXTextCallResult (*)(const AccessibilityServices&, const AXTextCall&);

constexpr std::string_view kArgumentsTarget = R"({"browserInstanceId": "i", "connectionId": "c", "tabId": 7})";

std::string outcomeOf(Operation operation, const std::string& arguments) {
  AccessibilityServices services;
  const BrowserProgramJSONValue value(testJSON(arguments));
  BrowserProgramInvocationContext invocation(
      "5e5e5e5e-0000-4000-8000-00000000args",
      BrowserProgramToolCallContext::make({"thread-1", "turn-1", "call-1", 1, "thread-1", "thread-1"}).value());
  bool reachedPage = false;
  const AXTextCall call{value, invocation, [&](const BrowserPageTarget&, const auto&) -> AXTextCallResult {
                          reachedPage = true;
                          return BrowserProgramJSONValue();
                        }};
  auto result = operation(services, call);
  EXPECT_FALSE(reachedPage) << arguments;
  if (result) return "ok";
  const auto& failure = result.error();
  if (failure.kind() == BrowserProgramFailure::Case::workerProtocolViolation ||
      failure.kind() == BrowserProgramFailure::Case::stalePageReference) {
    return failure.payloadAs<std::string>();
  }
  return failure.code();
}

std::string withTarget(const std::string& members) {
  return "{\"target\": " + std::string(kArgumentsTarget) + (members.empty() ? "" : ", ") + members + "}";
}

TEST(AXTextCallArguments, EachFormRefusesItsMalformedArgumentsWithItsOwnMessage) {
  const std::string setValue = "AX set value arguments invalid";
  const std::string canonicalSet = "canonical AX set value arguments invalid";
  const std::string select = "AX select text arguments invalid";
  const std::string canonicalSelect = "canonical AX select text arguments invalid";
  const std::string canonical = R"("captureToken": "t", "identity": "k")";
  const struct {
    Operation operation;
    std::string members;
    std::string expected;
  } cases[] = {
      {axSetValue, R"("index": -1, "value": "x")", setValue},
      {axSetValue, R"("index": 1.5, "value": "x")", setValue},
      {axSetValue, R"("index": "3", "value": "x")", setValue},
      {axSetValue, R"("index": 0, "value": "x", "append": true)", setValue},
      {axSetValue, R"("index": 0, "value": 5)", setValue},
      {axSetValue, R"("index": 0, "value": "x")", "ax-index-missing-or-stale"},
      {axCanonicalSetValue, canonical + R"(, "value": "x")", canonicalSet},
      {axCanonicalSetValue, canonical + R"(, "value": "x", "valueSettable": "yes")", canonicalSet},
      // Refused by the renderer's word alone: neither the token nor the connection is looked at.
      {axCanonicalSetValue, canonical + R"(, "value": "x", "valueSettable": false)", "renderer-value-not-settable"},
      {axCanonicalSetValue, canonical + R"(, "value": "x", "valueSettable": true)",
       "canonical-AX-active-capture-or-identity-mismatch"},
      {axSelectText, R"("index": -2, "text": "a")", select},
      {axSelectText, R"("index": 0, "text": "a", "selectionType": "cursor")", select},
      {axSelectText, R"("index": 0, "text": "a", "selectionType": true)", select},
      {axSelectText, R"("index": 0, "text": "a", "prefix": 5)", select},
      {axSelectText, R"("index": 0, "text": "a", "suffix": null)", select},
      {axSelectText, R"("index": 0, "prefix": "a")", select},
      {axSelectText, R"("index": 0, "text": "", "prefix": "", "selectionType": "cursor_after")",
       "ax-index-missing-or-stale"},
      {axCanonicalSelectText, canonical + R"(, "text": "a", "selectionType": "cursor")", canonicalSelect},
      {axCanonicalSelectText, R"("captureToken": 1, "identity": "k", "text": "a")", canonicalSelect},
      {axCanonicalSelectText, canonical + R"(, "text": "a", "index": 0)", canonicalSelect},
      {axCanonicalSelectText, canonical + R"(, "text": "a")", "canonical-AX-active-capture-or-identity-mismatch"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcomeOf(c.operation, withTarget(c.members)), c.expected) << c.members;
  EXPECT_EQ(outcomeOf(axSetValue, R"({"target": {"tabId": 7}, "index": 0, "value": "x"})"),
            "page.axSetValue target arguments invalid");
  EXPECT_EQ(outcomeOf(axSelectText, R"({"target": 3, "index": 0, "text": "x"})"),
            "page.axSelectText target arguments invalid");
}

TEST(AXTextCallArguments, TheDigestIsOfTheArgumentObjectWhateverItsMemberOrder) {
  const auto digest = [](const std::string& text) { return *axArgumentDigest(testJSON(text)); };
  EXPECT_EQ(digest(R"({"value": "a", "index": 1})"), digest(R"({"index": 1, "value": "a"})"));
  EXPECT_NE(digest(R"({"value": "a", "index": 1})"), digest(R"({"value": "b", "index": 1})"));
  EXPECT_EQ(digest(R"({})").size(), 64u);
}

}  // namespace
}  // namespace browser_provider
