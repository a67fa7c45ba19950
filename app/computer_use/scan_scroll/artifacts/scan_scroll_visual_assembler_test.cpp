#include "app/computer_use/scan_scroll/artifacts/scan_scroll_visual_assembler.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>

#include "platform/image_codec/testing/decoded_image.hpp"
#include "app/computer_use/scan_scroll/artifacts/region_image_recipe.hpp"
#include "app/computer_use/scan_scroll/artifacts/testing/scan_scroll_artifact_files.hpp"
#include "app/computer_use/scan_scroll/model/scan_scroll_metrics.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using AssembledPage = MacOSComputerScanScrollVisualAssembler::Page;
using AssemblyDirection = ComputerSearchDirection;

foundation::Json tileRectangle(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) {
  return foundation::JsonObject{{"x", x}, {"y", y}, {"width", width}, {"height", height}};
}

const foundation::Json& assemblyMember(const foundation::Json& object, std::string_view name) {
  const auto* found = object.find(name);
  if (!found) throw std::runtime_error("no assemblyMember " + std::string(name));
  return *found;
}

class VisualAssembly : public ::testing::Test {
 protected:
  // Saves page `number` as a row-coded image whose first row shows canvas row `canvasRow`.
  AssembledPage savedPage(std::int64_t number, std::uint32_t width, std::uint32_t height, std::int64_t canvasRow,
                          ComputerWindowLocalBounds bounds, std::optional<double> translation = std::nullopt,
                          std::uint8_t shade = 0) {
    const auto png = testing::rowCodedPng(width, height, canvasRow, shade);
    const auto file = folder / fmt::format("page-{:04d}.png", number);
    testing::writeBytes(file, png);
    return AssembledPage{.number = number, .url = file, .bounds = bounds, .translation = translation, .reason = {},
                         .sha256 = foundation::sha256Hex(png), .seamYInCurrent = {}};
  }

  MacOSComputerScanScrollVisualAssembler::Assembly assembled(const std::vector<AssembledPage>& pages, AssemblyDirection direction) {
    auto assembly = assembler.assemble(pages, direction, folder, false, &metrics);
    if (!assembly) throw std::runtime_error("assembly failed: " + foundation::writeJson(assembly.error().jsonValue()).value());
    return std::move(*assembly);
  }

  // The tile's recipe renders to the canvas rows it covers.
  void expectTileShowsCanvasRows(const foundation::Json& image) {
    const auto& bounds = assemblyMember(image, "bounds");
    const auto png = MacOSComputerRegionImageRecipe::load(*assemblyMember(image, "path").ifString());
    ASSERT_TRUE(png.has_value()) << png.error().description;
    const auto picture = testing::decodePng(*png);
    ASSERT_TRUE(picture.has_value());
    ASSERT_EQ(picture->width, static_cast<std::uint32_t>(*assemblyMember(bounds, "width").ifInteger()));
    ASSERT_EQ(picture->height, static_cast<std::uint32_t>(*assemblyMember(bounds, "height").ifInteger()));
    const auto top = *assemblyMember(bounds, "y").ifInteger();
    for (std::uint32_t row = 0; row < picture->height; ++row) {
      const auto at = static_cast<std::size_t>(row) * picture->width * 4;
      const std::array<std::uint8_t, 4> pixel{picture->rgba[at], picture->rgba[at + 1], picture->rgba[at + 2], picture->rgba[at + 3]};
      ASSERT_EQ(pixel, testing::rowCodedPixel(top + row, 0)) << "tile row " << row;
    }
  }

