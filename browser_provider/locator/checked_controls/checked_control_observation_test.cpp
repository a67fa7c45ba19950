// The checked control reading on answers no page gives: broken shapes, refused or thrown commands and
// failed releases, each stage reporting setChecked's own failure; the real page is
// checked_controls_chromium_test.cpp.
#include "browser_provider/locator/checked_controls/checked_control_observation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "browser_provider/locator/checked_controls/testing/scripted_checked_control_bed.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;
using testing::answering;
using testing::CheckedAnswer;
using testing::CheckedScript;
using testing::checkedFailure;
using testing::failing;
using testing::scriptAnswer;
using testing::switchState;

class CheckedControlReadingBed : public testing::ScriptedCheckedControlBed {};

TEST_F(CheckedControlReadingBed, ReadsTheControlWithTheRoleInLowerCaseAndReleasesItsObject) {
  script({});
  auto control = observe();
  ASSERT_TRUE(control) << control.error().code();
  EXPECT_EQ(*control,
            (BrowserPageCheckedControlBinding{BrowserPageCheckedControlKind::ariaSwitch, false, "mixed", false, false,
                                              true}));
  ASSERT_EQ(methods(),
            (std::vector<std::string>{"DOM.resolveNode", "Runtime.callFunctionOn", "Runtime.releaseObject"}));
  EXPECT_EQ(commands()[0].parameters, Json(JsonObject{{"backendNodeId", 31}}));
  const auto& call = commands()[1].parameters;
  EXPECT_EQ(*call.findString("objectId"), "o-1");
  EXPECT_EQ(*call.findString("functionDeclaration"), checkedControlScriptFor(false));
  EXPECT_EQ(*call.find("arguments"), Json(JsonArray{JsonObject{{"value", "switch"}}}));
  EXPECT_EQ(*call.find("returnByValue"), Json(true));
  EXPECT_EQ(*call.find("awaitPromise"), Json(false));
  EXPECT_EQ(*call.find("userGesture"), Json(false));
  EXPECT_EQ(commands()[2].parameters, Json(JsonObject{{"objectId", "o-1"}}));
}

TEST_F(CheckedControlReadingBed, EachStageFailsInSetCheckedsWordsAndTheObjectIsAlwaysReleased) {
  using ReadingKind = BrowserPageSetCheckedFailureKind;
  const auto unsupported =
      checkedFailure(ReadingKind::unsupportedElement, "role locator does not resolve to a checked control");
  const auto badRelease = checkedFailure(ReadingKind::objectCleanupFailed, "Runtime.releaseObject response invalid");
  const std::vector<std::string> resolvedOnly = {"DOM.resolveNode"};
  const std::vector<std::string> all = {"DOM.resolveNode", "Runtime.callFunctionOn", "Runtime.releaseObject"};
  struct Case {
    const char* name;
    std::map<std::string, CheckedScript> answers;
    Failure expected;
    std::vector<std::string> methods;
  };
  const std::vector<Case> cases = {
      {"no object id",
       {{"DOM.resolveNode", answering(JsonObject{{"object", JsonObject{}}})}},
       checkedFailure(ReadingKind::controlObservationInvalid, "DOM.resolveNode object invalid"),
       resolvedOnly},
      {"resolution cancelled", {{"DOM.resolveNode", failing(Failure::programCancelled())}},
       Failure::programCancelled(), resolvedOnly},
      {"the script threw in the page",
       {{"Runtime.callFunctionOn",
         answering(JsonObject{{"result", JsonObject{{"type", "object"}}},
                              {"exceptionDetails", JsonObject{{"text", "frame-document-mismatch"}}}})}},
       unsupported, all},
      {"the connection broke during the script",
       {{"Runtime.callFunctionOn", [](const auto&) -> CheckedAnswer { throw std::runtime_error("socket gone"); }}},
       checkedFailure(ReadingKind::controlObservationInvalid, "unexpected checked control observation failure"), all},
      {"the script command refused",
       {{"Runtime.callFunctionOn", failing(Failure::debuggerCommandFailed("Runtime.callFunctionOn", "1", "gone"))}},
       Failure::debuggerCommandFailed("Runtime.callFunctionOn", "1", "gone"), all},
      {"release answered with a member", {{"Runtime.releaseObject", answering(JsonObject{{"released", true}})}},
       badRelease, all},
      {"release cancelled after a good reading", {{"Runtime.releaseObject", failing(Failure::programCancelled())}},
       Failure::programCancelled(), all},
      {"reading and release both failed",
       {{"Runtime.callFunctionOn", answering(scriptAnswer(JsonObject{{"supported", false}}))},
        {"Runtime.releaseObject", answering(JsonObject{{"released", true}})}},
       Failure::withCleanupFailure(unsupported, "Runtime.releaseObject", badRelease), all},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    script(c.answers);
    EXPECT_EQ(observe(), std::unexpected(c.expected));
    EXPECT_EQ(methods(), c.methods);
  }
}

