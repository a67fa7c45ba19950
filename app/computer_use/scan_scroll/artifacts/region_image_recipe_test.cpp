#include "app/computer_use/scan_scroll/artifacts/region_image_recipe.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "platform/image_codec/testing/decoded_image.hpp"
#include "app/computer_use/scan_scroll/artifacts/testing/scan_scroll_artifact_files.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using RegionRecipe = MacOSComputerRegionImageRecipe;
using RecipeFailureCase = MacOSComputerRegionImageRecipe::Failure;
using RecipeErrorOrigin = MacOSComputerRegionImageRecipe::Error::Origin;

const std::string kSomeDigest(64, 'a');

RegionRecipe::Crop stackedCrop(std::string file, std::int64_t y, std::int64_t height, std::int64_t destinationY,
                         std::string sha256 = kSomeDigest) {
  return {.file = std::move(file), .sha256 = std::move(sha256), .y = y, .height = height, .destinationY = destinationY,
          .x = {}, .width = {}, .destinationX = {}};
}

RegionRecipe::Crop stripCrop(std::string file, std::int64_t x, std::int64_t width, std::int64_t destinationX, std::int64_t height,
                       std::string sha256 = kSomeDigest) {
  return {.file = std::move(file), .sha256 = std::move(sha256), .y = 0, .height = height, .destinationY = 0,
          .x = x, .width = width, .destinationX = destinationX};
}

class RegionImageRecipes : public ::testing::Test {
 protected:
  // Saves a row-coded page and gives its digest.
  std::string savePage(const std::string& name, std::uint32_t width, std::uint32_t height, std::int64_t firstRow,
                       std::uint8_t shade = 0) {
    const auto png = testing::rowCodedPng(width, height, firstRow, shade);
    testing::writeBytes(folder / name, png);
    return foundation::sha256Hex(png);
  }

  std::filesystem::path saveRecipe(const RegionRecipe& recipe, const std::string& name = "visual-0001.region-image.json") {
    const auto file = folder / name;
    foundation::testing::writeTestFile(file, foundation::writeJson(regionImageRecipeJSONValue(recipe)).value());
    return file;
  }

  static void expectFailure(const std::expected<std::vector<std::uint8_t>, RegionRecipe::Error>& outcome, RecipeFailureCase failure) {
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().origin, RecipeErrorOrigin::recipe) << outcome.error().description;
    EXPECT_EQ(outcome.error().failure, failure) << outcome.error().description;
  }

  testing::ScanScrollArtifactRoot root;
  std::filesystem::path folder = root.scanFolder();
};

TEST_F(RegionImageRecipes, RefuseARecipeThatDoesNotTileItsPictureBeforeReadingAnyFile) {
  struct Case {
    const char* name;
    RegionRecipe recipe;
  };
  auto twoStacked = [](std::int64_t secondDestination) {
    return RegionRecipe{1, 800, 1500, {stackedCrop("page-0001.png", 0, 1000, 0), stackedCrop("page-0002.png", 0, 500, secondDestination)}};
  };
  auto withX = RegionRecipe{1, 800, 100, {stackedCrop("page-0001.png", 0, 100, 0)}};
  withX.crops[0].x = 0;
  std::vector<RegionRecipe::Crop> tooMany;
  for (int index = 0; index < 102; ++index) tooMany.push_back(stackedCrop("page-0001.png", 0, 1, index));
  auto stripWithoutWidth = RegionRecipe{2, 100, 50, {stripCrop("page-0001.png", 0, 100, 0, 50)}};
  stripWithoutWidth.crops[0].width.reset();
  const Case cases[] = {
      {"overlapping destination", twoStacked(999)},
      {"version 1 crop with x", withX},
      {"version 3", RegionRecipe{3, 800, 100, {stackedCrop("page-0001.png", 0, 100, 0)}}},
      {"height 4097", RegionRecipe{1, 800, 4097, {stackedCrop("page-0001.png", 0, 4096, 0), stackedCrop("page-0002.png", 0, 1, 4096)}}},
      {"8,004,000 pixels", RegionRecipe{1, 4000, 2001, {stackedCrop("page-0001.png", 0, 2001, 0)}}},
      {"no crops", RegionRecipe{1, 800, 100, {}}},
      {"102 crops", RegionRecipe{1, 800, 102, tooMany}},
      {"file in the parent folder", RegionRecipe{1, 800, 100, {stackedCrop("../page-0001.png", 0, 100, 0)}}},
      {"separator inside the name", RegionRecipe{1, 800, 100, {stackedCrop("page-../../secret.png", 0, 100, 0)}}},
      {"JPEG page", RegionRecipe{1, 800, 100, {stackedCrop("page-0001.jpg", 0, 100, 0)}}},
      {"NUL inside the name", RegionRecipe{1, 800, 100, {stackedCrop(std::string("page-1\0.png", 11), 0, 100, 0)}}},
      {"short digest", RegionRecipe{1, 800, 100, {stackedCrop("page-0001.png", 0, 100, 0, std::string(63, 'a'))}}},
      {"gap below the crops", RegionRecipe{1, 800, 100, {stackedCrop("page-0001.png", 0, 99, 0)}}},
      {"strip crop without width", stripWithoutWidth},
      {"strip crop shorter than the picture", RegionRecipe{2, 100, 50, {stripCrop("page-0001.png", 0, 100, 0, 49)}}},
      {"strip out of order", RegionRecipe{2, 200, 50, {stripCrop("page-0001.png", 0, 100, 100, 50), stripCrop("page-0002.png", 0, 100, 0, 50)}}},
  };
  for (const auto& [name, recipe] : cases) {
    SCOPED_TRACE(name);
    // No page file exists: a check that read one would fail otherwise.
    expectFailure(RegionRecipe::render(folder, recipe.version, recipe.width, recipe.height, recipe.crops), RecipeFailureCase::invalidRecipe);
  }
}

