// Strict element resolution and frame plans in chromium: the fixture pages of two sites, so frames of the
// tab's process and of others, a shadow tree, duplicated buttons and elements that come later.
#include "browser_provider/locator/resolution/locator_element_resolution.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "browser_provider/locator/frame_scope/testing/locator_frame_page_bed.hpp"
#include "browser_provider/locator/resolution/frame_plan_resolution.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"

namespace browser_provider {
namespace {

using namespace std::chrono_literals;
using foundation::Json;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;
using ResolutionKind = BrowserLocatorResolutionFailureKind;
using Session = CorvaneZurireviDebuggerPageSession;
using LocatedOutcome = std::expected<BrowserPageLocatedElement, Failure>;

constexpr std::string_view kResolutionMethod = "browser.locator.click";

BrowserLocatorPlan resolutionPlan(std::string_view text) {
  auto value = decodeBrowserProgramJSON(text);
  EXPECT_TRUE(value) << text;
  return BrowserLocatorPlan{value.value_or(BrowserProgramJSONValue())};
}

class LocatorResolutionBed : public testing::LocatorFramePageBed {
 protected:
  Failure resolutionFailure(ResolutionKind kind, std::string evidence) const {
    return Failure::locatorResolutionFailed(std::string(kResolutionMethod), kind, std::move(evidence),
                                            target().jsonValue());
  }

  LocatedOutcome resolve(std::string_view plan, std::chrono::milliseconds timeout = 2s,
                  const std::optional<BrowserPageMainFrame>& expected = std::nullopt) {
    return run([&](Session& s) {
      return resolveLocatorElement(s, target(), kResolutionMethod, resolutionPlan(plan), clock_.now() + timeout,
                                   expected);
    });
  }

  // The id attribute of the element a located element names, read through its backend node in its frame.
  std::string idOf(const BrowserPageLocatedElement& element) {
    auto id = run([&](Session& s) -> std::expected<std::string, Failure> {
      BrowserLocatorFrameRoute route;
      if (element.frameScope) {
        auto found = resolveFrameRoute(s, *element.frameScope, element.frameScope->entries.size() - 1);
        if (!found) return std::unexpected(found.error());
        route = *found;
      }
      auto object = s.sendCommand("DOM.resolveNode", JsonObject{{"backendNodeId", element.backendDOMNodeID}},
                                  std::nullopt, {}, route);
      if (!object) return std::unexpected(object.error());
      const auto objectID = *object->find("object")->findString("objectId");
      auto called = s.sendCommand("Runtime.callFunctionOn",
                                  JsonObject{{"objectId", objectID},
                                             {"functionDeclaration", "function() { return this.id; }"},
                                             {"returnByValue", true}},
                                  std::nullopt, {}, route);
      (void)s.sendCommand("Runtime.releaseObject", JsonObject{{"objectId", objectID}}, std::nullopt, {}, route);
      if (!called) return std::unexpected(called.error());
      return *called->find("result")->findString("value");
    });
    EXPECT_TRUE(id) << (id ? "" : id.error().code());
    return id.value_or("");
  }

