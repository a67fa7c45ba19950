#pragma once
// The evidence one scan-scroll call leaves on disk, in a private folder of its own below the artefact
// root's "ScrollScans" (named by a lowercase random UUID, the scroll reference):
//   text.txt                    the accumulated text, only when longer than 12,000 characters
//   screenshots/page-0001.png   the region image of each saved page
//   screenshots/surface-change-after-page-0003[-window-41].png   window images of a surface change
//   screenshots/visual-0001.region-image.json                    the visual tiles as recipes
//   screenshots/manifest.json   what ties them together
// Every file goes whole through the artefact disk budget; the writer deletes nothing, and the folder
// stays when the call ends, until a later run sweeps it at its start. A value owned by one scan; its writes block on the file system, so
// call them off every strand.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/computer_use/native_service/computer_artifact_disk_budget.hpp"
#include "app/computer_use/request_model/computer_scan_scroll_result.hpp"
#include "app/computer_use/request_model/computer_search_vocabulary.hpp"
#include "app/computer_use/scan_scroll/artifacts/scan_scroll_visual_assembler.hpp"
#include "app/computer_use/scan_scroll/model/scan_scroll_page.hpp"
#include "app/computer_use/scan_scroll/model/scan_scroll_step.hpp"
#include "app/computer_use/scan_scroll/model/scan_scroll_text_accumulator.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

class MacOSComputerScanScrollMetrics;

class MacOSComputerScanScrollArtifactWriter {
 public:
  static constexpr std::size_t kTextFileCharacterThreshold = 12'000;
  static constexpr std::string_view kTextUnit = "userPerceivedCharacters (extended grapheme clusters)";

  // What a page's alignment with the page before it tells the artefacts.
  struct PageAlignment {
    foundation::Json json;                    // the alignment's rendering, stored with the page
    std::optional<double> visualTranslation;  // pixel-verified translation, points
    std::optional<std::string> reason;
    std::optional<double> verifiedSeamY;      // points from the top of the current page's region
  };

  struct Finalization {
    std::optional<std::filesystem::path> textFile;  // only for a long text
    MacOSComputerScanScrollVisualAssembler::Assembly visuals;
  };

  // A fresh folder in `scrollScansRoot` (the "ScrollScans" category of the artefact root `budget` guards) with
  // its screenshots folder; `artifactDirectoryUnavailable` when either cannot be made private.
  static std::expected<MacOSComputerScanScrollArtifactWriter, ComputerScanScrollFailure> make(
      bool includesAnchor, const std::filesystem::path& scrollScansRoot, ComputerArtifactDiskBudgeting& budget);

  // Writes the page's region image as "page-%04d.png" when it has one, then records the page.
  std::expected<void, ComputerScanScrollFailure> writePage(const MacOSComputerScanScrollPage& page, std::int64_t number,
                                                           MacOSComputerScanScrollTextAccumulator::Continuity continuity,
                                                           const std::optional<PageAlignment>& alignment,
                                                           const std::optional<MacOSComputerScanScrollStep>& step);
  // The saved image of a page written as `number`, and its digest; nothing for a page without an image.
  std::optional<MacOSComputerScanScrollAnchorArtifact> anchorArtifact(const MacOSComputerScanScrollPage& page,
                                                                      std::int64_t number) const;
  // Writes the window images of the page's capture, target first, then records the change. A page
  // without a capture changes nothing.
  std::expected<void, ComputerScanScrollFailure> writeSurfaceChange(const MacOSComputerScanScrollPage& page,
                                                                    std::int64_t afterPage);
  // Writes "text.txt" for a long text, the visual tiles, then "manifest.json", in that order: the text is
  // kept even when the tiles fail (`writtenTextFile` still names it then).
  std::expected<Finalization, ComputerScanScrollFailure> finalize(std::string_view text, ComputerSearchDirection direction,
                                                                  const std::optional<foundation::Json>& collectionEvidence,
                                                                  const std::vector<foundation::Json>& segments,
                                                                  MacOSComputerScanScrollMetrics* metrics = nullptr);

  static std::string pageFileName(std::int64_t number);

  // Scan folders nothing has changed in for this long are taken for leftovers of an earlier run: a scan
  // that still runs, in this process or another of the user's, writes a page every few seconds.
  static constexpr auto kEarlierRunFolderAge = std::chrono::seconds(300);
  // At start-up: removes the scan folders of `scrollScansRoot` that earlier runs left (their continuation
  // tokens went with those runs), each under the budget's lock. Gives the old folders that stayed.
  static std::vector<std::filesystem::path> sweepEarlierRunFolders(ComputerArtifactDiskBudgeting& budget,
                                                                   const std::filesystem::path& scrollScansRoot);

  const std::vector<foundation::Json>& manifestPages() const { return manifestPages_; }
  const std::vector<MacOSComputerScanScrollVisualAssembler::Page>& visualPages() const { return visualPages_; }
  bool includesAnchor() const { return includesAnchor_; }
  const std::string& reference() const { return reference_; }
  const std::filesystem::path& rootURL() const { return rootURL_; }
  const std::filesystem::path& screenshotDirectoryURL() const { return screenshotDirectoryURL_; }
  const std::optional<std::filesystem::path>& writtenTextFile() const { return writtenTextFile_; }

 private:
  MacOSComputerScanScrollArtifactWriter(bool includesAnchor, std::string reference, std::filesystem::path rootURL,
                                        ComputerArtifactDiskBudgeting& budget);
  std::expected<void, ComputerScanScrollFailure> writeFile(std::span<const std::uint8_t> bytes,
                                                           const std::filesystem::path& file) const;

  std::vector<foundation::Json> manifestPages_;
  std::vector<MacOSComputerScanScrollVisualAssembler::Page> visualPages_;
  bool includesAnchor_ = false;
  std::string reference_;
  std::filesystem::path rootURL_;
  std::filesystem::path screenshotDirectoryURL_;
  std::optional<std::filesystem::path> writtenTextFile_;
  ComputerArtifactDiskBudgeting* budget_;
};

}  // namespace wayfern