TEST_F(CheckedControlReadingBed, AnEmptyFrameScopeIsAStaleReferenceBeforeAnyCommand) {
  script({});
  EXPECT_EQ(observe(BrowserLocatorFrameScope{}),
            std::unexpected(Failure::stalePageReference("frame-locator-empty-path")));
  EXPECT_TRUE(commands().empty());
}

// With a frame scope the element is read in the frame's locator world by the frame form of the script, and
// the scope is checked again after the answer: a new document by then fails the reading, and the object is
// still released.
TEST_F(CheckedControlReadingBed, AFrameScopeIsCheckedAgainAfterTheAnswer) {
  const auto read = std::make_shared<bool>(false);
  const auto frameTree = [read](const auto&) -> CheckedAnswer {
    const auto loader = *read ? "loader-2" : "loader-1";
    return Json(JsonObject{{"frameTree", JsonObject{{"frame", JsonObject{{"id", "frame-1"},
                                                                         {"loaderId", loader},
                                                                         {"url", "https://a.test/"}}}}}});
  };
  script({{"Page.getFrameTree", frameTree},
          {"Page.createIsolatedWorld", answering(JsonObject{{"executionContextId", 7}})},
          {"Runtime.callFunctionOn", [read](const auto&) -> CheckedAnswer {
             *read = true;
             return scriptAnswer(switchState());
           }}});
  const BrowserLocatorFrameScope scope{{{"frame-1", "loader-1", {}, {}, {}, {}, {}, {}}}};
  EXPECT_EQ(observe(scope), std::unexpected(Failure::documentChanged()));
  const auto sent = methods();
  const auto call = std::ranges::find(sent, "Runtime.callFunctionOn");
  ASSERT_NE(call, sent.end());
  EXPECT_NE(std::find(call, sent.end(), "Page.getFrameTree"), sent.end());
  EXPECT_EQ(sent.back(), "Runtime.releaseObject");
  for (const auto& command : commands()) {
    if (command.method == "DOM.resolveNode") {
      EXPECT_EQ(command.parameters, Json(JsonObject{{"backendNodeId", 31}, {"executionContextId", 7}}));
    }
    if (command.method == "Runtime.callFunctionOn") {
      EXPECT_EQ(*command.parameters.findString("functionDeclaration"), checkedControlScriptFor(true));
    }
  }
}

TEST(CheckedControlObservationAnswer, TakesOnlyASupportedControlOfAKnownKindAndState) {
  const auto with = [](std::string_view member, Json value) {
    auto state = switchState();
    state[std::string(member)] = std::move(value);
    return scriptAnswer(state);
  };
  const auto without = [](std::string_view member) {
    auto state = switchState();
    state.erase(std::string(member));
    return scriptAnswer(state);
  };
  struct Case {
    const char* name;
    Json answer;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"a switch", scriptAnswer(switchState()), true},
      {"a native checkbox", with("kind", "nativeCheckbox"), true},
      {"checked and true", scriptAnswer([] {
         auto state = switchState();
         state["checked"] = true;
         state["rawChecked"] = "true";
         return state;
       }()),
       true},
      {"not supported", with("supported", false), false},
      {"supported missing", without("supported"), false},
      {"an unknown kind", with("kind", "ariaToggle"), false},
      {"no kind", with("kind", nullptr), false},
      {"a raw state of another case", with("rawChecked", "TRUE"), false},
      {"a raw state not a string", with("rawChecked", true), false},
      {"checked as text", with("checked", "false"), false},
      {"indeterminate missing", without("nativeIndeterminate"), false},
      {"disabled null", with("disabled", nullptr), false},
      {"visible missing", without("visible"), false},
      {"an exception beside the value",
       JsonObject{{"result", JsonObject{{"value", switchState()}}}, {"exceptionDetails", JsonObject{}}}, false},
      {"a value that is not an object", scriptAnswer("checked"), false},
      {"no result", JsonObject{{"value", switchState()}}, false},
      {"not an object", Json(JsonArray{}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto control = parseCheckedControlObservation(c.answer);
    EXPECT_EQ(control.has_value(), c.accepted);
    if (!control) {
      EXPECT_EQ(control.error(), checkedFailure(BrowserPageSetCheckedFailureKind::unsupportedElement,
                                                "role locator does not resolve to a checked control"));
    }
  }
}

}  // namespace
}  // namespace browser_provider
