// The element object primitives on answers no page gives (wrong shapes, refused or thrown commands), each
// instance reporting its own case; the real page is element_objects_chromium_test.cpp.
#include "browser_provider/locator/element_objects/element_object_primitives.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "browser_provider/locator/frame_scope/testing/scripted_page_commands.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;
using Answer = testing::ScriptedPageCommands::Answer;
using FillKind = BrowserPageFillFailureKind;

Failure fillFailure(FillKind kind, std::string evidence, bool inputDispatched = false) {
  return Failure::pageFillFailed(kind, std::move(evidence), inputDispatched);
}

// A broker failure after the command was written, as the broker client reports it.
Failure writtenToBroker(Failure failure) {
  return Failure::inConnectionBroker(std::move(failure), "connection.call", true);
}

// One page session whose every DevTools answer is `answer`'s for its method; `answer` may throw.
class ScriptedElementBed : public ::testing::Test {
 protected:
  using Script = std::function<Answer(const testing::ScriptedPageCommand&)>;
  void script(Script answer) {
    connection_.emplace(
        [answer](const testing::ScriptedPageCommand& command) -> std::optional<Answer> { return answer(command); });
    session_.emplace(*connection_, clock_, BrowserPageTarget{"i", "c", 1}, CorvaneZurireviPageOperation::fill,
                     clock_.now() + std::chrono::seconds(5));
  }
  CorvaneZurireviDebuggerPageSession& session() { return *session_; }
  const std::vector<testing::ScriptedPageCommand>& commands() const { return connection_->commands; }

  foundation::VirtualClock clock_;
  std::optional<testing::ScriptedPageCommands> connection_;
  std::optional<CorvaneZurireviDebuggerPageSession> session_;
};

