// DOM captures in chromium behind a scripted connection, for the capture answers no page's script gives:
// each row replaces the main frame's capture answer (or another command's) and names the failure. Then the
// values captures leave: frame trees, and the node ids a registration of captures hands out.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "browser_provider/locator/dom_references/dom_frame_capture.hpp"
#include "browser_provider/locator/frame_scope/testing/locator_frame_page_bed.hpp"
#include "browser_provider/page_state/dom_capture/browser_dom_cua_reference_store.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using CaptureAnswerFailure = BrowserProgramFailure;
using CaptureAnswer = testing::ScriptedPageCommands::Answer;
using StoreCaptures = std::vector<BrowserDOMCUAFrameCapture>;

Json captureAnswerOf(JsonObject value) {
  return JsonObject{{"result", JsonObject{{"type", "object"}, {"value", value}}}};
}

// A frame answer of `count` candidates "x", the counts the script would give, and `extra` members.
JsonObject captureValueOf(std::size_t count, JsonObject extra = {}) {
  JsonArray candidates;
  for (std::size_t index = 0; index < count; ++index) {
    candidates.push_back(JsonObject{{"localRef", "node-" + std::to_string(index + 1)},
                                    {"role", "button"},
                                    {"text", ""},
                                    {"line", "x"},
                                    {"interactive", true},
                                    {"bounds", JsonObject{{"x", 0}, {"y", 0}, {"width", 1}, {"height", 1}}}});
  }
  JsonObject value{{"title", "t"},
                   {"viewport", JsonObject{{"x", 0}, {"y", 0}, {"width", 800}, {"height", 600}, {"scale", 1}}},
                   {"candidates", candidates},
                   {"examinedCandidateCount", static_cast<std::int64_t>(count)},
                   {"serializedCharacters", static_cast<std::int64_t>(count == 0 ? 0 : 2 * count - 1)},
                   {"truncationReasons", JsonArray{}}};
  for (auto& [name, member] : extra) value[name] = member;
  return value;
}

JsonObject frameElementOf(const std::string& localRef, double x, double y) {
  return {{"localRef", localRef},
          {"bounds", JsonObject{{"x", x}, {"y", y}, {"width", 400}, {"height", 200}}},
          {"size", JsonObject{{"width", 400}, {"height", 200}}}};
}

class DomCaptureAnswersBed : public testing::LocatorFramePageBed {
 protected:
  void SetUp() override { openPage("dom_references.html"); }

  // The reference the page-side map gives the same-site frame's owner, after a real capture.
  std::string sameFrameOwnerReference() {
    EXPECT_TRUE(run([](CorvaneZurireviDebuggerPageSession& s) { return captureDOMCUAFrames(s); }));
    auto found = run([](CorvaneZurireviDebuggerPageSession& s) -> std::expected<std::string, CaptureAnswerFailure> {
      auto tree = s.sendCommand("Page.getFrameTree", JsonObject{});
      if (!tree) return std::unexpected(tree.error());
      auto context = createDOMCUAWorld(s, *tree->find("frameTree")->find("frame")->findString("id"), "test");
      if (!context) return std::unexpected(context.error());
      auto answer = evaluateInDOMCUAWorld(
          s, *context,
          "globalThis.__corvane_talvo_dom_cua_state_v1.references.get(document.getElementById('same'))");
      if (!answer) return std::unexpected(answer.error());
      return *answer->find("result")->findString("value");
    });
    EXPECT_TRUE(found);
    return found.value_or("");
  }
};

