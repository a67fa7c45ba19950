// DOM captures in chromium behind a scripted connection, for the capture answers no page's script gives:
// each row replaces the main frame's capture answer (or another command's) and names the failure. Then the
// frame trees captures compare.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "browser_provider/locator/dom_references/dom_frame_capture.hpp"
#include "browser_provider/locator/frame_scope/testing/locator_frame_page_bed.hpp"
#include "browser_provider/visible_text/visible_text_projector.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using CaptureAnswerFailure = BrowserProgramFailure;
using CaptureAnswer = testing::ScriptedPageCommands::Answer;

Json captureAnswerOf(JsonObject value) {
  return JsonObject{{"result", JsonObject{{"type", "object"}, {"value", value}}}};
}

// A frame answer of `count` empty buttons, the counts the script would give, and `extra` members; the
// document's address is filled in when the answer is given.
JsonObject captureValueOf(std::size_t count, JsonObject extra = {}) {
  JsonArray blocks;
  std::int64_t characters = 0;
  for (std::size_t index = 0; index < count; ++index) {
    const auto localRef = "node-" + std::to_string(index + 1);
    characters += visibleTextMarkupLength("button", localRef, {}, "") + (index > 0 ? 1 : 0);
    blocks.push_back(JsonObject{{"localRef", localRef},
                                {"tagName", "button"},
                                {"text", ""},
                                {"attributes", JsonObject{}},
                                {"interactive", true},
                                {"bounds", JsonObject{{"x", 0}, {"y", 0}, {"width", 1}, {"height", 1}}}});
  }
  JsonObject value{{"schemaVersion", 1},
                   {"title", "t"},
                   {"viewport", JsonObject{{"x", 0}, {"y", 0}, {"width", 800}, {"height", 600}, {"scale", 1}}},
                   {"blocks", blocks},
                   {"examinedCandidateCount", static_cast<std::int64_t>(count)},
                   {"emittedElementCount", static_cast<std::int64_t>(count)},
                   {"serializedCharacters", characters},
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
  const auto url = pages_->url(stand_ins::kFixtureSiteA, "/pages/dom_references.html");
  const auto mainCapture = [url](Json value) {
    if (auto* answer = value.ifObject(); answer != nullptr && answer->contains("result")) {
      (*(*answer)["result"].ifObject())["value"].ifObject()->insert_or_assign("documentURL", url);
    }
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
  // The same-site frame's capture answer replaced by one cut short.
  const auto childURL = pages_->url(stand_ins::kFixtureSiteA, "/pages/dom_reference_child.html");
  const auto truncatedChild = [childURL, seen = std::make_shared<int>(0)](
                                  const testing::ScriptedPageCommand& command) -> std::optional<CaptureAnswer> {
    const auto* expression = command.parameters.findString("expression");
    if (command.method != "Runtime.evaluate" || expression == nullptr ||
        expression->find("includeFrameElements") == std::string::npos || (*seen)++ != 1) {
      return std::nullopt;
    }
    auto value =
        captureValueOf(1, {{"truncationReasons", JsonArray{"characterLimit"}}, {"frameElements", JsonArray{}}});
    value.insert_or_assign("documentURL", childURL);
    return CaptureAnswer(captureAnswerOf(std::move(value)));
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
      {"a truncated main frame ends the capture with it",
       mainCapture(captureAnswerOf(captureValueOf(1, {{"truncationReasons", JsonArray{"elementLimit"}}}))), "", 1},
      {"a truncated child frame", truncatedChild, "frame-projection-truncated"},
      {"an unknown truncation reason",
       mainCapture(captureAnswerOf(captureValueOf(1, {{"truncationReasons", JsonArray{"tooBig"}}}))),
       "visible-text-truncation-reason-invalid"},
      {"characters miscounted", mainCapture(captureAnswerOf(captureValueOf(2, {{"serializedCharacters", 70}}))),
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

}  // namespace
}  // namespace browser_provider
