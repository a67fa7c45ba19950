#include "app/account/tool_records/image_generation_failure.hpp"

#include <gtest/gtest.h>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using GenerationFailure = ImageGenerationFailure;
using GenerationFailureCase = GenerationFailure::Case;
using GenerationMeaning = CorvaneMeterProxyErrorMeaning::Plain;

std::string renderedText(const VadedJSONValue& value) { return *foundation::writeJson(value); }

CorvaneMeterProxyErrorEvidence rejectionEvidence(std::int64_t status, CorvaneMeterProxyErrorMeaning meaning,
                                        std::optional<std::string> responseCode = std::nullopt) {
  return {status, std::move(responseCode), "m", "r", "t", meaning, std::nullopt};
}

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
      {GenerationFailure::responseRetentionFailed({VadedJSONValue(VadedJSONObject{{"kept", true}})}), R"({"kept":true})"},
  };
  for (const auto& [failure, expected] : rows) EXPECT_EQ(renderedText(failure.modelFacingResponse()), expected) << expected;
}

TEST(ImageGenerationFailureRendering, Rejections) {
  const auto rendered = [](const CorvaneMeterProxyErrorEvidence& e) { return GenerationFailure::rejected(e).modelFacingResponse(); };
  const auto rateLimited = rendered(rejectionEvidence(429, GenerationMeaning::rateLimited, "rate_limit"));
  EXPECT_EQ(rateLimited.find("resultUnknown"), nullptr);
  EXPECT_EQ(*rateLimited.findString("providerCode"), "rate_limit");
  EXPECT_EQ(*rateLimited.find("requestSent"), VadedJSONValue(true));
  EXPECT_EQ(*rateLimited.findString("error"), "requestRejected");
  EXPECT_EQ(rateLimited.find("message"), nullptr);
  EXPECT_EQ(*rendered(rejectionEvidence(503, GenerationMeaning::rateLimited)).find("resultUnknown"), VadedJSONValue(true));
  const auto quota = rendered(rejectionEvidence(402, GenerationMeaning::quotaExhausted, "403"));
  EXPECT_EQ(*quota.find("resultUnknown"), VadedJSONValue(true));
  EXPECT_EQ(*quota.findString("providerCode"), "NO_QUOTA_REMAINING");
  EXPECT_EQ(rendered(rejectionEvidence(400, GenerationMeaning::invalidRequest, "bad code")).find("providerCode"), nullptr);
}

TEST(ImageGenerationOutcome, ModelResults) {
  EXPECT_FALSE(ImageGenerationOutcome{ImageGenerationResult{}}.modelResult());
  const VadedJSONValue kept(VadedJSONObject{{"kept", 1}});
  EXPECT_EQ(ImageGenerationOutcome{ImageGenerationResponseEvidence{kept}}.modelResult(), kept);
  EXPECT_EQ(renderedText(*ImageGenerationOutcome{ImageGenerationCancellation{false}}.modelResult()),
            R"({"nextSteps":"Preparation stopped before sending the request.","requestMayHaveBeenSent":false,"resultUnknown":false,"status":"cancelled"})");
}

}  // namespace
}  // namespace wayfern
