#include "app/computer_use/request_model/model_service/computer_vision_records.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/request_model/testing/json_text.hpp"

namespace wayfern {
namespace {

using wayfern::testing::json;
using wayfern::testing::text;

TEST(ComputerDescribeFailure, Renderings) {
  using Describe = ComputerDescribeFailure;
  const foundation::JsonObject evidence{{"statusCode", 429}, {"providerCode", "NO_QUOTA_REMAINING"}};
  const std::pair<Describe, std::string> cases[] = {
      {{Describe::Case::requestTooLarge, 20971520, std::nullopt}, R"({"error":"visionRequestTooLarge","limit":20971520})"},
      {{Describe::Case::transport, -1001, std::nullopt}, R"({"error":"visionTransportFailure","transportCode":-1001})"},
      {{}, R"({"error":"visionServiceUnavailable"})"},
      {{Describe::Case::rejected, 0, evidence},
       R"({"error":"visionRequestRejected","providerCode":"NO_QUOTA_REMAINING","statusCode":429})"},
      {{Describe::Case::rejected, 0, std::nullopt}, R"({"error":"visionRequestRejected"})"},
  };
  for (const auto& [failure, expected] : cases) EXPECT_EQ(text(failure.jsonValue()), expected);
}

TEST(ComputerViewImageResult, Rendering) {
  ComputerViewImageResult observed;
  observed.imagePaths = {"/a.png"};
  observed.description = "A dialog.";
  observed.interactionID = "i1";  // no actions: not rendered
  EXPECT_EQ(text(observed.jsonValue()),
            R"({"actions":[],"decisionRequired":true,"description":"A dialog.","evidenceKind":"visionModelInterpretation","executionReceipt":false,"imagePaths":["/a.png"],"status":"observed"})");

  ComputerViewImageResult proposed;
  proposed.status = ComputerViewImageResult::Status::actionProposed;
  proposed.description = "Click Save.";
  proposed.actions = {ComputerViewImageAction{ComputerViewImageAction::Window{
      0, ComputerVisualStepAction{"c1", "click", 7, ComputerVisualStepNativeTool::pointer, {}, "save", std::nullopt}}}};
  proposed.interactionID = "i1";
  proposed.usage = ComputerVisionUsage{};
  proposed.model = "vision-1";
  EXPECT_EQ(text(proposed.jsonValue()),
            R"({"actions":[{"actions":[],"callId":"c1","intent":"save","name":"click","target":{"coordinateSpace":"windowLocal","resolution":"exactWindowResolved","sourceIndex":0,"sourceKind":"windowId","windowId":7},"tool":"pointer","windowId":7}],)"
            R"("decisionRequired":true,"description":"Click Save.","evidenceKind":"visionModelInterpretation","executionReceipt":false,"imagePaths":[],"interactionId":"i1","model":"vision-1","status":"actionProposed",)"
            R"("usage":{"cacheWriteInputTokens":0,"cachedInputTokens":0,"imageInputTokens":0,"inputTokens":0,"outputTokens":0,"reasoningOutputTokens":0,"totalTokens":0}})");
}

TEST(ComputerVisualStepFailure, Renderings) {
  using Step = ComputerVisualStepFailure;
  Step capture;
  capture.kind = Step::Case::capture;
  capture.capture = ComputerCaptureFailure::of(ComputerCaptureFailure::Case::windowUnavailable, 7);
  Step invalid;
  invalid.kind = Step::Case::invalidRequest;
  invalid.field = ComputerVisualStepInvalidRequestField::result;
  invalid.resultIndex = 2;
  Step bytes;
  bytes.kind = Step::Case::interactionByteCapacityExceeded;
  bytes.limit = 100;
  bytes.actual = 150;
  Step cross;
  cross.kind = Step::Case::crossWindowAction;
  cross.callID = "c9";
  const std::pair<Step, std::string> cases[] = {
      {capture, R"({"error":"windowUnavailable","windowId":7})"},
      {invalid, R"({"error":"invalidRequest","field":"result","resultIndex":2})"},
      {bytes, R"({"actual":150,"error":"visualInteractionByteCapacityExceeded","limit":100})"},
      {cross, R"({"callId":"c9","error":"visualActionCrossesWindows"})"},
      {Step{}, R"({"error":"visualInteractionUnavailable"})"},
  };
  for (const auto& [failure, expected] : cases) EXPECT_EQ(text(failure.jsonValue()), expected);
}

}  // namespace
}  // namespace wayfern
