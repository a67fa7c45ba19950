#include "app/model_service_values/image_generation_failure.hpp"

#include <gtest/gtest.h>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using GenerationFailure = ImageGenerationFailure;
using GenerationFailureCase = GenerationFailure::Case;

std::string renderedText(const foundation::Json& value) { return *foundation::writeJson(value); }

TEST(ImageGenerationFailureRendering, Cases) {
  const std::pair<GenerationFailure, std::string> rows[] = {
      {GenerationFailure::plain(GenerationFailureCase::credentialUnavailable), R"({"error":"credentialUnavailable","requestSent":false})"},
      {GenerationFailure::plain(GenerationFailureCase::invalidRequest), R"({"error":"invalidRequest","requestSent":false})"},
      {GenerationFailure::preparationFailed(28), R"({"error":"imagePreparationFailed","requestSent":false,"systemCode":28})"},
      {GenerationFailure::cancelled(false), R"({"error":"cancelled","requestMayHaveBeenSent":false,"resultUnknown":false})"},
      {GenerationFailure::referencedImageTooLarge("/a.png", 10),
       R"({"error":"referencedImageTooLarge","limit":10,"path":"/a.png","requestSent":false})"},
      {GenerationFailure::referencedImage(GenerationFailureCase::referencedImageIdentityChanged, "/a.png"),
       R"({"error":"referencedImageIdentityChanged","path":"/a.png","requestSent":false})"},
      {GenerationFailure::plain(GenerationFailureCase::responseNotHTTP),
       R"({"error":"responseNotHTTP","nextSteps":"No usable image was confirmed from the response. Do not automatically resend the generation request.","requestSent":true,"resultUnknown":true,"stage":"responseValidation"})"},
      {GenerationFailure::transport(-1001, {{"error", "x"}, {"stage", "upload"}}),
       R"({"error":"transportFailure","nextSteps":"The request may have reached the service. Do not automatically resend it.","resultUnknown":true,"stage":"upload","transportCode":-1001})"},
      {GenerationFailure::responseRetentionFailed({foundation::Json(foundation::JsonObject{{"kept", true}})}), R"({"kept":true})"},
  };
  for (const auto& [failure, expected] : rows) EXPECT_EQ(renderedText(failure.modelFacingResponse()), expected) << expected;
}

TEST(ImageGenerationFailureRendering, Rejections) {
  const foundation::JsonObject evidence{{"statusCode", 429}, {"providerCode", "rate_limit"}};
  const std::pair<GenerationFailure, std::string> rows[] = {
      {GenerationFailure::rejected(evidence, false),
       R"({"error":"requestRejected","nextSteps":"Inspect the service error evidence. Do not automatically resend the generation request.","providerCode":"rate_limit","requestSent":true,"stage":"serviceResponse","statusCode":429})"},
      {GenerationFailure::rejected(evidence, true),
       R"({"error":"requestRejected","nextSteps":"Inspect the service error evidence. Do not automatically resend the generation request.","providerCode":"rate_limit","requestSent":true,"resultUnknown":true,"stage":"serviceResponse","statusCode":429})"},
      // The account's members are set over the rendering's own.
      {GenerationFailure::rejected({{"stage", "relay"}}, false),
       R"({"error":"requestRejected","nextSteps":"Inspect the service error evidence. Do not automatically resend the generation request.","requestSent":true,"stage":"relay"})"},
  };
  for (const auto& [failure, expected] : rows) EXPECT_EQ(renderedText(failure.modelFacingResponse()), expected) << expected;
}

TEST(ImageGenerationOutcome, ModelResults) {
  EXPECT_FALSE(ImageGenerationOutcome{ImageGenerationResult{}}.modelResult());
  const foundation::Json kept(foundation::JsonObject{{"kept", 1}});
  EXPECT_EQ(ImageGenerationOutcome{ImageGenerationResponseEvidence{kept}}.modelResult(), kept);
  EXPECT_EQ(renderedText(*ImageGenerationOutcome{ImageGenerationCancellation{false}}.modelResult()),
            R"({"nextSteps":"Preparation stopped before sending the request.","requestMayHaveBeenSent":false,"resultUnknown":false,"status":"cancelled"})");
}

}  // namespace
}  // namespace wayfern
