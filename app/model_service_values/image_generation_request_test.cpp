#include "app/model_service_values/image_generation_request.hpp"

#include <gtest/gtest.h>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using RequestFailure = ImageGenerationRequestDecodingFailure;
using RequestFailureCase = RequestFailure::Case;

foundation::Json argumentsJSON(std::string_view text) { return *foundation::readJson(text); }

std::string emojiScalars(std::size_t count) {
  std::string text;
  for (std::size_t index = 0; index < count; ++index) text += "\xF0\x9F\x98\x80";  // one scalar each
  return text;
}

TEST(ImageGenerationRequestDecoding, FirstViolatedRuleDecides) {
  const std::string paths17 = [] {
    std::string list = "[";
    for (int index = 0; index < 17; ++index) list += std::string(index ? "," : "") + "\"/p" + std::to_string(index) + "\"";
    return list + "]";
  }();
  const std::pair<std::string, RequestFailure> rows[] = {
      {"[]", RequestFailure::plain(RequestFailureCase::expectedObject)},
      {"{}", RequestFailure::plain(RequestFailureCase::invalidPromptType)},
      {R"({"size": 1, "prompt": "cat", "n": 2})", RequestFailure::unknownFields({"n", "size"})},
      {R"({"prompt": 5})", RequestFailure::plain(RequestFailureCase::invalidPromptType)},
      {R"({"prompt": " \n\t "})", RequestFailure::plain(RequestFailureCase::invalidPrompt)},
      {"{\"prompt\": \"" + emojiScalars(32'001) + "\"}", RequestFailure::plain(RequestFailureCase::invalidPrompt)},
      {R"({"prompt": "cat", "referenced_image_paths": null})", RequestFailure::plain(RequestFailureCase::invalidImagePathsType)},
      {R"({"prompt": "cat", "referenced_image_paths": "/a.png"})", RequestFailure::plain(RequestFailureCase::invalidImagePathsType)},
      {R"({"prompt": "cat", "referenced_image_paths": ["a.png"]})", RequestFailure::plain(RequestFailureCase::invalidImagePath)},
      {R"({"prompt": "cat", "referenced_image_paths": [3]})", RequestFailure::plain(RequestFailureCase::invalidImagePath)},
      {R"({"prompt": "cat", "referenced_image_paths": ["/a\u0000b"]})", RequestFailure::plain(RequestFailureCase::invalidImagePath)},
      {R"({"prompt": "cat", "referenced_image_paths": )" + paths17 + "}", RequestFailure::plain(RequestFailureCase::tooManyImages)},
  };
  for (const auto& [arguments, expected] : rows) {
    const auto decoded = ImageGenerationRequest::decodeToolArguments(argumentsJSON(arguments));
    ASSERT_FALSE(decoded.has_value()) << arguments;
    EXPECT_EQ(decoded.error(), expected) << arguments;
    EXPECT_EQ(*decoded.error().modelFacingResponse().find("requestSent"), foundation::Json(false)) << arguments;
  }
}

TEST(ImageGenerationRequestDecoding, AcceptsAndTrims) {
  const auto request = ImageGenerationRequest::decodeToolArguments(
      argumentsJSON(R"({"prompt": "  a cat \n", "referenced_image_paths": ["/b.png", "/a.png"]})"));
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(*request, (ImageGenerationRequest{"corvane-images-v1:dovuve/nlm-image-2:2026-08-20.1", "a cat",
                                              {"/b.png", "/a.png"}}));
  EXPECT_TRUE(ImageGenerationRequest::decodeToolArguments(argumentsJSON("{\"prompt\": \"" + emojiScalars(32'000) + "\"}")));
  EXPECT_EQ(ImageGenerationRequest::decodeToolArguments(argumentsJSON(R"({"prompt": "x", "referenced_image_paths": []})"))
                ->referencedImagePaths.size(),
            0u);
  EXPECT_EQ(*foundation::writeJson(toJSON(*ImageGenerationRequest::decodeToolArguments(argumentsJSON(R"({"prompt": "x"})")))),
            R"({"prompt":"x","referenced_image_paths":[],"selection_id":"corvane-images-v1:dovuve/nlm-image-2:2026-08-20.1"})");
}

TEST(ImageGenerationRequestDecodingFailure, Corrections) {
  EXPECT_EQ(*foundation::writeJson(RequestFailure::plain(RequestFailureCase::tooManyImages).modelFacingResponse()),
            R"({"error":"tooManyImages","field":"referenced_image_paths","maximumItems":16,"requestSent":false})");
  const auto unknown = RequestFailure::unknownFields({"n", "size"}).modelFacingResponse();
  EXPECT_EQ(*foundation::writeJson(*unknown.find("fields")), R"(["n","size"])");
  EXPECT_EQ(*foundation::writeJson(*unknown.find("allowedFields")), R"(["prompt","referenced_image_paths"])");
  EXPECT_EQ(*RequestFailure::plain(RequestFailureCase::invalidPrompt).modelFacingResponse().findString("nextSteps"),
            "Provide nonempty instruction text of at most 32000 Unicode characters.");
}

}  // namespace
}  // namespace wayfern
