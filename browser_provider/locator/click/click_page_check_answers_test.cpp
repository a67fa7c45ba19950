// The click checks' requests and their reading of answers a page cannot be made to give (a scripted
// connection); what the checks find on real pages is tested in click_page_checks_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_provider/locator/click/click_page_checks.hpp"
#include "browser_provider/locator/click/testing/scripted_page_connection.hpp"
#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using Kind = BrowserPageClickFailureKind;

Failure failedBeforeScroll(Kind kind, std::string evidence) {
  return testing::clickFailedBeforeInput(kind, std::move(evidence), false);
}

struct ChecksBed : testing::ScriptedClickSession {
  // The value a script returned, as "Runtime.callFunctionOn" answers it.
  void returning(const std::string& value) {
    answerWith(testJSON(R"({"result":{"type":"object","value":)" + value + "}}"));
  }
  std::vector<std::string> keysSent() const {
    std::vector<std::string> keys;
    for (const auto& [key, value] : *connection.commands.at(0).parameters.ifObject()) keys.push_back(key);
    return keys;
  }
};

TEST(ClickPageCheckAnswers, ResolvesTheObjectIdWithinItsLimit) {
  const auto invalid = failedBeforeScroll(Kind::geometryInvalid, "DOM.resolveNode object invalid");
  const auto answer = [](const std::string& objectID) {
    return R"({"object":{"type":"object","objectId":")" + objectID + R"("}})";
  };
  struct Case {
    const char* name;
    std::string answer;
    std::expected<std::string, Failure> expected;
  };
  const std::vector<Case> cases = {
      {"8192 bytes", answer(std::string(8192, 'o')), std::string(8192, 'o')},
      {"8193 bytes", answer(std::string(8193, 'o')), std::unexpected(invalid)},
      {"empty", answer(""), std::unexpected(invalid)},
      {"a number", R"({"object":{"objectId":7}})", std::unexpected(invalid)},
      {"no object", R"({"result":{}})", std::unexpected(invalid)},
  };
  for (const auto& test : cases) {
    ChecksBed bed;
    bed.answerWith(testJSON(test.answer));
    EXPECT_EQ(resolveClickObject(bed.session, 31), test.expected) << test.name;
    EXPECT_EQ(bed.connection.commands.at(0).method, "DOM.resolveNode");
    EXPECT_EQ(bed.connection.commands.at(0).parameters, testJSON(R"({"backendNodeId":31})"));
  }
}

TEST(ClickPageCheckAnswers, AFunctionCallAnswersAnObjectValueWithoutAnException) {
  const auto invalid = failedBeforeScroll(Kind::geometryInvalid, "click hit target response invalid");
  struct Case {
    const char* name;
    std::string answer;
    std::expected<foundation::JsonObject, Failure> expected;
  };
  const std::vector<Case> cases = {
      {"a value object", R"({"result":{"type":"object","value":{"a":1}}})", foundation::JsonObject{{"a", 1}}},
      {"an exception beside a good result",
       R"({"result":{"type":"object","value":{"a":1}},"exceptionDetails":{"text":"Uncaught"}})",
       std::unexpected(invalid)},
      {"a value that is no object", R"({"result":{"type":"string","value":"a"}})", std::unexpected(invalid)},
      {"no value", R"({"result":{"type":"undefined"}})", std::unexpected(invalid)},
      {"a result that is no object", R"({"result":[]})", std::unexpected(invalid)},
      {"an empty answer", "{}", std::unexpected(invalid)},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(callFunctionResultObject(testJSON(test.answer), "click hit target"), test.expected) << test.name;
  }
}