  BrowserPageMainFrame mainFrame() {
    auto frame = run([](Session& s) { return fetchFrameTree(s); });
    EXPECT_TRUE(frame);
    return frame.value_or(BrowserPageMainFrame{});
  }
};

class LocatorResolutionPageBed : public LocatorResolutionBed {
 protected:
  void SetUp() override { openPage("locator_resolution.html"); }
};

TEST_F(LocatorResolutionPageBed, ResolvesOneElementWithItsNodeAndTheBrowsersIdentityShadowTreesIncluded) {
  struct Case {
    const char* plan;
    const char* id;
    const char* role;
    const char* name;
  };
  const Case cases[] = {
      {R"({"kind":"role","role":"button","name":"Publish"})", "publish", "button", "Publish"},
      {R"({"kind":"css","selector":"#query"})", "query", "textbox", "Search"},
      // Only an open shadow root holds this one; its nth-of-type path would not find it from the document.
      {R"({"kind":"role","role":"button","name":"Shadow action"})", "inside", "button", "Shadow action"},
  };
  const auto shown = mainFrame();
  for (const Case& test : cases) {
    SCOPED_TRACE(test.plan);
    auto located = resolve(test.plan);
    ASSERT_TRUE(located) << located.error().code() << " " << encodedData(located.error().detailsJSON()).value_or("");
    EXPECT_EQ(idOf(*located), test.id);
    EXPECT_EQ(located->role, test.role);
    EXPECT_EQ(located->name, test.name);
    EXPECT_FALSE(located->accessibilityNodeID.empty());
    EXPECT_EQ(located->mainFrame, shown);
    EXPECT_FALSE(located->frameScope);
  }
}

TEST_F(LocatorResolutionPageBed, StrictnessMissesAndChangedDocumentsEndTheCall) {
  const auto started = clock_.now();
  EXPECT_EQ(resolve(R"({"kind":"role","role":"button","name":"Save"})", 20s),
            std::unexpected(
                resolutionFailure(ResolutionKind::strictMatchViolation, "locator resolved to multiple elements")));
  // Not polled: the first attempt decides, however far the deadline.
  EXPECT_LT(clock_.now() - started, 10s);

  // A deadline already past still gets its one attempt.
  EXPECT_EQ(resolve(R"({"kind":"css","selector":"#missing"})", -5s),
            std::unexpected(resolutionFailure(ResolutionKind::notFound, "locator matched no element before timeout")));

  auto other = mainFrame();
  other.loaderID += "-before";
  EXPECT_EQ(resolve(R"({"kind":"css","selector":"#publish"})", 2s, other), std::unexpected(Failure::documentChanged()));
  // A page error other than the strict one is the evaluation's failure code.
  EXPECT_EQ(resolve(R"({"kind":"css","selector":"#publish["})"),
            std::unexpected(
                resolutionFailure(ResolutionKind::observationInvalid, "browserProgram.pageWaitObservationInvalid")));
}

TEST_F(LocatorResolutionPageBed, AnElementInsertedLaterIsFoundByTheFirstAttemptAfterIt) {
  evaluateInPage(
      "setTimeout(() => { const b = document.createElement('button'); b.id = 'late'; b.textContent = 'Later';"
      " document.getElementById('later').append(b); }, 300); true");
  const auto started = clock_.now();
  auto located = resolve(R"({"kind":"role","role":"button","name":"Later"})", 5s);
  ASSERT_TRUE(located) << located.error().code();
  EXPECT_GE(clock_.now() - started, 250ms);
  EXPECT_LT(clock_.now() - started, 3s);
  EXPECT_EQ(idOf(*located), "late");
}

// The page's own session on the browser's pipe, beside the page sessions under test, for changing the page
// while a resolution is under way.
std::string sideSessionOf(testing::ChromiumDebuggingPipe& browser, std::string_view title) {
  auto targets = browser.command("Target.getTargets", JsonObject{});
  EXPECT_TRUE(targets);
  for (const auto& info : *targets->find("targetInfos")->ifArray()) {
    const auto* shown = info.findString("title");
    if (shown == nullptr || *shown != title) continue;
    auto attached = browser.command("Target.attachToTarget",
                                    JsonObject{{"targetId", *info.findString("targetId")}, {"flatten", true}});
    EXPECT_TRUE(attached);
    return attached ? *attached->findString("sessionId") : "";
  }
  ADD_FAILURE() << title << " has no tab";
  return "";
}

TEST_F(LocatorResolutionPageBed, ADomChangeAfterTheEvaluationCannotPutAnotherElementInPlace) {
  evaluateInPage("document.title = 'changed under the resolution'; true");
  const auto side = sideSessionOf(*browser_, "changed under the resolution");
  // Between the page's answer and the node read from it, a button of the same tag comes first in its parent.
  auto scripted = this->scripted([&](const testing::ScriptedPageCommand& command)
                                     -> std::optional<testing::ScriptedPageCommands::Answer> {
    if (command.method == "Runtime.getProperties") {
      (void)browser_->command("Runtime.evaluate",
                              JsonObject{{"expression",
                                          "const b = document.createElement('button'); b.id = 'impostor';"
                                          " document.body.prepend(b); true"}},
                              side);
    }
    return std::nullopt;
  });
  auto located = run(
      [&](Session& s) {
        return resolveLocatorElement(s, target(), kResolutionMethod,
                                     resolutionPlan(R"({"kind":"css","selector":"#publish"})"), clock_.now() + 2s);
      },
      &scripted);
  ASSERT_TRUE(located) << located.error().code();
  EXPECT_EQ(idOf(*located), "publish");
  EXPECT_EQ(evaluateInPage("document.body.firstElementChild.id"), Json("impostor"));
  // Both remote objects of the answer were released on the way.
  EXPECT_EQ(std::ranges::count(scripted.methods(), "Runtime.releaseObject"), 2);
}

TEST_F(LocatorResolutionPageBed, AnswersNoPageGivesAreObservationFailures) {
  struct Case {
    const char* method;
    const char* answer;
    const char* evidence;
    long released;  // the remote objects released on the way out
  };
  const Case cases[] = {
      {"Runtime.evaluate", R"({"result":{"type":"object"}})", "locator resolution metadata invalid", 0},
      {"Runtime.getProperties", R"({"result":[]})", "locator resolution metadata invalid", 1},
      {"DOM.describeNode", R"({"node":{"backendNodeId":0}})", "locator backend node invalid", 2},
      {"DOM.describeNode", R"({"node":{"backendNodeId":18446744073709551615}})", "locator backend node invalid", 2},
      {"Runtime.releaseObject", R"({"released":true})", "Runtime.releaseObject response invalid", 2},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.method);
    auto scripted = this->scripted([&](const testing::ScriptedPageCommand& command)
                                       -> std::optional<testing::ScriptedPageCommands::Answer> {
      if (command.method != test.method) return std::nullopt;
      return *decodeBrowserProgramJSON(test.answer);
    });
    auto located = run(
        [&](Session& s) {
          return resolveLocatorElement(s, target(), kResolutionMethod,
                                       resolutionPlan(R"({"kind":"css","selector":"#publish"})"), clock_.now() + 2s);
        },
        &scripted);
    ASSERT_FALSE(located);
    EXPECT_EQ(located.error().innermostFailure(), resolutionFailure(ResolutionKind::observationInvalid, test.evidence));
    // Whatever failed, every remote object the answer gave was released.
    EXPECT_EQ(std::ranges::count(scripted.methods(), "Runtime.releaseObject"), test.released);
  }
}

class LocatorFramePlanBed : public LocatorResolutionBed {
 protected:
  void SetUp() override { openPage("locator_frames.html"); }

  std::expected<BrowserLocatorPlanFrames, Failure> split(std::string_view plan, PageSessionConnection* via = nullptr) {
    return run(
        [&](Session& s) {
          return resolvePlanFrames(s, target(), kResolutionMethod, resolutionPlan(plan).value, clock_.now() + 3s);
        },
        via);
  }
};

TEST_F(LocatorFramePlanBed, FramePlansResolveEachOwnerAndRouteEachFrame) {
  struct Case {
    std::vector<std::string> owners;
    const char* plan;
  };
  const Case cases[] = {
      {{"#same"},
       R"({"kind":"frame","frames":[{"kind":"css","selector":"#same"}],)"
       R"("inner":{"kind":"css","selector":"#child-button"}})"},
      {{"#rotated"},
       R"({"kind":"frame","frames":[{"kind":"css","selector":"#rotated"}],)"
       R"("inner":{"kind":"role","role":"button","name":"Go"}})"},
      {{"#cross", "#nested"},
       R"({"kind":"frame","frames":[{"kind":"css","selector":"#cross"},{"kind":"css","selector":"#nested"}],)"
       R"("inner":{"kind":"role","role":"button","name":"Go"}})"},
      {{}, R"({"kind":"frame","frames":[],"inner":{"kind":"css","selector":"#top-button"}})"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.plan);
    auto frames = split(test.plan);
    ASSERT_TRUE(frames) << testing::failureReason(frames.error());
    auto live = run([&](Session& s) { return testing::liveFrameScope(s, test.owners); });
    ASSERT_TRUE(live) << testing::failureReason(live.error());
    ASSERT_TRUE(frames->scope);
    EXPECT_EQ(*frames->scope, *live);
    EXPECT_EQ(frames->plan, *resolutionPlan(test.plan).value.find("inner"));
    const auto& entries = frames->scope->entries;
    for (std::size_t index = 1; index < entries.size(); ++index) {
      const auto& entry = entries[index];
      const auto& parent = entries[index - 1];
      EXPECT_EQ(entry.ownerSessionID, parent.sessionID) << index;
      if (live->entries[index].attachmentID) {
        // Out of process: a flat session of its own (each page session attaches its own) and its target.
        EXPECT_TRUE(entry.sessionID && entry.sessionID != parent.sessionID) << index;
        EXPECT_TRUE(entry.targetID && entry.attachmentID) << index;
      } else {
        EXPECT_EQ(entry.sessionID, parent.sessionID) << index;
        EXPECT_EQ(entry.targetID, parent.targetID) << index;
        EXPECT_FALSE(entry.attachmentID) << index;
      }
    }
  }
  // The element inside a cross-site frame resolves with its frame path.
  auto located = run([&](Session& s) {
    return resolveLocatorElement(s, target(), kResolutionMethod, resolutionPlan(cases[1].plan), clock_.now() + 3s);
  });
  ASSERT_TRUE(located) << located.error().code();
  ASSERT_TRUE(located->frameScope);
  EXPECT_EQ(located->frameScope->entries.size(), 2u);
  EXPECT_EQ(idOf(*located), "child-button");
  EXPECT_EQ(located->name, "Go");

  // A scope given by the caller is used as it is: the plan is relative to its last frame.
  auto within = run([&](Session& s) -> LocatedOutcome {
    auto scope = testing::liveFrameScope(s, {"#cross", "#nested-cross"});
    if (!scope) return std::unexpected(scope.error());
    return resolveLocatorElement(s, target(), kResolutionMethod,
                                 resolutionPlan(R"({"kind":"css","selector":"#child-input"})"), clock_.now() + 3s,
                                 std::nullopt, *scope);
  });
  ASSERT_TRUE(within) << within.error().code();
  EXPECT_EQ(within->frameScope->entries.size(), 3u);
  EXPECT_EQ(idOf(*within), "child-input");
  auto empty = run([&](Session& s) {
    return resolveLocatorElement(s, target(), kResolutionMethod, resolutionPlan(R"({"kind":"css","selector":"b"})"),
                                 clock_.now() + 3s, std::nullopt, BrowserLocatorFrameScope{});
  });
  EXPECT_EQ(empty, std::unexpected(Failure::stalePageReference("frame-locator-empty-path")));
}

TEST_F(LocatorFramePlanBed, OtherPlansPassAsTheyAreAndBadFramePlansAreStale) {
  testing::ScriptedPageCommands noting([](const testing::ScriptedPageCommand&) { return std::nullopt; }, &*chromium_);
  for (const char* plain : {R"({"kind":"css","selector":"iframe"})", R"({"kind":"Frame","frames":[]})",
                            R"({"frames":[]})", R"({"kind":7})", R"("frame")"}) {
    auto frames = split(plain, &noting);
    ASSERT_TRUE(frames) << plain;
    EXPECT_EQ(frames->plan, resolutionPlan(plain).value) << plain;
    EXPECT_FALSE(frames->scope) << plain;
  }
  EXPECT_TRUE(noting.commands.empty()) << noting.methods().front();

  struct Case {
    const char* plan;
    const char* reason;
  };
  const Case cases[] = {
      {R"({"kind":"frame","frames":{"kind":"css","selector":"#same"},"inner":{"kind":"css","selector":"b"}})",
       "frame-locator-plan-invalid"},
      {R"({"kind":"frame","frames":[{"kind":"css","selector":"#same"}]})", "frame-locator-plan-invalid"},
      {R"({"kind":"frame","frames":[{"kind":"css","selector":"#top-button"}],"inner":{"kind":"css","selector":"b"}})",
       "frame-locator-owner-not-frame"},
  };
  for (const Case& test : cases) {
    auto frames = split(test.plan);
    ASSERT_FALSE(frames) << test.plan;
    EXPECT_EQ(testing::failureReason(frames.error()), test.reason) << test.plan;
  }
  // Owners are resolved strictly: two iframes match.
  auto frames = split(R"({"kind":"frame","frames":[{"kind":"css","selector":"#same, #rotated"}],)"
                      R"("inner":{"kind":"css","selector":"b"}})");
  EXPECT_EQ(frames.error(),
            resolutionFailure(ResolutionKind::strictMatchViolation, "locator resolved to multiple elements"));
}

}  // namespace
}  // namespace browser_provider
