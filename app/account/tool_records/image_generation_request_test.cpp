#include "app/account/tool_records/image_generation_request.hpp"

#include <gtest/gtest.h>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using Failure = ImageGenerationRequestDecodingFailure;
using Case = Failure::Case;

VadedJSONValue json(std::string_view text) { return *foundation::readJson(text); }

std::string scalars(std::size_t count) {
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
  const std::pair<std::string, Failure> rows[] = {
      {"[]", Failure::plain(Case::expectedObject)},
      {"{}", Failure::plain(Case::invalidPromptType)},
      {R"({"size": 1, "prompt": "cat", "n": 2})", Failure::unknownFields({"n", "size"})},
      {R"({"prompt": 5})", Failure::plain(Case::invalidPromptType)},
      {R"({"prompt": " \n\t "})", Failure::plain(Case::invalidPrompt)},
      {"{\"prompt\": \"" + scalars(32'001) + "\"}", Failure::plain(Case::invalidPrompt)},
      {R"({"prompt": "cat", "referenced_image_paths": null})", Failure::plain(Case::invalidImagePathsType)},
      {R"({"prompt": "cat", "referenced_image_paths": "/a.png"})", Failure::plain(Case::invalidImagePathsType)},
      {R"({"prompt": "cat", "referenced_image_paths": ["a.png"]})", Failure::plain(Case::invalidImagePath)},
      {R"({"prompt": "cat", "referenced_image_paths": [3]})", Failure::plain(Case::invalidImagePath)},
      {R"({"prompt": "cat", "referenced_image_paths": ["/a\u0000b"]})", Failure::plain(Case::invalidImagePath)},
      {R"({"prompt": "cat", "referenced_image_paths": )" + paths17 + "}", Failure::plain(Case::tooManyImages)},
  };
  for (const auto& [arguments, expected] : rows) {
    const auto decoded = ImageGenerationRequest::decodeToolArguments(json(arguments));
    ASSERT_FALSE(decoded.has_value()) << arguments;
    EXPECT_EQ(decoded.error(), expected) << arguments;
    EXPECT_EQ(*decoded.error().modelFacingResponse().find("requestSent"), VadedJSONValue(false)) << arguments;
  }
}

TEST(ImageGenerationRequestDecoding, AcceptsAndTrims) {
  const auto request = ImageGenerationRequest::decodeToolArguments(
      json(R"({"prompt": "  a cat \n", "referenced_image_paths": ["/b.png", "/a.png"]})"));
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(*request, (ImageGenerationRequest{"corvane-images-v1:dovuve/nlm-image-2:2026-08-20.1", "a cat",
                                              {"/b.png", "/a.png"}}));
  EXPECT_TRUE(ImageGenerationRequest::decodeToolArguments(json("{\"prompt\": \"" + scalars(32'000) + "\"}")));
  EXPECT_EQ(ImageGenerationRequest::decodeToolArguments(json(R"({"prompt": "x", "referenced_image_paths": []})"))
                ->referencedImagePaths.size(),
            0u);
  EXPECT_EQ(*foundation::writeJson(toJSON(*ImageGenerationRequest::decodeToolArguments(json(R"({"prompt": "x"})")))),
            R"({"prompt":"x","referenced_image_paths":[],"selection_id":"corvane-images-v1:dovuve/nlm-image-2:2026-08-20.1"})");
}

TEST(ImageGenerationRequestDecodingFailure, Corrections) {
  EXPECT_EQ(*foundation::writeJson(Failure::plain(Case::tooManyImages).modelFacingResponse()),
            R"({"error":"tooManyImages","field":"referenced_image_paths","maximumItems":16,"requestSent":false})");
  const auto unknown = Failure::unknownFields({"n", "size"}).modelFacingResponse();
  EXPECT_EQ(*foundation::writeJson(*unknown.find("fields")), R"(["n","size"])");
  EXPECT_EQ(*foundation::writeJson(*unknown.find("allowedFields")), R"(["prompt","referenced_image_paths"])");
  EXPECT_EQ(*Failure::plain(Case::invalidPrompt).modelFacingResponse().findString("nextSteps"),
            "Provide nonempty instruction text of at most 32000 Unicode characters.");
}

}  // namespace
}  // namespace wayfern
