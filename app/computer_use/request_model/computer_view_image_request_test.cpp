#include "app/computer_use/request_model/computer_view_image_request.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/request_model/testing/json_text.hpp"

namespace wayfern {
namespace {

using wayfern::testing::json;
using wayfern::testing::text;

std::string viewOutcome(const std::string& arguments) {
  auto decoded = ComputerViewImageRequest::decode(json(arguments));
  return decoded ? std::string("ok") : text(decoded.error().jsonValue());
}

std::string captureOutcome(const std::string& arguments) {
  auto decoded = decodeCaptureArguments(json(arguments));
  return decoded ? std::to_string(*decoded) : text(decoded.error().jsonValue());
}

std::string imageList(int count) {
  std::string list;
  for (int index = 0; index < count; ++index) list += (index ? "," : "") + std::string(R"({"windowId":3})");
  return "[" + list + "]";
}

TEST(ComputerCaptureArguments, Decoding) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"windowId":0})", R"({"error":"invalidWindowId"})"},
      {R"({"windowId":4294967296})", R"({"error":"invalidWindowId"})"},
      {R"({})", R"({"error":"invalidWindowId"})"},
      {R"({"windowId":7,"scale":2})", R"({"error":"unknownFields","fields":["scale"]})"},
      {R"([])", R"({"error":"expectedObject"})"},
      {R"({"windowId":7})", "7"},
  };
  for (const auto& [arguments, expected] : cases) EXPECT_EQ(captureOutcome(arguments), expected) << arguments;
}

TEST(ComputerViewImageRequest, Decoding) {
  const std::string result = R"({"callId":"c1","name":"click","status":"succeeded"})";
  const std::pair<std::string, std::string> cases[] = {
      {R"("x")", R"({"error":"expectedObject"})"},
      {R"({"images":[],"zoom":1})", R"({"error":"unknownFields","fields":["zoom"]})"},
      {R"({})", R"({"error":"invalidViewImages"})"},
      {R"({"images":{}})", R"({"error":"invalidViewImages"})"},
      {R"({"images":[]})", R"({"actual":0,"error":"viewImageCountOutOfRange","maximum":16,"minimum":1})"},
      {R"({"images":)" + imageList(17) + "}", R"({"actual":17,"error":"viewImageCountOutOfRange","maximum":16,"minimum":1})"},
      {R"({"images":)" + imageList(16) + "}", "ok"},
      {R"({"images":[{"windowId":3}],"prompt":" \n \u2028"})", R"({"error":"invalidViewPrompt"})"},
      {R"({"images":[{"windowId":3}],"prompt":null})", R"({"error":"invalidViewPrompt"})"},
      {R"({"images":[{"windowId":3}],"prompt":")" + std::string(16385, 'q') + "\"}", R"({"error":"invalidViewPrompt"})"},
      {R"({"images":[{"windowId":3}],"prompt":")" + std::string(16384, 'q') + "\"}", "ok"},
      {R"({"images":[{"windowId":3},{"imagePath":"relative.png"}]})",
       R"({"error":"invalidViewImage","reason":"invalidImagePath","sourceIndex":1})"},
      {R"({"images":[{"imagePath":"/a.png","windowId":3}]})",
       R"({"error":"invalidViewImage","reason":"conflictingViewSources","sourceIndex":0})"},
      {R"({"images":[{"url":"x"}]})", R"({"error":"invalidViewImage","fields":["url"],"reason":"unknownFields","sourceIndex":0})"},
      {R"({"images":[{}]})", R"({"error":"invalidViewImage","reason":"missingViewSource","sourceIndex":0})"},
      {R"({"images":[5]})", R"({"error":"invalidViewImage","reason":"expectedObject","sourceIndex":0})"},
      {R"({"images":[{"windowId":0}]})", R"({"error":"invalidViewImage","reason":"invalidWindowId","sourceIndex":0})"},
      {R"({"images":[{"imagePath":"/)" + std::string(4095, 'p') + "\"}]}", "ok"},
      {R"({"images":[{"imagePath":"/)" + std::string(4096, 'p') + "\"}]}",
       R"({"error":"invalidViewImage","reason":"invalidImagePath","sourceIndex":0})"},
      {R"({"images":[{"windowId":3}],"computerUse":5})", R"({"error":"missingComputerUsePrompt"})"},
      {R"({"images":[{"windowId":3}],"prompt":"p","computerUse":5})", R"({"error":"invalidComputerUse"})"},
      {R"({"images":[{"windowId":3}],"prompt":"p","computerUse":{"targetSourceIndex":0,"mode":1}})",
       R"({"error":"invalidComputerUseFields","fields":["mode"]})"},
      {R"({"images":[{"windowId":3}],"prompt":"p","computerUse":{"targetSourceIndex":1}})",
       R"({"error":"invalidComputerUseTargetSourceIndex"})"},
      {R"({"images":[{"windowId":3}],"prompt":"p","computerUse":{"targetSourceIndex":0}})", "ok"},
      {R"({"images":[{"windowId":3}],"prompt":"p","computerUse":{"targetSourceIndex":0,"interactionId":"i"}})",
       R"({"error":"invalidComputerUseResults"})"},
      {R"({"images":[{"windowId":3}],"prompt":"p","computerUse":{"targetSourceIndex":0,"results":[)" + result + "]}}",
       R"({"error":"invalidComputerUseResults"})"},
      {R"({"images":[{"windowId":3}],"prompt":"p","computerUse":{"targetSourceIndex":0,"interactionId":"","results":[)" + result + "]}}",
       R"({"error":"invalidComputerUseInteractionId"})"},
      {R"({"images":[{"windowId":3}],"prompt":"p","computerUse":{"targetSourceIndex":0,"interactionId":"i","results":[]}})",
       R"({"error":"invalidComputerUseResults"})"},
      {R"({"images":[{"windowId":3}],"prompt":"p","computerUse":{"targetSourceIndex":0,"interactionId":"i","results":[)" + result +
           R"(,{"callId":"c2","name":"tap","status":"failed"}]}})",
       R"({"error":"invalidComputerUseResult","resultIndex":1})"},
      {R"({"images":[{"windowId":3}],"prompt":"p","computerUse":{"targetSourceIndex":0,"interactionId":"i","results":[)" + result + "]}}",
       "ok"},
  };
  for (const auto& [arguments, expected] : cases) EXPECT_EQ(viewOutcome(arguments), expected) << arguments.substr(0, 120);
}

