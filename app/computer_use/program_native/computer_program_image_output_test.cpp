#include "app/computer_use/program_native/computer_program_image_output.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "platform/image_codec/captured_image_decoding.hpp"
#include "app/computer_use/program_native/testing/native_router_fixture.hpp"
#include "app/computer_use/scan_scroll/artifacts/scan_scroll_artifact_writer.hpp"
#include "app/computer_use/scan_scroll/artifacts/testing/scan_scroll_artifact_files.hpp"
#include "app/computer_use/scan_scroll/model/testing/scan_scroll_test_pages.hpp"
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
  const auto shown = ComputerProgramImageOutput::imageResult(bytes, "image/png", foundation::JsonObject{{"width", 2}}, true, true, &budget);
  ASSERT_EQ(shown.content.size(), 2U);
  EXPECT_EQ(shown.content[0].value(), R"({"width":2})");
  EXPECT_EQ(shown.content[1].value(), "data:image/png;base64," + foundation::base64Encode(bytes));
  EXPECT_EQ(shown.imageData, bytes);
  for (int image = 1; image < 8; ++image) ComputerProgramImageOutput::imageResult(bytes, "image/png", {}, true, true, &budget);
  const auto refused = ComputerProgramImageOutput::imageResult(bytes, "image/png", foundation::JsonObject{{"width", 2}}, true, true, &budget);
  EXPECT_FALSE(refused.success);
  EXPECT_EQ(refused.value, testing::routerJSON(R"({"error":"imageOutputBudgetExceeded","decisionRequired":true,"image":{"width":2},
                                                  "maxImageBytes":8388608,"maxCallEncodedBytes":16777216,"maxCallImages":8})"));
  // Not shown to the model: the program still gets the bytes, and the budget is not touched.
  const auto hidden = ComputerProgramImageOutput::imageResult(bytes, "image/png", foundation::JsonObject{}, true, false, &budget);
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
  const auto call = [&](std::string method, foundation::Json arguments, bool emit) {
    auto routed = world.router().routeNativeMethod(std::move(method), std::move(arguments),
                                                   {.scope = ComputerToolCallScope::debug(), .emitImages = emit});
    return world.run(std::move(routed));
  };
  const auto read = call("readImage", foundation::JsonObject{{"path", path}}, false);
  EXPECT_EQ(read.value, (foundation::Json(foundation::JsonObject{{"path", path}, {"width", 3}, {"height", 4}, {"coordinateSpace", "imagePixels"}})));
  EXPECT_EQ(read.imageData, pngHeader(3, 4));
  const auto emitted = call("emitImage", foundation::JsonObject{{"base64", foundation::base64Encode(pngHeader(3, 4))}}, false);
  EXPECT_EQ(emitted.value, testing::routerJSON(R"({"width":3,"height":4})"));
  const auto tooLong = call("emitImage", foundation::JsonObject{{"base64", std::string(11'184'813, 'A')}}, false);
  EXPECT_EQ(*tooLong.value.findString("error"), "invalidImageBytes");
  std::ofstream(directory.path() / "empty.png", std::ios::binary).flush();
  EXPECT_EQ(*call("readImage", foundation::JsonObject{{"path", (directory.path() / "empty.png").string()}}, false).value.findString("error"),
            "imageFileLimitExceeded");
  std::ofstream(directory.path() / "note.png", std::ios::binary) << "not an image";
  EXPECT_EQ(*call("readImage", foundation::JsonObject{{"path", (directory.path() / "note.png").string()}}, false).value.findString("error"),
            "invalidImage");
}

