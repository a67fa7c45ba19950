#include "app/computer_use/scan_scroll/artifacts/scan_scroll_artifact_writer.hpp"

#include <sys/stat.h>

#include <fmt/format.h>

#include "app/computer_use/native_service/computer_artifact_folder.hpp"
#include "app/computer_use/native_service/computer_capture_artifact_writer.hpp"
#include "app/computer_use/scan_scroll/artifacts/scan_scroll_artifact_failure.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"
#include "foundation/text/uuid.hpp"
#include "platform/private_directory.hpp"

namespace wayfern {
namespace {

std::span<const std::uint8_t> textBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string surfaceChangeBaseName(std::int64_t afterPage) {
  return fmt::format("surface-change-after-page-{:04d}", afterPage);
}

std::string joinedLineTexts(const MacOSComputerScanScrollPage& page) {
  std::string text;
  for (std::size_t index = 0; index < page.locatedLines.size(); ++index) {
    if (index > 0) text += '\n';
    text += page.locatedLines[index].text;
  }
  return text;
}

}  // namespace

MacOSComputerScanScrollArtifactWriter::MacOSComputerScanScrollArtifactWriter(bool includesAnchor, std::string reference,
                                                                             std::filesystem::path rootURL,
                                                                             ComputerArtifactDiskBudgeting& budget)
    : includesAnchor_(includesAnchor),
      reference_(std::move(reference)),
      rootURL_(std::move(rootURL)),
      screenshotDirectoryURL_(rootURL_ / "screenshots"),
      budget_(&budget) {}

std::expected<MacOSComputerScanScrollArtifactWriter, ComputerScanScrollFailure> MacOSComputerScanScrollArtifactWriter::make(
    bool includesAnchor, const std::filesystem::path& scrollScansRoot, ComputerArtifactDiskBudgeting& budget) {
  ComputerScanScrollFailure unavailable;
  unavailable.kind = ComputerScanScrollFailure::Case::artifactDirectoryUnavailable;
  auto reference = foundation::Uuid::random().lowercaseText();
  const auto root = makePrivateArtifactFolder(scrollScansRoot, reference, ComputerCaptureArtifactWriter::removeArtifactFolder);
  if (!root) return std::unexpected(unavailable);
  MacOSComputerScanScrollArtifactWriter writer(includesAnchor, std::move(reference), *root, budget);
  // The call's folder is new and private, so nothing else can have made this one.
  if (::mkdir(writer.screenshotDirectoryURL_.c_str(), 0700) != 0 ||
      !platform::verifyPrivateDirectory(writer.screenshotDirectoryURL_)) {
    return std::unexpected(unavailable);
  }
  return writer;
}

std::vector<std::filesystem::path> MacOSComputerScanScrollArtifactWriter::sweepEarlierRunFolders(
    ComputerArtifactDiskBudgeting& budget, const std::filesystem::path& scrollScansRoot) {
  return sweepArtifactFolders(budget, scrollScansRoot, std::filesystem::file_time_type::clock::now() - kEarlierRunFolderAge,
                              ComputerCaptureArtifactWriter::removeArtifactFolder);
}

std::string MacOSComputerScanScrollArtifactWriter::pageFileName(std::int64_t number) {
  return fmt::format("page-{:04d}.png", number);
}

std::expected<void, ComputerScanScrollFailure> MacOSComputerScanScrollArtifactWriter::writeFile(
    std::span<const std::uint8_t> bytes, const std::filesystem::path& file) const {
  if (auto admitted = budget_->admit(bytes, file); !admitted) {
    return std::unexpected(scanScrollFailureOfBudgetRefusal(admitted.error()));
  }
  return {};
}

std::expected<void, ComputerScanScrollFailure> MacOSComputerScanScrollArtifactWriter::writePage(
    const MacOSComputerScanScrollPage& page, std::int64_t number, MacOSComputerScanScrollTextAccumulator::Continuity continuity,
    const std::optional<PageAlignment>& alignment, const std::optional<MacOSComputerScanScrollStep>& step) {
  const auto fileName = pageFileName(number);
  const auto file = screenshotDirectoryURL_ / fileName;
  if (page.regionPNG) {
    if (auto written = writeFile(*page.regionPNG, file); !written) return written;
  }
  foundation::JsonObject entry{{"page", number},
                               {"bounds", boundsJSONValue(page.bounds)},
                               {"text", joinedLineTexts(page)},
                               {"continuity", std::string(foundation::caseName(continuity))},
                               {"imageCoordinates", "regionLocalPixels; line bounds use windowLocalPoints"}};
  if (page.regionPNG) entry.emplace("file", fileName);
  if (page.accessibilityTruncated) entry.emplace("accessibilityTruncated", true);
  foundation::JsonArray lines;
  for (const auto& line : page.locatedLines) lines.push_back(line.jsonValue());
  entry.emplace("lines", std::move(lines));
  if (!page.scrollBarFrames.empty()) {
    foundation::JsonArray frames;
    for (const auto& frame : page.scrollBarFrames) frames.push_back(boundsJSONValue(frame));
    entry.emplace("verifiedScrollBarBounds", std::move(frames));
  }
  if (alignment) entry.emplace("alignment", alignment->json);
  if (step) entry.emplace("step", step->jsonValue());
  manifestPages_.push_back(std::move(entry));
  if (page.regionPNG) {
    visualPages_.push_back(MacOSComputerScanScrollVisualAssembler::Page{
        .number = number,
        .url = file,
        .bounds = page.bounds,
        .translation = alignment ? alignment->visualTranslation : std::nullopt,
        .reason = alignment ? alignment->reason : std::nullopt,
        .sha256 = foundation::sha256Hex(*page.regionPNG),
        .seamYInCurrent = alignment ? alignment->verifiedSeamY : std::nullopt});
  }
  return {};
}

std::optional<MacOSComputerScanScrollAnchorArtifact> MacOSComputerScanScrollArtifactWriter::anchorArtifact(
    const MacOSComputerScanScrollPage& page, std::int64_t number) const {
  if (!page.regionPNG) return std::nullopt;
  return MacOSComputerScanScrollAnchorArtifact{(screenshotDirectoryURL_ / pageFileName(number)).string(),
                                               foundation::sha256(*page.regionPNG)};
}

std::expected<void, ComputerScanScrollFailure> MacOSComputerScanScrollArtifactWriter::writeSurfaceChange(
    const MacOSComputerScanScrollPage& page, std::int64_t afterPage) {
  if (!page.capture) return {};
  const auto base = surfaceChangeBaseName(afterPage);
  const auto targetFile = base + ".png";
  if (auto written = writeFile(page.capture->target.pngData, screenshotDirectoryURL_ / targetFile); !written) return written;
  foundation::JsonArray related;
  for (const auto& window : page.capture->relatedWindows) {
    const auto file = base + "-window-" + std::to_string(window.windowID) + ".png";
    if (auto written = writeFile(window.pngData, screenshotDirectoryURL_ / file); !written) return written;
    related.push_back(foundation::JsonObject{{"windowId", window.windowID},
                                             {"file", file},
                                             {"kind", std::string(foundation::caseName(window.kind))}});
  }
  manifestPages_.push_back(
      foundation::JsonObject{{"surfaceChangeAfterPage", afterPage}, {"file", targetFile}, {"relatedWindows", std::move(related)}});
  return {};
}

std::expected<MacOSComputerScanScrollArtifactWriter::Finalization, ComputerScanScrollFailure>
MacOSComputerScanScrollArtifactWriter::finalize(std::string_view text, ComputerSearchDirection direction,
                                                const std::optional<foundation::Json>& collectionEvidence,
                                                const std::vector<foundation::Json>& segments,
                                                MacOSComputerScanScrollMetrics* metrics) {
  Finalization finalization;
  // The text goes first: a long text read so far must survive a failure of the tiles.
  if (foundation::text::graphemeCount(text) > kTextFileCharacterThreshold) {
    auto file = rootURL_ / "text.txt";
    if (auto written = writeFile(textBytes(text), file); !written) return std::unexpected(std::move(written.error()));
    writtenTextFile_ = file;
    finalization.textFile = std::move(file);
  }
  auto visuals = MacOSComputerScanScrollVisualAssembler(*budget_).assemble(visualPages_, direction, screenshotDirectoryURL_,
                                                                           includesAnchor_, metrics);
  if (!visuals) return std::unexpected(std::move(visuals.error()));
  finalization.visuals = std::move(*visuals);
  const foundation::Json manifest = foundation::JsonObject{
      {"scrollReference", reference_},
      {"direction", std::string(foundation::caseName(direction))},
      {"captureOrder", "initialThenDirection"},
      {"textOrder", "regionReadingOrder"},
      {"pages", manifestPages_},
      {"collectionEvidence", collectionEvidence.value_or(foundation::Json(nullptr))},
      {"segments", segments},
      {"textUnit", kTextUnit},
      {"nonTextContent", "Retained in source screenshots and verified visual tiles; not interpreted"},
      {"visuals", MacOSComputerScanScrollVisualAssembler::manifestVisuals(finalization.visuals)},
      {"ocrTextOrigin", "unclassified; may include text inside pictures"}};
  const auto encoded = foundation::writeJson(manifest);
  if (!encoded) return std::unexpected(scanScrollArtifactWriteFailed());
  if (auto written = writeFile(textBytes(*encoded), screenshotDirectoryURL_ / "manifest.json"); !written) {
    return std::unexpected(std::move(written.error()));
  }
  return finalization;
}

}  // namespace wayfern