TEST_F(RegionImageRecipes, RenderAVerticalStackFromTheRowsOfItsPages) {
  const auto first = savePage("page-0001.png", 800, 1000, 0);
  const auto second = savePage("page-0002.png", 800, 700, 1000 - 200);  // starts 200 rows above the first's end
  const auto file = saveRecipe(RegionRecipe{1, 800, 1500, {stackedCrop("page-0001.png", 0, 1000, 0, first),
                                                      stackedCrop("page-0002.png", 200, 500, 1000, second)}});
  const auto png = RegionRecipe::load(file);
  ASSERT_TRUE(png.has_value()) << png.error().description;
  const auto picture = testing::decodePng(*png);
  ASSERT_TRUE(picture.has_value());
  ASSERT_EQ(picture->width, 800u);
  ASSERT_EQ(picture->height, 1500u);
  for (const std::int64_t row : {0, 999, 1000, 1250, 1499}) {
    for (const std::int64_t x : {0, 411, 799}) {
      const auto at = (static_cast<std::size_t>(row) * 800 + static_cast<std::size_t>(x)) * 4;
      const std::array<std::uint8_t, 4> pixel{picture->rgba[at], picture->rgba[at + 1], picture->rgba[at + 2], picture->rgba[at + 3]};
      EXPECT_EQ(pixel, testing::rowCodedPixel(row, x)) << "row " << row << ", column " << x;
    }
  }
}

TEST_F(RegionImageRecipes, RenderAHorizontalStripFromTheColumnsOfItsPages) {
  const auto first = savePage("page-0001.png", 100, 60, 0, 10);
  const auto second = savePage("page-0002.png", 100, 60, 0, 20);
  auto recipe = RegionRecipe{2, 150, 40, {stripCrop("page-0001.png", 30, 70, 0, 40, first), stripCrop("page-0002.png", 0, 80, 70, 40, second)}};
  recipe.crops[0].y = 10;
  recipe.crops[1].y = 20;
  const auto png = RegionRecipe::load(saveRecipe(recipe));
  ASSERT_TRUE(png.has_value()) << png.error().description;
  const auto picture = testing::decodePng(*png);
  ASSERT_TRUE(picture.has_value());
  ASSERT_EQ(picture->width, 150u);
  ASSERT_EQ(picture->height, 40u);
  struct Probe {
    std::size_t x, y;
    std::int64_t pageRow, pageColumn;
    std::uint8_t shade;
  };
  for (const auto& probe : {Probe{0, 0, 10, 30, 10}, Probe{69, 39, 49, 99, 10}, Probe{70, 0, 20, 0, 20}, Probe{149, 39, 59, 79, 20}}) {
    const auto at = (probe.y * 150 + probe.x) * 4;
    const std::array<std::uint8_t, 4> pixel{picture->rgba[at], picture->rgba[at + 1], picture->rgba[at + 2], picture->rgba[at + 3]};
    EXPECT_EQ(pixel, testing::rowCodedPixel(probe.pageRow, probe.pageColumn, probe.shade)) << probe.x << ", " << probe.y;
  }
}

