#include "app/computer_use/program_native/computer_program_image_output.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "app/computer_use/program_native/testing/native_router_fixture.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "foundation/text/base64.hpp"

namespace wayfern {
namespace {

std::string bigEndianBytes(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8), static_cast<char>(value)};
}

// The header of a PNG of the given size; enough for the type and size check.
std::string pngHeader(std::uint32_t width, std::uint32_t height) {
  return std::string("\x89PNG\r\n\x1a\n", 8) + bigEndianBytes(13) + "IHDR" + bigEndianBytes(width) + bigEndianBytes(height) +
         std::string("\x08\x06\x00\x00\x00", 5);
}

struct ImageInfoCase {
  const char* name;
  std::string bytes;
  std::optional<std::string> mimeType;
  std::int64_t width;
  std::int64_t height;
};

class ImageInfoTest : public ::testing::TestWithParam<ImageInfoCase> {};

TEST_P(ImageInfoTest, ReadsTypeAndSizeFromTheHeader) {
  const auto info = inspectComputerProgramImage(GetParam().bytes);
  ASSERT_EQ(info.has_value(), GetParam().mimeType.has_value());
  if (!info) return;
  EXPECT_EQ(info->mimeType, *GetParam().mimeType);
  EXPECT_EQ(info->width, GetParam().width);
  EXPECT_EQ(info->height, GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageInfoTest,
    ::testing::Values(
        ImageInfoCase{"png_largest", pngHeader(4096, 4096), "image/png", 4096, 4096},
        ImageInfoCase{"png_too_many_pixels", pngHeader(4097, 4096), std::nullopt, 0, 0},
        ImageInfoCase{"png_zero_width", pngHeader(0, 5), std::nullopt, 0, 0},
        ImageInfoCase{"gif", std::string("GIF89a\x02\x00\x03\x00", 10), "image/gif", 2, 3},
        ImageInfoCase{"jpeg", std::string("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\xFF\xC0\x00\x11\x08\x00\x07\x00\x05", 17),
                      "image/jpeg", 5, 7},
        ImageInfoCase{"webp_lossless", std::string("RIFF\x00\x00\x00\x00WEBPVP8L\x00\x00\x00\x00\x2F\x01\x40\x00\x00", 25) + std::string(5, '\0'),
                      "image/webp", 2, 2},
        ImageInfoCase{"text", "hello, not an image", std::nullopt, 0, 0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(ImageOutputBudgetTest, AdmitsEightImagesAndSixteenMebibytesOfEncodedCost) {
  ComputerProgramImageOutputBudget large;
  EXPECT_TRUE(large.admit(ComputerProgramImageOutputBudget::kMaximumImageBytes));   // 11,184,812 + 64
  EXPECT_FALSE(large.admit(ComputerProgramImageOutputBudget::kMaximumImageBytes));  // past 16,777,216
  EXPECT_FALSE(large.admit(ComputerProgramImageOutputBudget::kMaximumImageBytes + 1));
  EXPECT_FALSE(large.admit(0));
  ComputerProgramImageOutputBudget small;
  for (int image = 0; image < 8; ++image) EXPECT_TRUE(small.admit(10));
  EXPECT_FALSE(small.admit(10));
}

TEST(ImageOutputTest, ImageResultHonoursTheFlagAndTheBudget) {
  const auto bytes = pngHeader(2, 2);
  ComputerProgramImageOutputBudget budget;
  const auto shown = ComputerProgramImageOutput::imageResult(bytes, "image/png", VadedJSONObject{{"width", 2}}, true, true, &budget);
  ASSERT_EQ(shown.content.size(), 2U);
  EXPECT_EQ(shown.content[0].value(), R"({"width":2})");
  EXPECT_EQ(shown.content[1].value(), "data:image/png;base64," + foundation::base64Encode(bytes));
  EXPECT_EQ(shown.imageData, bytes);
  for (int image = 1; image < 8; ++image) ComputerProgramImageOutput::imageResult(bytes, "image/png", {}, true, true, &budget);
  const auto refused = ComputerProgramImageOutput::imageResult(bytes, "image/png", VadedJSONObject{{"width", 2}}, true, true, &budget);
  EXPECT_FALSE(refused.success);
  EXPECT_EQ(refused.value, testing::routerJSON(R"({"error":"imageOutputBudgetExceeded","decisionRequired":true,"image":{"width":2},
                                                  "maxImageBytes":8388608,"maxCallEncodedBytes":16777216,"maxCallImages":8})"));
  // Not shown to the model: the program still gets the bytes, and the budget is not touched.
  const auto hidden = ComputerProgramImageOutput::imageResult(bytes, "image/png", VadedJSONObject{}, true, false, &budget);
  EXPECT_TRUE(hidden.success);
  EXPECT_TRUE(hidden.content.empty());
  EXPECT_EQ(hidden.imageData, bytes);
  EXPECT_FALSE(ComputerProgramImageOutput::imageResult(bytes, "image/png", {}, true, true, nullptr).success);
}

TEST(ImageOutputTest, ReadsAnImageFileAndEmitsBytesOfTheProgram) {
  testing::NativeRouterWorld world;
  foundation::testing::TemporaryDirectory directory;
  const auto path = (directory.path() / "shot.png").string();
  std::ofstream(path, std::ios::binary) << pngHeader(3, 4);
  const auto call = [&](std::string method, VadedJSONValue arguments, bool emit) {
    auto routed = world.router().routeNativeMethod(std::move(method), std::move(arguments), ComputerToolCallScope::debug());
    auto withFlag = computerProgramImageOutputFlag.withValue(emit, std::move(routed));
    return world.run(std::move(withFlag));
  };
  const auto read = call("readImage", VadedJSONObject{{"path", path}}, false);
  EXPECT_EQ(read.value, (VadedJSONValue(VadedJSONObject{{"path", path}, {"width", 3}, {"height", 4}, {"coordinateSpace", "imagePixels"}})));
  EXPECT_EQ(read.imageData, pngHeader(3, 4));
  const auto emitted = call("emitImage", VadedJSONObject{{"base64", foundation::base64Encode(pngHeader(3, 4))}}, false);
  EXPECT_EQ(emitted.value, testing::routerJSON(R"({"width":3,"height":4})"));
  const auto tooLong = call("emitImage", VadedJSONObject{{"base64", std::string(11'184'813, 'A')}}, false);
  EXPECT_EQ(*tooLong.value.findString("error"), "invalidImageBytes");
  std::ofstream(directory.path() / "empty.png", std::ios::binary).flush();
  EXPECT_EQ(*call("readImage", VadedJSONObject{{"path", (directory.path() / "empty.png").string()}}, false).value.findString("error"),
            "imageFileLimitExceeded");
  std::ofstream(directory.path() / "note.png", std::ios::binary) << "not an image";
  EXPECT_EQ(*call("readImage", VadedJSONObject{{"path", (directory.path() / "note.png").string()}}, false).value.findString("error"),
            "invalidImage");
}

}  // namespace
}  // namespace wayfern
