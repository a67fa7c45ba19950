#include "app/computer_use/request_model/computer_capture.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/request_model/computer_action_evidence.hpp"
#include "app/computer_use/request_model/computer_target_window_liveness_failure.hpp"
#include "app/computer_use/request_model/computer_visual_step.hpp"
#include "app/computer_use/request_model/testing/json_text.hpp"

namespace wayfern {
namespace {

using wayfern::testing::json;
using wayfern::testing::text;
using Capture = ComputerCaptureFailure;

TEST(ComputerCaptureFailure, Renderings) {
  auto deadline = Capture::of(Capture::Case::captureDeadlineExceeded, 7);
  deadline.milliseconds = 3000;
  const std::pair<Capture, std::string> cases[] = {
      {Capture::of(Capture::Case::surfaceChanged, 7), R"({"error":"captureChanged","windowId":7})"},
      {deadline, R"({"deadlineMilliseconds":3000,"error":"captureDeadlineExceeded","windowId":7})"},
      {Capture::of(Capture::Case::artifactBudgetBusy), R"({"error":"artifactBudgetBusy"})"},
      {Capture::of(Capture::Case::windowRecordInvalid, 0, 4), R"({"error":"windowRecordInvalid","recordIndex":4})"},
      {Capture::of(Capture::Case::captureArtifactByteLimitExceeded, 0, 67108865),
       R"({"bytes":67108865,"error":"captureArtifactByteLimitExceeded"})"},
      {Capture::of(Capture::Case::artifactDirectoryUnavailable), R"({"error":"captureArtifactDirectoryUnavailable"})"},
      {Capture::of(Capture::Case::artifactWriteFailed, 3), R"({"error":"captureArtifactWriteFailed","windowId":3})"},
      {Capture::of(Capture::Case::capturePixelBudgetExceeded, 0, 9), R"({"error":"capturePixelBudgetExceeded","pixels":9})"},
  };
  for (const auto& [failure, expected] : cases) EXPECT_EQ(text(failure.jsonValue()), expected);
}

TEST(ComputerCaptureResult, RenderingAndPartialRecognition) {
  ComputerCaptureExecution execution;
  execution.target = {7, 100, {30, 40, 800, 600}, ComputerRelatedWindowKind::window, ComputerWindowRelationship::target,
                      {1, 2, 3}, "digest", {false, {{"Save", {10, 20, 30.5, 12}, 0.98}}, false},
                      ComputerCaptureImageFormat::png};
  auto sheet = execution.target;
  sheet.windowID = 8;
  sheet.kind = ComputerRelatedWindowKind::sheet;
  sheet.relationship = ComputerWindowRelationship::related;
  sheet.pngData = {4, 5};
  sheet.ocr = {true, {}, false};
  execution.relatedWindows = {sheet};
  EXPECT_EQ(execution.encodedImageByteCount(), 5u);
  EXPECT_TRUE(execution.hasFailedTextRecognition());
  const ComputerCaptureResult result{execution, {{7, "/captures/7.png"}}};
  EXPECT_EQ(text(result.jsonValue()),
            R"({"partial":true,"windows":[{"bounds":{"height":600,"width":800,"x":0,"y":0},"imagePath":"/captures/7.png","kind":"window","ocrText":[{"bounds":{"height":12,"width":30.5,"x":10,"y":20},"confidence":0.98,"text":"Save"}],"relationship":"target","windowId":7},)"
            R"({"bounds":{"height":600,"width":800,"x":0,"y":0},"kind":"sheet","ocrError":"ocrFailed","relationship":"related","windowId":8}]})");
  execution.relatedWindows.clear();
  EXPECT_FALSE(execution.hasFailedTextRecognition());
  EXPECT_EQ(ComputerCaptureResult(execution, {}).jsonValue().find("partial"), nullptr);
}

ComputerCapturedWindow recognisedWindow(std::uint32_t windowID, std::vector<std::string> texts) {
  ComputerCapturedWindow window;
  window.windowID = windowID;
  window.bounds = {0, 0, 10, 10};
  for (auto& text : texts) window.ocr.texts.push_back({std::move(text), {1, 2, 3, 4}, 0.5});
  return window;
}

std::vector<std::string> shownTexts(const foundation::Json& window) {
  std::vector<std::string> texts;
  if (const auto* items = window.find("ocrText")) {
    for (const auto& item : *items->ifArray()) texts.push_back(*item.findString("text"));
  }
  return texts;
}

TEST(ComputerCaptureResult, RecognisedTextSharesOneBudgetAcrossTheWindows) {
  // 600 short items over two windows: 512 are shown, the window where the items ran out is cut.
  ComputerCaptureExecution many;
  many.target = recognisedWindow(1, std::vector<std::string>(300, "ab"));
  many.relatedWindows = {recognisedWindow(2, std::vector<std::string>(300, "cd"))};
  const auto manyJSON = ComputerCaptureResult{many, {}}.jsonValue();
  const auto& windows = *manyJSON.find("windows")->ifArray();
  EXPECT_EQ(shownTexts(windows[0]).size(), 300u);
  EXPECT_EQ(windows[0].find("ocrTruncated"), nullptr);
  EXPECT_EQ(shownTexts(windows[1]).size(), 212u);
  EXPECT_EQ(*windows[1].find("ocrTruncated"), foundation::Json(true));
  EXPECT_EQ(*manyJSON.find("partial"), foundation::Json(true));

  // A text longer than the characters left is cut to exactly what remains (user-perceived characters);
  // later windows show only their empty items before the first non-empty one.
  ComputerCaptureExecution longText;
  longText.target = recognisedWindow(1, {std::string(23'998, 'x'), "e\u0301e\u0301e\u0301", "after"});
  longText.relatedWindows = {recognisedWindow(2, {"", "", "more", ""}), recognisedWindow(3, {"", ""})};
  const auto longJSON = ComputerCaptureResult{longText, {}}.jsonValue();
  const auto& cut = *longJSON.find("windows")->ifArray();
  EXPECT_EQ(shownTexts(cut[0]), (std::vector<std::string>{std::string(23'998, 'x'), "e\u0301e\u0301"}));
  EXPECT_EQ(*cut[0].find("ocrTruncated"), foundation::Json(true));
  EXPECT_EQ(shownTexts(cut[1]), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(*cut[1].find("ocrTruncated"), foundation::Json(true));
  EXPECT_EQ(shownTexts(cut[2]), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(cut[2].find("ocrTruncated"), nullptr);
  EXPECT_EQ(*longJSON.find("partial"), foundation::Json(true));

  ComputerCaptureExecution small;
  small.target = recognisedWindow(1, {"fits"});
  EXPECT_EQ((ComputerCaptureResult{small, {}}.jsonValue().find("partial")), nullptr);
}

TEST(ComputerTargetWindowLivenessFailure, Renderings) {
  using Liveness = ComputerTargetWindowLivenessFailure;
  const std::pair<Liveness, std::string> cases[] = {
      {{Liveness::Case::identityMismatch, {42, 100}, 0, 200},
       R"({"actualPid":200,"error":"targetWindowIdentityMismatch","expectedPid":100,"windowId":42})"},
      {{Liveness::Case::closureAccessibilityAmbiguous, {42, 100}, 3, 0},
       R"({"count":3,"error":"targetClosureAccessibilityAmbiguous","pid":100,"windowId":42})"},
      {{Liveness::Case::cancelled, {42, -1}, 0, 0}, R"({"error":"targetLivenessCancelled","pid":-1,"windowId":42})"},
  };
  for (const auto& [failure, expected] : cases) EXPECT_EQ(text(failure.jsonValue()), expected);
}

TEST(ComputerVisualStep, GoalTextAndActions) {
  EXPECT_EQ(computerUseGoalText(" Find the Save button\n", 2),
            "The next attached image is the exact Computer Use target at source index 2. Other attached images are "
            "labeled references only.\n\nFind the Save button");
  const ComputerVisualStepAction action{"c1", "click", 7, ComputerVisualStepNativeTool::pointer, {json(R"({"x":1})")}, "save", std::nullopt};
  EXPECT_EQ(text(action.jsonValue({})), R"({"actions":[{"x":1}],"callId":"c1","intent":"save","name":"click","tool":"pointer","windowId":7})");
  EXPECT_EQ(text(action.jsonValue({{7, "/a.png"}})),
            R"({"actions":[{"x":1}],"callId":"c1","imagePath":"/a.png","intent":"save","name":"click","tool":"pointer","windowId":7})");
  const ComputerViewImageUnboundAction unbound{"c2", "type", 1, "/b.png", 640, 480, json(R"({"text":"hi"})"), "fill", json("{}")};
  EXPECT_EQ(text(unbound.jsonValue()),
            R"({"callId":"c2","intent":"fill","name":"type","proposal":{"text":"hi"},"safety":{},"target":{"coordinateSpace":"imagePixelTopLeft","imageHeight":480,"imagePath":"/b.png","imageWidth":640,"resolution":"unboundImage","sourceIndex":1,"sourceKind":"imagePath"}})");
}

TEST(ComputerActionEvidence, FocusSnapshotsAndActivation) {
  const ComputerActionFocusSnapshot first{WindowIdentity{7, 100}, 11};
  EXPECT_NE(first, (ComputerActionFocusSnapshot{WindowIdentity{7, 100}, 12}));
  EXPECT_EQ(ComputerActionFocusSnapshot{}, ComputerActionFocusSnapshot{});
  EXPECT_EQ(text(ComputerApplicationActivationEvidence{true, 3, 100, false, std::nullopt}.jsonValue()),
            R"({"lastApplicationActive":false,"observations":3,"requestAccepted":true,"targetPid":100})");
  EXPECT_EQ(text(ComputerApplicationActivationEvidence{false, 0, -1, true, 55}.jsonValue()),
            R"({"lastApplicationActive":true,"lastFrontmostPid":55,"observations":0,"requestAccepted":false,"targetPid":-1})");
}

}  // namespace
}  // namespace wayfern
