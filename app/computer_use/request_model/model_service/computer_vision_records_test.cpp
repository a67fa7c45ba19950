#include "app/computer_use/request_model/model_service/computer_vision_records.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/request_model/testing/json_text.hpp"

namespace wayfern {
namespace {

using wayfern::testing::json;
using wayfern::testing::text;

CorvaneMeterProxyErrorEvidence evidenceOf(CorvaneMeterProxyErrorMeaning meaning, std::optional<std::string> responseCode,
                                          std::optional<std::int64_t> business = std::nullopt) {
  CorvaneMeterProxyErrorEvidence evidence;
  evidence.statusCode = 429;
  evidence.meaning = meaning;
  evidence.responseCode = std::move(responseCode);
  evidence.businessCode = business;
  return evidence;
}

TEST(ComputerDescribeFailure, Renderings) {
  using Describe = ComputerDescribeFailure;
  const auto rejected = [](CorvaneMeterProxyErrorEvidence evidence) {
    return Describe{Describe::Case::rejected, 0, std::move(evidence)};
  };
  const auto quota = rejected(evidenceOf(CorvaneMeterProxyErrorMeaning::Plain::quotaExhausted, std::string("rate_limited")));
  const auto spaced = rejected(evidenceOf(CorvaneMeterProxyErrorMeaning::Plain::unknown, std::string("bad code")));
  const auto bounded = rejected(evidenceOf(CorvaneMeterProxyErrorMeaning::Plain::unknown, std::string(128, 'a')));
  const auto tooLong = rejected(evidenceOf(CorvaneMeterProxyErrorMeaning::Plain::unknown, std::string(129, 'a')));
  const std::pair<Describe, std::string> cases[] = {
      {{Describe::Case::requestTooLarge, 20971520, std::nullopt}, R"({"error":"visionRequestTooLarge","limit":20971520})"},
      {{Describe::Case::transport, -1001, std::nullopt}, R"({"error":"visionTransportFailure","transportCode":-1001})"},
      {{}, R"({"error":"visionServiceUnavailable"})"},
      {quota, R"({"corvaneMeaning":")" + std::string(CorvaneMeterProxyErrorMeaning(CorvaneMeterProxyErrorMeaning::Plain::quotaExhausted).code()) +
                  R"(","error":"visionRequestRejected","providerCode":"NO_QUOTA_REMAINING","statusCode":429})"},
  };
  for (const auto& [failure, expected] : cases) EXPECT_EQ(text(failure.jsonValue()), expected);
  EXPECT_EQ(spaced.jsonValue().find("providerCode"), nullptr);
  EXPECT_EQ(tooLong.jsonValue().find("providerCode"), nullptr);
  EXPECT_EQ(*bounded.jsonValue().findString("providerCode"), std::string(128, 'a'));
  EXPECT_EQ(spaced.jsonValue().find("corvaneBusinessCode"), nullptr);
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