// A scan's two pages, 100 rows each of canvas rows 0-99 and 40-139 (moved by 20 points at two pixels a
// point), and its visual tile: one recipe of 140 rows over both page files.
class RegionImageReading : public ::testing::Test {
 protected:
  RegionImageReading() {
    auto made = MacOSComputerScanScrollArtifactWriter::make(false, artifacts.scrollScans, artifacts.budget);
    if (!made) throw std::runtime_error("no scan folder");
    scan.emplace(std::move(*made));
    const auto page = [](std::int64_t canvasRow) {
      auto written = testing::scanPage({testing::accessibilityLine("Alpha", 0, 0)}, 50);
      written.bounds = {0, 0, 100, 50};
      written.regionPNG = testing::rowCodedPng(200, 100, canvasRow);
      return written;
    };
    const MacOSComputerScanScrollArtifactWriter::PageAlignment alignment{foundation::JsonObject{}, 20.0, std::nullopt, std::nullopt};
    if (!scan->writePage(page(0), 1, MacOSComputerScanScrollTextAccumulator::Continuity::initial, std::nullopt, std::nullopt) ||
        !scan->writePage(page(40), 2, MacOSComputerScanScrollTextAccumulator::Continuity::confirmed, alignment, std::nullopt)) {
      throw std::runtime_error("the pages were not written");
    }
    const auto finalized = scan->finalize("Alpha", ComputerSearchDirection::down, std::nullopt, {});
    if (!finalized || finalized->visuals.images.size() != 1) throw std::runtime_error("no visual tile");
    recipe = *finalized->visuals.images[0].findString("path");
  }

  ComputerProgramNativeResult readImage(const std::string& path) {
    auto routed = world.router().routeNativeMethod("readImage", foundation::JsonObject{{"path", path}},
                                                   {.scope = ComputerToolCallScope::debug(), .emitImages = false});
    return world.run(std::move(routed));
  }
  std::string errorOf(const std::string& path) {
    const auto read = readImage(path);
    EXPECT_FALSE(read.success);
    const auto* error = read.value.findString("error");
    return error != nullptr ? *error : "no error";
  }

  testing::NativeRouterWorld world;
  testing::ScanScrollArtifactRoot artifacts;
  std::optional<MacOSComputerScanScrollArtifactWriter> scan;
  std::string recipe;
};

TEST_F(RegionImageReading, AProgramReadsTheTilesPictureDrawnFromThePageFiles) {
  ASSERT_TRUE(recipe.ends_with(".region-image.json")) << recipe;
  const auto read = readImage(recipe);
  ASSERT_TRUE(read.success) << ComputerProgramNativeResult::renderText(read.value);
  EXPECT_EQ(read.value, (foundation::Json(foundation::JsonObject{{"path", recipe}, {"width", 200}, {"height", 140}, {"coordinateSpace", "imagePixels"}})));
  ASSERT_TRUE(read.imageData.has_value());
  const std::vector<std::uint8_t> bytes(read.imageData->begin(), read.imageData->end());
  const auto picture = decodeCapturedImage(bytes);
  ASSERT_TRUE(picture.has_value());
  ASSERT_EQ(picture->width, 200u);
  ASSERT_EQ(picture->height, 140u);
  // Every row of the picture shows its canvas row: the first page above, the second below the overlap.
  for (std::uint32_t row : {0u, 39u, 40u, 99u, 100u, 139u}) {
    SCOPED_TRACE(row);
    const auto* pixel = picture->bytes.data() + std::size_t{row} * picture->bytesPerRow + 4 * 5;
    const auto expected = testing::rowCodedPixel(row, 5);
    EXPECT_EQ((std::array<std::uint8_t, 4>{pixel[0], pixel[1], pixel[2], pixel[3]}), expected);
  }
}

TEST_F(RegionImageReading, ARecipeThatCannotBeDrawnAnswersWhy) {
  const auto folder = std::filesystem::path(recipe).parent_path();
  const auto write = [](const std::filesystem::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; };
  write(folder / "visual-0002.region-image.json", R"({"version":3,"width":200,"height":140,"crops":[]})");
  write(folder / "visual-0003.region-image.json", "not a recipe");
  struct Case {
    const char* name;
    std::filesystem::path path;
    std::string error;
  };
  const std::vector<Case> cases{
      {"a version no recipe has", folder / "visual-0002.region-image.json", "invalidRegionImageRecipe"},
      {"a file that is no JSON", folder / "visual-0003.region-image.json", "imageReadFailed"},
      {"no file", folder / "visual-0009.region-image.json", "imageReadFailed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(errorOf(c.path.string()), c.error);
  }
  // A page file changed since the scan: its digest no longer proves it.
  auto page = testing::rowCodedPng(200, 100, 7);
  write(folder / "page-0002.png", std::string(page.begin(), page.end()));
  EXPECT_EQ(errorOf(recipe), "regionImageSourceChanged");
}

}  // namespace
}  // namespace wayfern