TEST_F(DomCaptureAnswersBed, UnusableAnswersFailTheCaptureAndUsableOnesEndTheFrame) {
  const auto owner = sameFrameOwnerReference();
  struct Row {
    const char* name;
    std::function<std::optional<CaptureAnswer>(const testing::ScriptedPageCommand&)> answer;
    // Empty: the capture succeeds with `frames` frames.
    std::string evidence;
    std::size_t frames = 0;
  };
  const auto mainCapture = [](Json value) {
    return [value, seen = std::make_shared<int>(0)](const testing::ScriptedPageCommand& command)
               -> std::optional<CaptureAnswer> {
      const auto* expression = command.parameters.findString("expression");
      if (command.method != "Runtime.evaluate" || expression == nullptr ||
          expression->find("includeFrameElements") == std::string::npos || (*seen)++ > 0) {
        return std::nullopt;
      }
      return CaptureAnswer(value);
    };
  };
  const Row rows[] = {
      {"no frame list on a page with frames", mainCapture(captureAnswerOf(captureValueOf(1))),
       "frame-elements-invalid"},
      {"an empty frame list", mainCapture(captureAnswerOf(captureValueOf(1, {{"frameElements", JsonArray{}}}))), "",
       1},
      {"an owner outside the viewport is skipped",
       mainCapture(captureAnswerOf(captureValueOf(0, {{"frameElements", JsonArray{frameElementOf(owner, 0, 900)}}}))),
       "", 1},
      {"a frame element of other keys",
       mainCapture(captureAnswerOf(captureValueOf(
           0, {{"frameElements", JsonArray{JsonObject{{"localRef", owner}, {"bounds", JsonObject{}}}}}}))),
       "frame-element-shape-invalid"},
      {"an unknown reference",
       mainCapture(
           captureAnswerOf(captureValueOf(0, {{"frameElements", JsonArray{frameElementOf("node-999", 0, 0)}}}))),
       "frame-element-reference-stale"},
      {"the same frame twice",
       mainCapture(captureAnswerOf(captureValueOf(
           0, {{"frameElements", JsonArray{frameElementOf(owner, 20, 100), frameElementOf(owner, 20, 100)}}}))),
       "frame-cycle-or-duplicate"},
      {"all elements spent before a frame, even an unseen one",
       mainCapture(captureAnswerOf(captureValueOf(200, {{"frameElements", JsonArray{frameElementOf(owner, 0, 900)}}}))),
       "frame-capture-budget-exhausted"},
      {"a truncated frame",
       mainCapture(captureAnswerOf(captureValueOf(1, {{"truncationReasons", JsonArray{"elementLimit"}}}))),
       "frame-projection-truncated"},
      {"an unknown truncation reason",
       mainCapture(captureAnswerOf(captureValueOf(1, {{"truncationReasons", JsonArray{"tooBig"}}}))),
       "visible-text-truncation-reason-invalid"},
      {"characters miscounted", mainCapture(captureAnswerOf(captureValueOf(2, {{"serializedCharacters", 2}}))),
       "visible-text-character-accounting-invalid"},
      {"an exception", mainCapture(Json(JsonObject{{"exceptionDetails", JsonObject{}}})),
       "runtime-result-shape-invalid"},
      {"no world",
       [](const testing::ScriptedPageCommand& command) -> std::optional<CaptureAnswer> {
         if (command.method != "Page.createIsolatedWorld") return std::nullopt;
         return CaptureAnswer(Json(JsonObject{{"executionContextId", 0}}));
       },
       "isolated-world-context-invalid"},
      {"an unacknowledged release of the owner",
       [](const testing::ScriptedPageCommand& command) -> std::optional<CaptureAnswer> {
         if (command.method != "Runtime.releaseObject") return std::nullopt;
         return CaptureAnswer(Json(JsonObject{{"released", true}}));
       },
       "frame-object-release-ack-invalid"},
      {"describe and release both failing",
       [](const testing::ScriptedPageCommand& command) -> std::optional<CaptureAnswer> {
         if (command.method != "Runtime.releaseObject" && command.method != "DOM.describeNode") return std::nullopt;
         return std::unexpected(CaptureAnswerFailure::documentChanged());
       },
       "frame-describe-failed: browserProgram.documentChanged; cleanup-failed: browserProgram.documentChanged"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto connection = scripted(row.answer);
    auto captures = run([](CorvaneZurireviDebuggerPageSession& s) { return captureDOMCUAFrames(s); }, &connection);
    if (row.evidence.empty()) {
      ASSERT_TRUE(captures) << testing::failureReason(captures.error());
      EXPECT_EQ(captures->size(), row.frames);
      continue;
    }
    ASSERT_FALSE(captures);
    ASSERT_EQ(captures.error().kind(), CaptureAnswerFailure::Case::pageSnapshotInvalid) << captures.error().code();
    EXPECT_EQ(captures.error().payloadAs<SnapshotInvalidPayload>().evidence, row.evidence);
  }
}

TEST(DomCaptureFrameTree, TreesDifferingOnlyInAUrlAreEqual) {
  const auto tree = [](std::string url, std::string loader, std::optional<std::string> parent) {
    return BrowserDOMCUAFrameTree{{{{"main", "L0", "http://a.test/", true}, std::nullopt},
                                   {{"child", std::move(loader), std::move(url), false}, std::move(parent)}}};
  };
  EXPECT_EQ(tree("http://a.test/1", "L1", "main"), tree("http://a.test/2#x", "L1", "main"));
  EXPECT_NE(tree("http://a.test/1", "L1", "main"), tree("http://a.test/1", "L2", "main"));
  EXPECT_NE(tree("http://a.test/1", "L1", "main"), tree("http://a.test/1", "L1", std::nullopt));
  auto longer = tree("http://a.test/1", "L1", "main");
  longer.entries.push_back(longer.entries.back());
  EXPECT_NE(longer, tree("http://a.test/1", "L1", "main"));
}

const BrowserPageTarget kStoreTab{"instance-1", "connection-1", 7};

JsonObject storeCandidate(const std::string& localRef, bool interactive = true) {
  return {{"localRef", localRef}, {"role", "button"}, {"text", localRef}, {"interactive", interactive}};
}

BrowserDOMCUAFrameCapture storeMainCapture(const std::string& loader, JsonArray candidates) {
  BrowserDOMCUAFrameCapture capture;
  capture.projection.frame = {"main", loader, "http://site-a.test/", true};
  capture.projection.viewport = {{"x", 0}, {"y", 0}, {"width", 800}, {"height", 600}, {"scale", 1}};
  capture.projection.candidates = std::move(candidates);
  capture.path = {{"main", loader, std::nullopt, std::nullopt, std::nullopt}};
  return capture;
}

BrowserDOMCUAFrameCapture storeChildCapture(const std::string& mainLoader, JsonArray candidates) {
  BrowserDOMCUAFrameCapture capture;
  capture.projection.frame = {"child", "child-loader", "http://site-a.test/child", false};
  capture.projection.candidates = std::move(candidates);
  capture.path = {{"main", mainLoader, std::nullopt, std::nullopt, std::nullopt},
                  {"child", "child-loader", "main", 400.0, 200.0}};
  return capture;
}

std::vector<std::string> nodeIDsOf(const JsonArray& elements) {
  std::vector<std::string> ids;
  for (const auto& element : elements) ids.push_back(*element.findString("node_id"));
  return ids;
}

std::string storeEvidence(const BrowserProgramFailure& failure) {
  if (failure.kind() == BrowserProgramFailure::Case::pageSnapshotInvalid) {
    return failure.payloadAs<SnapshotInvalidPayload>().evidence;
  }
  return failure.payloadAs<std::string>();
}

TEST(BrowserDOMCUAReferenceStore, KeepsIdsWithinADocumentAndStartsAgainForANewOne) {
  BrowserDOMCUAReferenceStore store;
  auto first = store.registerCaptures(
      "session-1", kStoreTab,
      {storeMainCapture("loader-1", {storeCandidate("node-1"), storeCandidate("node-2")}),
       storeChildCapture("loader-1", {storeCandidate("node-1")})});
  ASSERT_TRUE(first) << storeEvidence(first.error());
  EXPECT_EQ(nodeIDsOf(*first), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(*(*first)[0].findString("text"), "node-1");
  auto inner = store.resolveNode("session-1", kStoreTab, "3");
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->frameID, "child");
  EXPECT_EQ(inner->localReference, "node-1");
  EXPECT_EQ(inner->framePath.size(), 2U);
  EXPECT_TRUE(store.resolveNode("session-1", kStoreTab, "1")->framePath.empty());

  // The second element went away, a new one came: the others keep their ids, the gone one resolves no more.
  auto second = store.registerCaptures(
      "session-1", kStoreTab, {storeMainCapture("loader-1", {storeCandidate("node-3"), storeCandidate("node-1")})});
  ASSERT_TRUE(second);
  EXPECT_EQ(nodeIDsOf(*second), (std::vector<std::string>{"4", "1"}));
  const auto gone = store.resolveNode("session-1", kStoreTab, "2");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().kind(), BrowserProgramFailure::Case::stalePageReference);
  EXPECT_EQ(storeEvidence(gone.error()), "DOM node 2 is stale or missing");

  // Another document of the tab numbers from "1"; another session or tab never sees these ids.
  auto navigated =
      store.registerCaptures("session-1", kStoreTab, {storeMainCapture("loader-2", {storeCandidate("node-1")})});
  ASSERT_TRUE(navigated);
  EXPECT_EQ(nodeIDsOf(*navigated), (std::vector<std::string>{"1"}));
  EXPECT_EQ(store.resolveNode("session-1", kStoreTab, "1")->loaderID, "loader-2");
  EXPECT_FALSE(store.resolveNode("session-2", kStoreTab, "1"));
  EXPECT_FALSE(store.resolveNode("session-1", BrowserPageTarget{"instance-1", "connection-1", 8}, "1"));
}

