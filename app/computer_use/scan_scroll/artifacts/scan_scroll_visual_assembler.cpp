#include "app/computer_use/scan_scroll/artifacts/scan_scroll_visual_assembler.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/image_codec/image_pixel_size.hpp"
#include "app/computer_use/scan_scroll/artifacts/region_image_recipe.hpp"
#include "app/computer_use/scan_scroll/artifacts/scan_scroll_artifact_failure.hpp"
#include "app/computer_use/scan_scroll/artifacts/scan_scroll_bounded_file_read.hpp"
#include "app/computer_use/scan_scroll/model/scan_scroll_metrics.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {

struct MacOSComputerScanScrollVisualAssembler::PositionedPage {
  Page page;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::int64_t y = 0;  // top row on its component's canvas
};

// The canvas rows [start, end) a page contributes.
struct MacOSComputerScanScrollVisualAssembler::Band {
  std::int64_t start = 0;
  std::int64_t end = 0;
};

namespace {

using AssemblerPage = MacOSComputerScanScrollVisualAssembler::Page;
using AssemblerAssembly = MacOSComputerScanScrollVisualAssembler::Assembly;

constexpr std::int64_t kAssemblerMinimumTileRows = 129;
constexpr std::int64_t kAssemblerMaximumPageSide = 16'384;

struct AssemblerPixelSize {
  std::int64_t width = 0;
  std::int64_t height = 0;
};

// The page file's size from its header; the header is all the image decoder looks at.
std::optional<AssemblerPixelSize> pagePixelSize(const AssemblerPage& page) {
  const auto bytes = scanScrollReadBoundedFile(page.url, MacOSComputerRegionImageRecipe::kPageFileByteLimit);
  if (!bytes) return std::nullopt;
  const auto size = readImagePixelSize(*bytes);
  if (!size || size->width > kAssemblerMaximumPageSide || size->height > kAssemblerMaximumPageSide) return std::nullopt;
  return AssemblerPixelSize{size->width, size->height};
}

foundation::Json pixelRectangle(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) {
  return foundation::JsonObject{{"x", x}, {"y", y}, {"width", width}, {"height", height}};
}

// Points to pixels at the page's own ratio, halves away from zero.
std::int64_t pointsToRows(double points, std::int64_t pixelHeight, double pointHeight) {
  return static_cast<std::int64_t>(std::round(points * static_cast<double>(pixelHeight) / pointHeight));
}

// Rows a page's offsets can be turned into without overflow: a region of positive finite size, and
// translation and seam within a canvas any page could reach.
bool hasConvertibleGeometry(const AssemblerPage& page, std::int64_t pixelHeight) {
  constexpr double kLargestRows = 1e12;
  const auto& bounds = page.bounds;
  if (!std::isfinite(bounds.width) || !std::isfinite(bounds.height) || !(bounds.width > 0) || !(bounds.height > 0)) return false;
  const auto convertible = [&](const std::optional<double>& points) {
    return !points || (std::isfinite(*points) && std::abs(*points * static_cast<double>(pixelHeight) / bounds.height) <= kLargestRows);
  };
  return convertible(page.translation) && convertible(page.seamYInCurrent);
}

foundation::Json withSharedVisualsMembers(const AssemblerAssembly& assembly, foundation::JsonObject& object) {
  object.emplace("gaps", foundation::JsonArray(assembly.gaps));
  object.emplace("joins", foundation::JsonArray(assembly.joins));
  object.emplace("components", assembly.components);
  object.emplace("includesContinuationAnchor", assembly.includesContinuationAnchor);
  object.emplace("storage", "losslessRecipe");
  object.emplace("coordinateSpace", "componentPixelsTopLeft");
  object.emplace("interpretation", "notPerformed");
  object.emplace("availability", assembly.images.empty() ? "unavailable" : "available");
  object.emplace("ocrTextOrigin", "unclassified; may include text inside pictures");
  return foundation::Json(std::move(object));
}

}  // namespace

std::expected<MacOSComputerScanScrollVisualAssembler::Assembly, ComputerScanScrollFailure>
MacOSComputerScanScrollVisualAssembler::assemble(const std::vector<Page>& pages, ComputerSearchDirection direction,
                                                 const std::filesystem::path& directory, bool includesContinuationAnchor,
                                                 MacOSComputerScanScrollMetrics* metrics) const {
  if (direction == ComputerSearchDirection::left || direction == ComputerSearchDirection::right) {
    return assembleHorizontally(pages, direction, directory, includesContinuationAnchor);
  }
  const auto start = metrics ? metrics->now() : foundation::Clock::TimePoint{};
  auto assembly = assembleVertically(pages, direction, directory, includesContinuationAnchor);
  if (metrics) metrics->record("compositionMs", start);
  return assembly;
}

std::expected<std::filesystem::path, ComputerScanScrollFailure> MacOSComputerScanScrollVisualAssembler::writeRecipe(
    const foundation::Json& recipe, const std::filesystem::path& directory, std::size_t imagesWritten) const {
  const auto text = foundation::writeJson(recipe);
  if (!text) return std::unexpected(scanScrollArtifactWriteFailed());
  auto file = directory / fmt::format("visual-{:04d}.region-image.json", imagesWritten + 1);
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(text->data()), text->size());
  if (auto admitted = budget_.admit(bytes, file); !admitted) {
    return std::unexpected(scanScrollFailureOfBudgetRefusal(admitted.error()));
  }
  return file;
}