TEST_F(RegionImageRecipes, RefuseAPageFileThatIsNotTheOneTheRecipeNames) {
  const auto digest = savePage("page-0001.png", 80, 50, 0);
  const RegionRecipe recipe{1, 80, 50, {stackedCrop("page-0001.png", 0, 50, 0, digest)}};
  ASSERT_TRUE(RegionRecipe::render(folder, 1, 80, 50, recipe.crops).has_value());

  auto upperCase = recipe;
  std::transform(digest.begin(), digest.end(), upperCase.crops[0].sha256.begin(), ::toupper);
  expectFailure(RegionRecipe::render(folder, 1, 80, 50, upperCase.crops), RecipeFailureCase::sourceChanged);

  savePage("page-0001.png", 80, 50, 0, 1);  // another PNG of the same size in its place
  expectFailure(RegionRecipe::render(folder, 1, 80, 50, recipe.crops), RecipeFailureCase::sourceChanged);

  const auto other = savePage("page-0002.png", 80, 50, 0);
  std::filesystem::remove(folder / "page-0001.png");
  std::filesystem::create_symlink(folder / "page-0002.png", folder / "page-0001.png");
  expectFailure(RegionRecipe::render(folder, 1, 80, 50, {stackedCrop("page-0001.png", 0, 50, 0, other)}), RecipeFailureCase::sourceUnavailable);
}

TEST_F(RegionImageRecipes, RefusePagesThatDoNotHoldTheirPiece) {
  struct Case {
    const char* name;
    std::uint32_t pageWidth, pageHeight;
    RegionRecipe recipe;
  };
  const Case cases[] = {
      {"page one pixel narrower than a stack", 799, 100, RegionRecipe{1, 800, 100, {stackedCrop("page-0001.png", 0, 100, 0)}}},
      {"rows below the page", 800, 100, RegionRecipe{1, 800, 100, {stackedCrop("page-0001.png", 1, 100, 0)}}},
      {"columns right of the page", 100, 50, RegionRecipe{2, 60, 50, {stripCrop("page-0001.png", 50, 60, 0, 50)}}},
  };
  for (const auto& [name, width, height, recipe] : cases) {
    SCOPED_TRACE(name);
    auto crops = recipe.crops;
    crops[0].sha256 = savePage("page-0001.png", width, height, 0);
    expectFailure(RegionRecipe::render(folder, recipe.version, recipe.width, recipe.height, crops), RecipeFailureCase::sourceUnavailable);
  }
}

TEST_F(RegionImageRecipes, ReadTheRecipeFileStrictlyAndIgnoreKeysItDoesNotUse) {
  const auto digest = savePage("page-0001.png", 40, 30, 0);
  const std::string crop = R"({"file":"page-0001.png","sha256":")" + digest + R"(","y":0,"height":30,"destinationY":0)";
  const auto write = [&](const std::string& text) {
    const auto file = folder / "visual-0001.region-image.json";
    foundation::testing::writeTestFile(file, text);
    return file;
  };
  // Keys beyond the recipe's are ignored, as the format says.
  const auto extraKeys = RegionRecipe::load(write(R"({"version":1,"width":40,"height":30,"note":"x","crops":[)" + crop + R"(,"note":1}]})"));
  EXPECT_TRUE(extraKeys.has_value()) << extraKeys.error().description;

  for (const auto* text : {"not json", R"({"version":1,"width":40,"crops":[]})", R"({"version":1.0,"width":40,"height":30,"crops":[]})"}) {
    SCOPED_TRACE(text);
    const auto outcome = RegionRecipe::load(write(text));
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().origin, RecipeErrorOrigin::decoding);
  }
  expectFailure(RegionRecipe::load(write("")), RecipeFailureCase::sourceUnavailable);
  expectFailure(RegionRecipe::load(write(std::string(MacOSComputerRegionImageRecipe::kRecipeFileByteLimit + 1, ' '))),
                RecipeFailureCase::sourceUnavailable);
  const auto missing = RegionRecipe::load(folder / "visual-0009.region-image.json");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().origin, RecipeErrorOrigin::fileSystem);
  EXPECT_EQ(missing.error().errorNumber, ENOENT);

  const auto fifo = folder / "visual-0002.region-image.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  expectFailure(RegionRecipe::load(fifo), RecipeFailureCase::sourceUnavailable);  // refused, not waited on
}

}  // namespace
}  // namespace wayfern