TEST(BrowserDOMCUAReferenceStore, RefusesARegistrationThatCannotBeTrustedAndKeepsWhatItHad) {
  struct Case {
    const char* name;
    StoreCaptures captures;
    const char* evidence;
  };
  auto wrongPath = storeChildCapture("loader-1", {storeCandidate("node-1")});
  wrongPath.path.front().frameID = "elsewhere";
  const std::vector<Case> cases = {
      {"nothing captured", {}, "child-frame-dom-cua-target-routing-unverified"},
      {"child frame first", {storeChildCapture("loader-1", {})}, "child-frame-dom-cua-target-routing-unverified"},
      {"path from another frame",
       {storeMainCapture("loader-1", {}), wrongPath},
       "child-frame-dom-cua-target-routing-unverified"},
      {"element not interactive",
       {storeMainCapture("loader-1", {storeCandidate("node-5", false)})},
       "invalid-node-identity"},
      {"element twice",
       {storeMainCapture("loader-1", {storeCandidate("node-5"), storeCandidate("node-5")})},
       "invalid-node-identity"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    BrowserDOMCUAReferenceStore store;
    ASSERT_TRUE(store.registerCaptures("session-1", kStoreTab, {storeMainCapture("loader-1", {storeCandidate("a")})}));
    auto refused = store.registerCaptures("session-1", kStoreTab, test.captures);
    ASSERT_FALSE(refused);
    EXPECT_EQ(storeEvidence(refused.error()), test.evidence);
    EXPECT_EQ(store.resolveNode("session-1", kStoreTab, "1")->localReference, "a");
  }
}

TEST(BrowserDOMCUAReferenceStore, NumbersFromOneAgainOnceADocumentHasHandedOutTooManyIds) {
  BrowserDOMCUAReferenceStore store;
  for (std::size_t round = 0; round <= kDOMCUAPublicIDsMaximum / 1000; ++round) {
    JsonArray candidates;
    for (std::size_t index = 0; index < 1000; ++index) {
      candidates.emplace_back(storeCandidate("node-" + std::to_string(round * 1000 + index)));
    }
    ASSERT_TRUE(store.registerCaptures("session-1", kStoreTab, {storeMainCapture("loader-1", candidates)}));
  }
  // 6,000 identities so far: the next read restarts, so "1" now names the element it lists first.
  auto restarted =
      store.registerCaptures("session-1", kStoreTab, {storeMainCapture("loader-1", {storeCandidate("x")})});
  ASSERT_TRUE(restarted);
  EXPECT_EQ(nodeIDsOf(*restarted), (std::vector<std::string>{"1"}));
  EXPECT_EQ(store.resolveNode("session-1", kStoreTab, "1")->localReference, "x");
}

}  // namespace
}  // namespace browser_provider
