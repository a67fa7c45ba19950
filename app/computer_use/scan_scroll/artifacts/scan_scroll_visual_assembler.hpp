#pragma once
// The tall (or wide) pictures of a scan's scrolled content, made without writing a pixel: the saved pages
// are placed on a common canvas (pages of one size and region whose movement is known share one), each page
// keeps only the band no other page shows, and the canvas is cut into tiles of at most 8,000,000 pixels,
// each written as a region-image recipe beside the page files. Vertical tiles overlap by 128 rows so a line
// cut by a tile edge is whole in one of them. Only page headers are read. Stateless; blocks on the file
// system: call it off every strand.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/computer_use/native_service/computer_artifact_disk_budget.hpp"
#include "app/computer_use/request_model/computer_bounds.hpp"
#include "app/computer_use/request_model/computer_scan_scroll_result.hpp"
#include "app/computer_use/request_model/computer_search_vocabulary.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

class MacOSComputerScanScrollMetrics;

class MacOSComputerScanScrollVisualAssembler {
 public:
  static constexpr std::int64_t kTilePixelLimit = 8'000'000;
  static constexpr std::int64_t kTileRowLimit = 4'096;
  static constexpr std::int64_t kTileColumnLimit = 16'384;
  static constexpr std::int64_t kTileOverlapRows = 128;
  static constexpr std::size_t kResultImageLimit = 4;

  struct Page {
    std::int64_t number = 0;
    std::filesystem::path url;  // the saved region image
    ComputerWindowLocalBounds bounds;
    std::optional<double> translation;  // pixel-verified, points, positive when scrolled down
    std::optional<std::string> reason;
    std::string sha256;  // of the saved file
    std::optional<double> seamYInCurrent;  // points from the top of this page's region
    friend bool operator==(const Page&, const Page&) = default;
  };

  struct Assembly {
    std::vector<foundation::Json> images;  // one per tile, in the order written
    std::vector<foundation::Json> pages;
    std::vector<foundation::Json> gaps;  // always empty
    std::int64_t components = 0;
    bool includesContinuationAnchor = false;
    std::vector<foundation::Json> joins;
    friend bool operator==(const Assembly&, const Assembly&) = default;
  };

  explicit MacOSComputerScanScrollVisualAssembler(ComputerArtifactDiskBudgeting& budget) : budget_(budget) {}

  // Up and down stack the pages, left and right set them side by side. Recipe files go to `directory` as
  // "visual-0001.region-image.json" and on; those written stay when a later step fails. A vertical assembly
  // records its milliseconds under "compositionMs" in `metrics` when given, also when it fails. Fails with
  // `artifactWriteFailed`, or the budget's refusal as its capture failure.
  std::expected<Assembly, ComputerScanScrollFailure> assemble(const std::vector<Page>& pages, ComputerSearchDirection direction,
                                                               const std::filesystem::path& directory,
                                                               bool includesContinuationAnchor,
                                                               MacOSComputerScanScrollMetrics* metrics = nullptr) const;

  // The manifest's "visuals": everything, with how to read it.
  static foundation::Json manifestVisuals(const Assembly& assembly);
  // The tool result's shorter form: the first four images without their sources, no pages.
  static foundation::Json resultVisuals(const Assembly& assembly);

 private:
  struct PositionedPage;
  struct Band;

  std::expected<Assembly, ComputerScanScrollFailure> assembleVertically(const std::vector<Page>& pages,
                                                                        ComputerSearchDirection direction,
                                                                        const std::filesystem::path& directory,
                                                                        bool includesContinuationAnchor) const;
  std::expected<Assembly, ComputerScanScrollFailure> assembleHorizontally(const std::vector<Page>& pages,
                                                                          ComputerSearchDirection direction,
                                                                          const std::filesystem::path& directory,
                                                                          bool includesContinuationAnchor) const;
  // Writes the recipe as the next tile file and gives its path.
  std::expected<std::filesystem::path, ComputerScanScrollFailure> writeRecipe(const foundation::Json& recipe,
                                                                             const std::filesystem::path& directory,
                                                                             std::size_t imagesWritten) const;

  ComputerArtifactDiskBudgeting& budget_;
};

}  // namespace wayfern