  testing::ScanScrollArtifactRoot root;
  std::filesystem::path folder = root.scanFolder();
  MacOSComputerScanScrollVisualAssembler assembler{root.budget};
  foundation::VirtualClock clock;
  MacOSComputerScanScrollMetrics metrics{clock, 15'000};
};

TEST_F(VisualAssembly, AMeasuredScrollOverlapsThePagesAndSplitsTheOverlapInTheMiddle) {
  const ComputerWindowLocalBounds region{10, 20, 400, 300};  // 2 pixels a point
  const auto assembly = assembled({savedPage(1, 800, 600, 0, region), savedPage(2, 800, 600, 200, region, 100.0)}, AssemblyDirection::down);

  EXPECT_EQ(assembly.joins, (std::vector<foundation::Json>{
                                foundation::JsonObject{{"page", 2}, {"mode", "overlapDeduplicated"}, {"possibleDuplicate", false}}}));
  EXPECT_EQ(assembly.components, 1);
  ASSERT_EQ(assembly.pages.size(), 2u);
  EXPECT_EQ(assemblyMember(assembly.pages[1], "bounds"), tileRectangle(0, 200, 800, 600));
  EXPECT_EQ(assemblyMember(assembly.pages[1], "scaleY"), foundation::Json(2.0));
  ASSERT_EQ(assembly.images.size(), 1u);
  const auto& image = assembly.images[0];
  EXPECT_EQ(assemblyMember(image, "path"), foundation::Json((folder / "visual-0001.region-image.json").string()));
  EXPECT_EQ(assemblyMember(image, "bounds"), tileRectangle(0, 0, 800, 800));
  const auto& sources = *assemblyMember(image, "sources").ifArray();
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(assemblyMember(sources[0], "sourcePixels"), tileRectangle(0, 0, 800, 400));
  EXPECT_EQ(assemblyMember(sources[1], "sourcePixels"), tileRectangle(0, 200, 800, 400));
  EXPECT_EQ(assemblyMember(sources[1], "tilePixels"), tileRectangle(0, 400, 800, 400));
  expectTileShowsCanvasRows(image);
  EXPECT_EQ(metrics.state().counts.at("compositionMs"), 1);
}

TEST_F(VisualAssembly, PagesWithoutAMeasuredScrollAreStackedEdgeToEdgeAsPossibleDuplicates) {
  const ComputerWindowLocalBounds region{0, 0, 200, 150};
  const auto assembly = assembled({savedPage(1, 200, 150, 0, region), savedPage(2, 200, 150, 150, region)}, AssemblyDirection::down);
  EXPECT_EQ(assembly.joins, (std::vector<foundation::Json>{
                                foundation::JsonObject{{"page", 2}, {"mode", "fullFrameAppend"}, {"possibleDuplicate", true}}}));
  ASSERT_EQ(assembly.images.size(), 1u);
  EXPECT_EQ(assemblyMember(assembly.images[0], "bounds"), tileRectangle(0, 0, 200, 300));
  expectTileShowsCanvasRows(assembly.images[0]);
}

TEST_F(VisualAssembly, AnUpScanStacksUpwardsAndListsItsLastComponentFirst) {
  const ComputerWindowLocalBounds region{0, 0, 100, 80};
  const ComputerWindowLocalBounds moved{0, 1, 100, 80};
  // Pages 1 and 2 share a canvas (page 2 above page 1); page 3's region moved, so it starts another.
  const auto assembly = assembled({savedPage(1, 100, 80, 80, region), savedPage(2, 100, 80, 0, region),
                                   savedPage(3, 100, 80, 0, moved, std::nullopt, 9)},
                                  AssemblyDirection::up);
  EXPECT_EQ(assembly.components, 2);
  ASSERT_EQ(assembly.pages.size(), 3u);
  EXPECT_EQ(assemblyMember(assembly.pages[0], "page"), foundation::Json(3));
  EXPECT_EQ(assemblyMember(assembly.pages[0], "component"), foundation::Json(1));
  EXPECT_EQ(assemblyMember(assembly.pages[1], "page"), foundation::Json(2));
  EXPECT_EQ(assemblyMember(assembly.pages[1], "bounds"), tileRectangle(0, 0, 100, 80));
  EXPECT_EQ(assemblyMember(assembly.pages[2], "page"), foundation::Json(1));
  EXPECT_EQ(assemblyMember(assembly.pages[2], "bounds"), tileRectangle(0, 80, 100, 80));
  EXPECT_EQ(assembly.joins.size(), 1u);
  ASSERT_EQ(assembly.images.size(), 2u);
  EXPECT_EQ(assemblyMember(assembly.images[1], "component"), foundation::Json(2));
  expectTileShowsCanvasRows(assembly.images[1]);
}

TEST_F(VisualAssembly, ATallCanvasIsCutIntoTilesOfAtMost8MegapixelsSharing128Rows) {
  struct Case {
    std::uint32_t width, height;
    std::vector<foundation::Json> tiles;
  };
  const Case cases[] = {
      {2000, 5000, {tileRectangle(0, 0, 2000, 4000), tileRectangle(0, 3872, 2000, 1128)}},  // 4,000 rows a tile
      {3000, 2700, {tileRectangle(0, 0, 3000, 2666), tileRectangle(0, 2538, 3000, 162)}},   // 2,666 rows a tile
  };
  for (const auto& [width, height, tiles] : cases) {
    SCOPED_TRACE(width);
    const auto assembly = assembled({savedPage(1, width, height, 0, {0, 0, double(width), double(height)})}, AssemblyDirection::down);
    ASSERT_EQ(assembly.images.size(), tiles.size());
    for (std::size_t index = 0; index < tiles.size(); ++index) {
      EXPECT_EQ(assemblyMember(assembly.images[index], "bounds"), tiles[index]);
      EXPECT_EQ(assemblyMember(assembly.images[index], "path"),
                foundation::Json((folder / fmt::format("visual-{:04d}.region-image.json", index + 1)).string()));
    }
    expectTileShowsCanvasRows(assembly.images.back());
    for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove(entry.path());
  }
}

TEST_F(VisualAssembly, PagesThatCannotBePlacedFailTheAssembly) {
  struct Case {
    const char* name;
    ComputerWindowLocalBounds bounds;
    std::optional<double> translation;
  };
  const Case cases[] = {
      {"a scroll beyond the page leaves a gap", {0, 0, 100, 100}, 150.0},
      {"a translation that is no number", {0, 0, 100, 100}, std::nan("")},
      {"a region without height", {0, 0, 100, 0}, 10.0},
  };
  for (const auto& [name, bounds, translation] : cases) {
    SCOPED_TRACE(name);
    const auto count = metrics.state().counts["compositionMs"];
    const auto assembly = assembler.assemble({savedPage(1, 100, 100, 0, bounds), savedPage(2, 100, 100, 150, bounds, translation)},
                                             AssemblyDirection::down, folder, false, &metrics);
    ASSERT_FALSE(assembly.has_value());
    EXPECT_EQ(assembly.error().kind, ComputerScanScrollFailure::Case::artifactWriteFailed);
    EXPECT_EQ(metrics.state().counts["compositionMs"], count + 1);  // recorded on failure too
    EXPECT_FALSE(std::filesystem::exists(folder / "visual-0001.region-image.json"));
  }
}

TEST_F(VisualAssembly, AHorizontalScanSetsPagesSideBySideInOneTile) {
  const ComputerWindowLocalBounds region{0, 0, 1000, 800};
  const auto pages = std::vector{savedPage(1, 1000, 800, 0, region, std::nullopt, 1), savedPage(2, 1000, 800, 0, region, std::nullopt, 2),
                                 savedPage(3, 1000, 800, 0, region, std::nullopt, 3)};
  const auto assembly = assembled(pages, AssemblyDirection::left);
  ASSERT_EQ(assembly.images.size(), 1u);
  EXPECT_EQ(assemblyMember(assembly.images[0], "bounds"), tileRectangle(0, 0, 3000, 800));
  const auto& sources = *assemblyMember(assembly.images[0], "sources").ifArray();
  ASSERT_EQ(sources.size(), 3u);
  EXPECT_EQ(assemblyMember(sources[0], "page"), foundation::Json(3));  // a left scan's last page is leftmost
  EXPECT_EQ(assemblyMember(sources[2], "tilePixels"), tileRectangle(2000, 0, 1000, 800));
  EXPECT_EQ(assemblyMember(assembly.pages[0], "bounds"), tileRectangle(0, 0, 1000, 800));
  EXPECT_EQ(assembly.joins.back(),
            foundation::Json(foundation::JsonObject{{"page", 3}, {"mode", "fullFrameAppend"}, {"possibleDuplicate", true}, {"axis", "horizontal"}}));
  const auto png = MacOSComputerRegionImageRecipe::load(*assemblyMember(assembly.images[0], "path").ifString());
  ASSERT_TRUE(png.has_value()) << png.error().description;
  const auto picture = testing::decodePng(*png);
  ASSERT_TRUE(picture.has_value());
  const auto at = (std::size_t{799} * 3000 + 2500) * 4;  // page 1, column 500 of the bottom row
  EXPECT_EQ((std::array<std::uint8_t, 4>{picture->rgba[at], picture->rgba[at + 1], picture->rgba[at + 2], picture->rgba[at + 3]}),
            testing::rowCodedPixel(799, 500, 1));
  EXPECT_EQ(metrics.state().counts.count("compositionMs"), 0u);

  const auto uneven = assembler.assemble({pages[0], savedPage(4, 1000, 801, 0, region)}, AssemblyDirection::right, folder, false);
  ASSERT_FALSE(uneven.has_value());
  EXPECT_EQ(uneven.error().kind, ComputerScanScrollFailure::Case::artifactWriteFailed);
}

TEST_F(VisualAssembly, NoPagesGiveAnUnavailableEmptyAssembly) {
  for (const auto direction : {AssemblyDirection::down, AssemblyDirection::right}) {
    const auto assembly = assembled({}, direction);
    EXPECT_EQ(assembly.components, 0);
    EXPECT_TRUE(assembly.images.empty());
    EXPECT_EQ(assemblyMember(MacOSComputerScanScrollVisualAssembler::manifestVisuals(assembly), "availability"), foundation::Json("unavailable"));
  }
}

TEST(ScanScrollVisuals, TheResultListsTheFirstFourImagesWithoutSources) {
  MacOSComputerScanScrollVisualAssembler::Assembly assembly;
  for (int index = 1; index <= 5; ++index) {
    assembly.images.push_back(foundation::JsonObject{{"path", fmt::format("/v/visual-{:04d}.region-image.json", index)},
                                                     {"component", 1},
                                                     {"bounds", tileRectangle(0, 0, 1, 1)},
                                                     {"sources", foundation::JsonArray{}}});
  }
  assembly.pages.push_back(foundation::JsonObject{{"page", 1}});
  assembly.components = 1;
  const auto result = MacOSComputerScanScrollVisualAssembler::resultVisuals(assembly);
  ASSERT_EQ(assemblyMember(result, "images").ifArray()->size(), 4u);
  EXPECT_EQ(assemblyMember(result, "images").ifArray()->front().find("sources"), nullptr);
  EXPECT_EQ(assemblyMember(result, "imageCount"), foundation::Json(5));
  EXPECT_EQ(assemblyMember(result, "remainingImagesInManifest"), foundation::Json(true));
  EXPECT_EQ(result.find("pages"), nullptr);
  EXPECT_EQ(assemblyMember(result, "availability"), foundation::Json("available"));

  const auto manifest = MacOSComputerScanScrollVisualAssembler::manifestVisuals(assembly);
  EXPECT_EQ(assemblyMember(manifest, "images").ifArray()->size(), 5u);
  EXPECT_EQ(assemblyMember(manifest, "storage"), foundation::Json("losslessRecipe"));
  EXPECT_EQ(assemblyMember(manifest, "coordinateSpace"), foundation::Json("componentPixelsTopLeft"));
  EXPECT_EQ(assemblyMember(manifest, "pages").ifArray()->size(), 1u);
}

}  // namespace
}  // namespace wayfern