TEST_F(ScriptedElementBed, TakesOnlyAnObjectIDOfOneTo8192BytesFromDOMResolveNode) {
  const auto invalid =
      std::unexpected(fillFailure(FillKind::controlObservationInvalid, "DOM.resolveNode object invalid"));
  struct Case {
    const char* name;
    Json answer;
    std::expected<std::string, Failure> expected;
  };
  const std::vector<Case> cases = {
      {"8192 bytes", JsonObject{{"object", JsonObject{{"objectId", std::string(8192, 'o')}}}}, std::string(8192, 'o')},
      {"8193 bytes", JsonObject{{"object", JsonObject{{"objectId", std::string(8193, 'o')}}}}, invalid},
      {"empty", JsonObject{{"object", JsonObject{{"objectId", ""}}}}, invalid},
      {"a number", JsonObject{{"object", JsonObject{{"objectId", 7}}}}, invalid},
      {"no objectId", JsonObject{{"object", JsonObject{{"type", "object"}}}}, invalid},
      {"object not an object", JsonObject{{"object", "o-1"}}, invalid},
      {"no object", JsonObject{}, invalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    script([&](const auto&) -> Answer { return c.answer; });
    auto element = resolveElementObject(session(), fillElementObjects(), 31, std::nullopt);
    if (c.expected) {
      ASSERT_TRUE(element) << element.error().code();
      EXPECT_EQ(element->objectID, *c.expected);
    } else {
      EXPECT_EQ(element.error(), c.expected.error());
    }
    // A top-level element: resolved by its backend node id alone, on the tab's own session.
    ASSERT_EQ(commands().size(), 1u);
    EXPECT_EQ(commands()[0].parameters, Json(JsonObject{{"backendNodeId", 31}}));
    EXPECT_FALSE(commands()[0].sessionID);
  }
  // The command's own failure passes as it is; an empty scope is refused before anything is sent.
  script([](const auto&) -> Answer {
    return std::unexpected(Failure::debuggerCommandFailed("DOM.resolveNode", "-32000", "No node"));
  });
  EXPECT_EQ(resolveElementObject(session(), fillElementObjects(), 31, std::nullopt).error(),
            Failure::debuggerCommandFailed("DOM.resolveNode", "-32000", "No node"));
  script([](const auto&) -> Answer { return Json(JsonObject{}); });
  EXPECT_EQ(resolveElementObject(session(), fillElementObjects(), 31, BrowserLocatorFrameScope{}).error(),
            Failure::stalePageReference("frame-locator-empty-path"));
  EXPECT_TRUE(commands().empty());
}

TEST(ElementScriptResult, AcceptsOnlyAnObjectValueWithoutAnException) {
  const auto value = JsonObject{{"connected", true}};
  const auto invalid =
      std::unexpected(fillFailure(FillKind::controlObservationInvalid, "fill control response invalid"));
  struct Case {
    const char* name;
    Json response;
    std::expected<JsonObject, Failure> expected;
  };
  const std::vector<Case> cases = {
      {"an object value", JsonObject{{"result", JsonObject{{"type", "object"}, {"value", value}}}}, value},
      {"an exception beside a good result",
       JsonObject{{"result", JsonObject{{"value", value}}}, {"exceptionDetails", JsonObject{{"text", "boom"}}}},
       invalid},
      {"a string value", JsonObject{{"result", JsonObject{{"value", "text"}}}}, invalid},
      {"an array value", JsonObject{{"result", JsonObject{{"value", JsonArray{}}}}}, invalid},
      {"a null value", JsonObject{{"result", JsonObject{{"value", nullptr}}}}, invalid},
      {"no value", JsonObject{{"result", JsonObject{{"type", "undefined"}}}}, invalid},
      {"result not an object", JsonObject{{"result", "x"}}, invalid},
      {"an empty answer", JsonObject{}, invalid},
      {"an array answer", JsonArray{}, invalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readCallFunctionValue(fillElementObjects(), c.response, "fill control"), c.expected);
  }
  // Another instance, its own case and kind.
  EXPECT_EQ(readCallFunctionValue(selectElementObjects(), Json(JsonObject{}), "select control").error(),
            Failure::pageSelectFailed(BrowserPageSelectFailureKind::controlObservationInvalid,
                                      "select control response invalid", false, false, false));
}

TEST(ElementScriptAdaptation, AFrameScopedScriptTestsTheDocumentOfItsOwnWorld) {
  const std::string script =
      "function () { const view = this.ownerDocument.defaultView; "
      "return [!!view && view === view.top, view !== view.top]; }";
  EXPECT_EQ(adaptElementScript(script, false), script);
  EXPECT_EQ(adaptElementScript(script, true),
            "function () { const view = this.ownerDocument.defaultView; "
            "return [!!view && document === globalThis.document, document !== globalThis.document]; }");
}

TEST_F(ScriptedElementBed, FocusFailuresBecomeTheActionsFocusFailureUnlessCancelledOrAfterDispatch) {
  const ElementObject element{"object-1", std::nullopt, false};
  const auto unknown = Failure::outcomeUnknownAfterDispatch("browser.page.fill", "digest", "r", Json(JsonObject{}));
  struct Case {
    const char* name;
    Script answer;
    std::expected<void, Failure> expected;
  };
  const std::vector<Case> cases = {
      {"empty answer", [](const auto&) -> Answer { return Json(JsonObject{}); }, {}},
      {"an answer with a member",
       [](const auto&) -> Answer {
         return Json(JsonObject{{"ok", true}});
       },
       std::unexpected(
           fillFailure(FillKind::focusDispatchFailed, "DOM.focus: browserProgram.zurireviResponseInvalid"))},
      {"refused, inside the broker's context",
       [](const auto&) -> Answer {
         return std::unexpected(writtenToBroker(Failure::debuggerCommandFailed("DOM.focus", "-32000", "no")));
       },
       std::unexpected(writtenToBroker(
           fillFailure(FillKind::focusDispatchFailed, "DOM.focus: browserProgram.debuggerCommandFailed")))},
      {"cancelled", [](const auto&) -> Answer { return std::unexpected(writtenToBroker(Failure::programCancelled())); },
       std::unexpected(writtenToBroker(Failure::programCancelled()))},
      {"outcome unknown", [&](const auto&) -> Answer { return std::unexpected(unknown); }, std::unexpected(unknown)},
      {"thrown", [](const auto&) -> Answer { throw std::runtime_error("socket gone"); },
       std::unexpected(fillFailure(FillKind::focusDispatchFailed, "DOM.focus: unexpected focus dispatch failure"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    script(c.answer);
    EXPECT_EQ(focusElementObject(session(), fillElementObjects(), 31, std::nullopt, element), c.expected);
    // A top-level element is focused by its backend node id, on the tab's own session.
    ASSERT_EQ(commands().size(), 1u);
    EXPECT_EQ(commands()[0].method, "DOM.focus");
    EXPECT_EQ(commands()[0].parameters, Json(JsonObject{{"backendNodeId", 31}}));
    EXPECT_FALSE(commands()[0].sessionID);
  }
  // The key press names its own answer text.
  script([](const auto&) -> Answer { return Json(JsonObject{{"x", 1}}); });
  EXPECT_EQ(focusElementObject(session(), pressElementObjects(), 31, std::nullopt, element).error(),
            Failure::pagePressFailed(BrowserPagePressFailureKind::focusDispatchFailed,
                                     "DOM.focus: browserProgram.zurireviResponseInvalid", false, false));
}

TEST_F(ScriptedElementBed, ReleaseFailuresAreReturnedAsTheActionsCleanupFailure) {
  const ElementObject element{"object-1", std::string("flat-7"), true};
  const auto ownFailure = fillFailure(FillKind::objectCleanupFailed, "earlier");
  struct Case {
    const char* name;
    Script answer;
    std::optional<Failure> expected;
  };
  const std::vector<Case> cases = {
      {"empty answer", [](const auto&) -> Answer { return Json(JsonObject{}); }, std::nullopt},
      {"an answer with a member",
       [](const auto&) -> Answer {
         return Json(JsonObject{{"released", true}});
       },
       fillFailure(FillKind::objectCleanupFailed, "Runtime.releaseObject response invalid")},
      {"refused, inside the broker's context",
       [](const auto&) -> Answer {
         return std::unexpected(writtenToBroker(Failure::debuggerCommandFailed("R", "1", "m")));
       },
       writtenToBroker(fillFailure(FillKind::objectCleanupFailed, "browserProgram.debuggerCommandFailed"))},
      {"already the action's own case",
       [&](const auto&) -> Answer { return std::unexpected(writtenToBroker(ownFailure)); },
       writtenToBroker(ownFailure)},
      {"cancelled", [](const auto&) -> Answer { return std::unexpected(Failure::programCancelled()); },
       Failure::programCancelled()},
      {"thrown", [](const auto&) -> Answer { throw std::runtime_error("socket gone"); },
       fillFailure(FillKind::objectCleanupFailed, "unexpected Runtime.releaseObject failure")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    script(c.answer);
    EXPECT_EQ(releaseElementObject(session(), fillElementObjects(), element), c.expected);
    // Released on the route it was resolved on.
    ASSERT_EQ(commands().size(), 1u);
    EXPECT_EQ(commands()[0].parameters, Json(JsonObject{{"objectId", "object-1"}}));
    EXPECT_EQ(commands()[0].sessionID, "flat-7");
  }
}

TEST(ElementObjectRelease, AReleaseFailureNeverHidesTheBodysFailure) {
  const auto body = fillFailure(FillKind::readOnly, "DOM control is read-only");
  const auto release =
      writtenToBroker(fillFailure(FillKind::objectCleanupFailed, "browserProgram.debuggerCommandFailed"));
  const auto cleanupAfter = [&](Failure cause) {
    return Failure::withCleanupFailure(std::move(cause), "Runtime.releaseObject", release);
  };
  using Observed = std::expected<int, Failure>;
  EXPECT_EQ(mergeObservationRelease(Observed(7), std::nullopt), Observed(7));
  EXPECT_EQ(mergeObservationRelease(Observed(7), release), Observed(std::unexpected(release)));
  EXPECT_EQ(mergeObservationRelease(Observed(std::unexpected(body)), std::nullopt), Observed(std::unexpected(body)));
  EXPECT_EQ(mergeObservationRelease(Observed(std::unexpected(body)), release),
            Observed(std::unexpected(cleanupAfter(body))));

  using Acted = std::expected<void, Failure>;
  struct Case {
    const char* name;
    ElementObjectInstance instance;
    Acted body;
    std::optional<Failure> release;
    bool inputDispatched;
    Acted expected;
  };
  const auto selectCleanup = Failure::pageSelectFailed(BrowserPageSelectFailureKind::objectCleanupFailed,
                                                       "browserProgram.pageFillFailed", true, true, true);
  const auto unknown = Failure::outcomeUnknownAfterDispatch("browser.page.fill", "digest", "r", Json(JsonObject{}));
  const std::vector<Case> cases = {
      {"both succeeded", fillElementObjects(), {}, std::nullopt, true, {}},
      {"body failed, released", fillElementObjects(), std::unexpected(body), std::nullopt, false,
       std::unexpected(body)},
      {"both failed", fillElementObjects(), std::unexpected(body), release, false, std::unexpected(cleanupAfter(body))},
      {"fill released after input",
       fillElementObjects(),
       {},
       release,
       true,
       std::unexpected(cleanupAfter(
           writtenToBroker(fillFailure(FillKind::objectCleanupFailed, "browserProgram.pageFillFailed", true))))},
      {"fill released before input",
       fillElementObjects(),
       {},
       release,
       false,
       std::unexpected(
           cleanupAfter(writtenToBroker(fillFailure(FillKind::objectCleanupFailed, "browserProgram.pageFillFailed"))))},
      {"select: every event counted as sent",
       selectElementObjects(),
       {},
       release,
       false,
       std::unexpected(cleanupAfter(writtenToBroker(selectCleanup)))},
      {"press: the release failure as it is", pressElementObjects(), {}, release, true, std::unexpected(release)},
      {"an outcome-unknown release stays the cause",
       fillElementObjects(),
       {},
       unknown,
       true,
       std::unexpected(Failure::withCleanupFailure(unknown, "Runtime.releaseObject", unknown))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mergeActionRelease(c.instance, c.body, c.release, c.inputDispatched), c.expected);
  }
}

TEST_F(ScriptedElementBed, EachInstanceReportsItsOwnCaseAndTheScrollOneTakesNoFrameScope) {
  const BrowserLocatorFrameScope scope{{{"M", "L-M", {}, {}, {}, {}, {}, {}}}};
  const auto invalid = [](const Json&) -> Answer { return Json(JsonObject{}); };
  struct Case {
    const char* name;
    ElementObjectInstance instance;
    Failure expected;
  };
  const std::vector<Case> cases = {
      {"press", pressElementObjects(),
       Failure::pagePressFailed(BrowserPagePressFailureKind::focusVerificationFailed, "DOM.resolveNode object invalid",
                                false, false)},
      {"click, scrolled", clickElementObjects(true),
       Failure::pageClickFailed(BrowserPageClickFailureKind::geometryInvalid, "DOM.resolveNode object invalid", true,
                                false)},
      // Last: its commands are looked at below.
      {"scroll, with the caller's flags", scrollElementObjects({true, false, true}),
       Failure::pageScrollFailed(BrowserPageScrollFailureKind::geometryInvalid, "DOM.resolveNode object invalid", true,
                                 false, true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    script([&](const testing::ScriptedPageCommand& command) { return invalid(command.parameters); });
    const auto& scoped = c.instance.supportsFrameScope ? std::optional<BrowserLocatorFrameScope>() : scope;
    EXPECT_EQ(resolveElementObject(session(), c.instance, 5, scoped).error(), c.expected);
  }
  // The scroll instance resolved with its scope given: by backend node id alone, no world, no route.
  EXPECT_EQ(commands().size(), 1u);
  EXPECT_EQ(commands()[0].parameters, Json(JsonObject{{"backendNodeId", 5}}));
}

}  // namespace
}  // namespace browser_provider