TEST(ComputerVisualStepExecutionResult, Decoding) {
  std::string emoji2048;
  for (int index = 0; index < 2048; ++index) emoji2048 += "\xF0\x9F\x98\x80";
  const std::pair<std::string, bool> cases[] = {
      {R"({"callId":"c","name":"click","status":"succeeded"})", true},
      {R"({"callId":")" + std::string(512, 'c') + R"(","name":"click","status":"succeeded"})", true},
      {R"({"callId":")" + std::string(513, 'c') + R"(","name":"click","status":"succeeded"})", false},
      {R"({"callId":"","name":"click","status":"succeeded"})", false},
      {R"({"callId":"c","name":"tap","status":"succeeded"})", false},
      {R"({"callId":"c","name":"click","status":"done"})", false},
      {R"({"callId":"c","name":"click","status":"failed","details":5})", false},
      {R"({"callId":"c","name":"click","status":"failed","note":"x"})", false},
      {R"({"callId":"c","name":"drag_and_drop","status":"outcomeUnknown","details":")" + emoji2048 + R"(","safetyAcknowledgement":true})", true},
      {R"({"callId":"c","name":"click","status":"failed","details":")" + emoji2048 + "x\"}", false},
      {R"({"callId":"c","name":"click","status":"failed","safetyAcknowledgement":"yes"})", false},
      {"[]", false},
  };
  for (const auto& [value, accepted] : cases) {
    EXPECT_EQ(ComputerVisualStepExecutionResult::fromJSON(json(value)).has_value(), accepted) << value.substr(0, 100);
  }
  const auto plain = ComputerVisualStepExecutionResult::fromJSON(json(R"({"callId":"c","name":"hotkey","status":"failed"})"));
  ASSERT_TRUE(plain.has_value());
  EXPECT_FALSE(plain->details.has_value());
  EXPECT_FALSE(plain->safetyAcknowledgement.has_value());
}

}  // namespace
}  // namespace wayfern