std::expected<MacOSComputerScanScrollVisualAssembler::Assembly, ComputerScanScrollFailure>
MacOSComputerScanScrollVisualAssembler::assembleVertically(const std::vector<Page>& pages, ComputerSearchDirection direction,
                                                           const std::filesystem::path& directory,
                                                           bool includesContinuationAnchor) const {
  Assembly assembly;
  assembly.includesContinuationAnchor = includesContinuationAnchor;
  std::vector<std::vector<PositionedPage>> components;
  for (const auto& page : pages) {
    const auto size = pagePixelSize(page);
    if (!size || !hasConvertibleGeometry(page, size->height)) return std::unexpected(scanScrollArtifactWriteFailed());
    const PositionedPage* last = components.empty() ? nullptr : &components.back().back();
    if (last && last->width == size->width && last->height == size->height && last->page.bounds == page.bounds) {
      std::int64_t y = 0;
      if (page.translation) {
        y = last->y + pointsToRows(*page.translation, size->height, page.bounds.height);
        assembly.joins.push_back(foundation::JsonObject{{"page", page.number}, {"mode", "overlapDeduplicated"}, {"possibleDuplicate", false}});
      } else {
        y = direction == ComputerSearchDirection::up ? last->y - size->height : last->y + size->height;
        assembly.joins.push_back(foundation::JsonObject{{"page", page.number}, {"mode", "fullFrameAppend"}, {"possibleDuplicate", true}});
      }
      components.back().push_back(PositionedPage{page, size->width, size->height, y});
    } else {
      components.push_back({PositionedPage{page, size->width, size->height, 0}});
    }
  }
  if (direction == ComputerSearchDirection::up) std::reverse(components.begin(), components.end());
  for (auto& component : components) {
    std::stable_sort(component.begin(), component.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
  }
  assembly.components = static_cast<std::int64_t>(components.size());

  // The seam between two neighbours: where the later-captured one saw the pages agree, else mid-overlap.
  const auto seam = [](const PositionedPage& above, const PositionedPage& below) {
    const auto& later = below.page.number >= above.page.number ? below : above;
    if (!later.page.seamYInCurrent) return (above.y + above.height + below.y) / 2;
    return later.y + pointsToRows(*later.page.seamYInCurrent, later.height, later.page.bounds.height);
  };
  for (std::size_t index = 0; index < components.size(); ++index) {
    const auto& component = components[index];
    if (component.empty()) return std::unexpected(scanScrollArtifactWriteFailed());
    const auto k = static_cast<std::int64_t>(index + 1);
    const std::int64_t top = component.front().y;
    const std::int64_t canvasHeight = component.back().y + component.back().height - top;
    const std::int64_t canvasWidth = component.front().width;
    const std::int64_t tileRows = std::min(kTilePixelLimit / canvasWidth, kTileRowLimit);
    if (tileRows < kAssemblerMinimumTileRows) return std::unexpected(scanScrollArtifactWriteFailed());

    std::vector<Band> bands;
    for (std::size_t position = 0; position < component.size(); ++position) {
      const auto& page = component[position];
      const Band band{position == 0 ? page.y : seam(component[position - 1], page),
                      position + 1 == component.size() ? page.y + page.height : seam(page, component[position + 1])};
      if (band.start < page.y || band.end > page.y + page.height || band.start >= band.end) {
        return std::unexpected(scanScrollArtifactWriteFailed());
      }
      bands.push_back(band);
      assembly.pages.push_back(foundation::JsonObject{
          {"page", page.page.number},
          {"component", k},
          {"bounds", pixelRectangle(0, page.y - top, page.width, page.height)},
          {"scaleX", static_cast<double>(page.width) / page.page.bounds.width},
          {"scaleY", static_cast<double>(page.height) / page.page.bounds.height}});
    }

    for (std::int64_t s = 0;;) {
      const std::int64_t rows = std::min(canvasHeight - s, tileRows);
      MacOSComputerRegionImageRecipe recipe{.version = 1, .width = canvasWidth, .height = rows, .crops = {}};
      foundation::JsonArray sources;
      for (std::size_t position = 0; position < component.size(); ++position) {
        const auto& page = component[position];
        const std::int64_t from = std::max(bands[position].start, top + s);
        const std::int64_t to = std::min(bands[position].end, top + s + rows);
        if (from >= to) continue;
        recipe.crops.push_back({.file = page.page.url.filename().string(), .sha256 = page.page.sha256, .y = from - page.y,
                                .height = to - from, .destinationY = from - top - s, .x = {}, .width = {}, .destinationX = {}});
        sources.push_back(foundation::JsonObject{{"page", page.page.number},
                                                 {"sourcePixels", pixelRectangle(0, from - page.y, canvasWidth, to - from)},
                                                 {"tilePixels", pixelRectangle(0, from - top - s, canvasWidth, to - from)}});
      }
      auto file = writeRecipe(regionImageRecipeJSONValue(recipe), directory, assembly.images.size());
      if (!file) return std::unexpected(std::move(file.error()));
      assembly.images.push_back(foundation::JsonObject{{"path", file->string()},
                                                       {"component", k},
                                                       {"bounds", pixelRectangle(0, s, canvasWidth, rows)},
                                                       {"sources", std::move(sources)}});
      if (s + rows == canvasHeight) break;
      s = s + rows - kTileOverlapRows;
      if (s >= canvasHeight) break;
    }
  }
  return assembly;
}

std::expected<MacOSComputerScanScrollVisualAssembler::Assembly, ComputerScanScrollFailure>
MacOSComputerScanScrollVisualAssembler::assembleHorizontally(const std::vector<Page>& pages,
                                                             ComputerSearchDirection direction,
                                                             const std::filesystem::path& directory,
                                                             bool includesContinuationAnchor) const {
  Assembly assembly;
  assembly.includesContinuationAnchor = includesContinuationAnchor;
  std::vector<PositionedPage> strip;  // left to right; `y` holds the page's left column
  std::int64_t totalWidth = 0;
  const auto placePage = [&](const Page& page) -> bool {
    const auto size = pagePixelSize(page);
    if (!size || (!strip.empty() && size->height != strip.front().height)) return false;
    strip.push_back(PositionedPage{page, size->width, size->height, totalWidth});
    totalWidth += size->width;
    return true;
  };
  const bool placed = direction == ComputerSearchDirection::left ? std::all_of(pages.rbegin(), pages.rend(), placePage)
                                                                 : std::all_of(pages.begin(), pages.end(), placePage);
  if (!placed) return std::unexpected(scanScrollArtifactWriteFailed());
  for (const auto& page : strip) {
    assembly.pages.push_back(foundation::JsonObject{
        {"page", page.page.number}, {"component", 1}, {"bounds", pixelRectangle(page.y, 0, page.width, page.height)}});
  }
  const std::int64_t height = strip.empty() ? 0 : strip.front().height;
  for (std::int64_t r = 0; r < height;) {
    const std::int64_t rows = std::min(height - r, kTileRowLimit);
    for (std::int64_t c = 0; c < totalWidth;) {
      const std::int64_t columns = std::min({kTilePixelLimit / rows, totalWidth - c, kTileColumnLimit});
      MacOSComputerRegionImageRecipe recipe{.version = 2, .width = columns, .height = rows, .crops = {}};
      foundation::JsonArray sources;
      for (const auto& page : strip) {
        const std::int64_t from = std::max(c, page.y);
        const std::int64_t to = std::min(c + columns, page.y + page.width);
        if (from >= to) continue;
        recipe.crops.push_back({.file = page.page.url.filename().string(), .sha256 = page.page.sha256, .y = r, .height = rows,
                                .destinationY = 0, .x = from - page.y, .width = to - from, .destinationX = from - c});
        sources.push_back(foundation::JsonObject{{"page", page.page.number},
                                                 {"sourcePixels", pixelRectangle(from - page.y, r, to - from, rows)},
                                                 {"tilePixels", pixelRectangle(from - c, 0, to - from, rows)}});
      }
      auto file = writeRecipe(regionImageRecipeJSONValue(recipe), directory, assembly.images.size());
      if (!file) return std::unexpected(std::move(file.error()));
      assembly.images.push_back(foundation::JsonObject{{"path", file->string()},
                                                       {"component", 1},
                                                       {"bounds", pixelRectangle(c, r, columns, rows)},
                                                       {"sources", std::move(sources)}});
      c += columns;
    }
    r += rows;
  }
  for (std::size_t index = 1; index < pages.size(); ++index) {
    assembly.joins.push_back(foundation::JsonObject{{"page", pages[index].number},
                                                    {"mode", "fullFrameAppend"},
                                                    {"possibleDuplicate", true},
                                                    {"axis", "horizontal"}});
  }
  assembly.components = pages.empty() ? 0 : 1;
  return assembly;
}

foundation::Json MacOSComputerScanScrollVisualAssembler::manifestVisuals(const Assembly& assembly) {
  foundation::JsonObject object{{"images", foundation::JsonArray(assembly.images)},
                                {"pages", foundation::JsonArray(assembly.pages)}};
  return withSharedVisualsMembers(assembly, object);
}

foundation::Json MacOSComputerScanScrollVisualAssembler::resultVisuals(const Assembly& assembly) {
  foundation::JsonArray images;
  for (std::size_t index = 0; index < std::min(assembly.images.size(), kResultImageLimit); ++index) {
    auto image = *assembly.images[index].ifObject();
    image.erase("sources");
    images.push_back(std::move(image));
  }
  foundation::JsonObject object{{"images", std::move(images)},
                                {"imageCount", static_cast<std::int64_t>(assembly.images.size())},
                                {"remainingImagesInManifest", assembly.images.size() > kResultImageLimit}};
  return withSharedVisualsMembers(assembly, object);
}

}  // namespace wayfern