TEST(ClickPageCheckAnswers, ActionabilityNeedsEachFlagAsATrueOrFalseBoolean) {
  const auto scoped = failedBeforeScroll(Kind::notVisibleOrStable, "element is disconnected or child-frame scoped");
  const auto disabled = failedBeforeScroll(Kind::disabled, "DOM actionability state is disabled");
  struct Case {
    const char* name;
    std::string state;
    bool skipStateChecks;
    std::expected<void, Failure> expected;
  };
  const std::vector<Case> cases = {
      {"clickable", R"({"connected":true,"topLevelDocument":true,"disabled":false,"visible":true})", false, {}},
      {"connected as text", R"({"connected":"true","topLevelDocument":true,"disabled":false,"visible":true})", true,
       std::unexpected(scoped)},
      {"no document flag", R"({"connected":true,"disabled":false,"visible":true})", true, std::unexpected(scoped)},
      {"disabled missing", R"({"connected":true,"topLevelDocument":true,"visible":true})", false,
       std::unexpected(disabled)},
      {"disabled as a number", R"({"connected":true,"topLevelDocument":true,"disabled":0,"visible":true})", false,
       std::unexpected(disabled)},
      {"visibility checked before disabled",
       R"({"connected":true,"topLevelDocument":true,"disabled":true,"visible":null})", false,
       std::unexpected(failedBeforeScroll(Kind::notVisibleOrStable, "element is not visible"))},
      {"forced past both", R"({"connected":true,"topLevelDocument":true,"disabled":true,"visible":false})", true, {}},
  };
  for (const auto& test : cases) {
    ChecksBed bed;
    bed.returning(test.state);
    EXPECT_EQ(checkClickActionability(bed.session, "object-1", test.skipStateChecks, false, std::nullopt),
              test.expected)
        << test.name;
  }
}

TEST(ClickPageCheckAnswers, AChildFrameCheckTestsTheRunningWorldsDocumentOnItsRoute) {
  for (const bool childFrame : {false, true}) {
    ChecksBed bed;
    bed.returning(R"({"connected":true,"topLevelDocument":true,"disabled":false,"visible":true})");
    ASSERT_TRUE(checkClickActionability(bed.session, "object-1", false, childFrame, "flat-3"));
    const auto& command = bed.connection.commands.at(0);
    EXPECT_EQ(command.method, "Runtime.callFunctionOn");
    EXPECT_EQ(command.sessionID, "flat-3");
    EXPECT_EQ(bed.keysSent(), (std::vector<std::string>{"awaitPromise", "functionDeclaration", "objectId",
                                                        "returnByValue", "userGesture"}));
    const auto& script = *command.parameters.findString("functionDeclaration");
    EXPECT_EQ(script.find(kTopLevelDocumentTest) == std::string::npos, childFrame);
    EXPECT_EQ(script.find(kChildFrameDocumentTest) != std::string::npos, childFrame);
  }
}

TEST(ClickPageCheckAnswers, AChildFramePointIsTwoFiniteNumbers) {
  const auto invalid = Failure::stalePageReference("frame-locator-click-point-invalid");
  struct Case {
    const char* name;
    std::string value;
    std::expected<BrowserPageClickPoint, Failure> expected;
  };
  const std::vector<Case> cases = {
      {"integers", R"({"x":275,"y":70})", BrowserPageClickPoint{275, 70}},
      {"doubles", R"({"x":2.5,"y":0.25})", BrowserPageClickPoint{2.5, 0.25}},
      {"a string", R"({"x":"275","y":70})", std::unexpected(invalid)},
      {"y missing", R"({"x":275})", std::unexpected(invalid)},
  };
  for (const auto& test : cases) {
    ChecksBed bed;
    bed.returning(test.value);
    EXPECT_EQ(childFrameClickPoint(bed.session, "object-1", "flat-3"), test.expected) << test.name;
    EXPECT_EQ(bed.keysSent(), (std::vector<std::string>{"functionDeclaration", "objectId", "returnByValue"}));
  }
}

TEST(ClickPageCheckAnswers, TheHitTestTakesThePointAndNeedsBothFlags) {
  const auto intercepted =
      testing::clickFailedBeforeInput(Kind::hitTargetMismatch,
                                      "the fixed clickable point is intercepted by another element", true);
  struct Case {
    const char* name;
    std::string value;
    std::expected<void, Failure> expected;
  };
  const std::vector<Case> cases = {
      {"hit", R"({"connected":true,"matched":true})", {}},
      {"matched missing", R"({"connected":true})", std::unexpected(intercepted)},
      {"disconnected", R"({"connected":false,"matched":true})", std::unexpected(intercepted)},
  };
  for (const auto& test : cases) {
    ChecksBed bed;
    bed.returning(test.value);
    EXPECT_EQ(verifyClickHitTarget(bed.session, "object-1", std::nullopt, {10.5, 20}), test.expected) << test.name;
    EXPECT_EQ(BrowserProgramJSONValue(*bed.connection.commands.at(0).parameters.find("arguments")),
              testJSON(R"([{"value":10.5},{"value":20.0}])"));
    EXPECT_EQ(bed.connection.commands.at(0).sessionID, std::nullopt);
  }
}

}  // namespace
}  // namespace browser_provider
