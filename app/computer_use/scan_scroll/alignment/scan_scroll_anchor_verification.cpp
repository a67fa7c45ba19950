#include "app/computer_use/scan_scroll/alignment/scan_scroll_anchor_verification.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "app/computer_use/scan_scroll/alignment/scan_scroll_line_correspondence.hpp"
#include "app/computer_use/scan_scroll/alignment/scan_scroll_raster.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/files/bounded_regular_file.hpp"

namespace wayfern {
namespace {

using Verification = MacOSComputerScanScrollAnchorVerification;
using AnchorPage = MacOSComputerScanScrollPage;
using AnchorRaster = MacOSComputerScanScrollRaster;
using AnchorPixelRect = MacOSComputerScanScrollPixelRect;

// Records a check; a false one that counts as a reason adds its name.
void recordCheck(Verification& verification, const std::string& name, bool passed, bool isReason = true) {
  verification.checks[name] = passed;
  if (!passed && isReason) verification.reasons.push_back(name);
}

bool sameFrames(const AnchorPage& a, const AnchorPage& b) {
  return std::equal(a.locatedLines.begin(), a.locatedLines.end(), b.locatedLines.begin(), b.locatedLines.end(),
                    [](const auto& x, const auto& y) { return x.frame == y.frame; });
}

bool checkTarget(Verification& verification, const AnchorPage& anchor, const AnchorPage& current) {
  verification.method = "targetIdentityGeometryAndPosition";
  recordCheck(verification, "windowIdentityMatches", anchor.identity == current.identity);
  // The window may have moved on the screen; only its size must be the same.
  recordCheck(verification, "regionGeometryMatches",
              anchor.bounds == current.bounds && anchor.windowFrame.width == current.windowFrame.width &&
                  anchor.windowFrame.height == current.windowFrame.height);
  recordCheck(verification, "scrollPositionMatches", anchor.position == current.position);
  return verification.reasons.empty();
}

void verifyAccessibilityAnchor(Verification& verification, const AnchorPage& anchor, const AnchorPage& current, bool framesEqual) {
  verification.method = "exactAccessibilityAnchor";
  const bool truncated = anchor.accessibilityTruncated || current.accessibilityTruncated;
  recordCheck(verification, "accessibilityCoverageComplete", !truncated, false);
  verification.checks["verificationScope"] = truncated ? "observedAccessibilitySubset" : "accessibilityObservation";
  const bool matches = !anchor.visualFingerprint && !current.visualFingerprint && anchor.lineTexts() == current.lineTexts() &&
                       (!truncated || anchor.hasSameAccessibilityContent(current)) &&
                       anchor.accessibilityFingerprint == current.accessibilityFingerprint && framesEqual;
  recordCheck(verification, "accessibilityAnchorMatches", matches);
  for (std::size_t index = 0; index < current.locatedLines.size(); ++index) {
    verification.pairs[static_cast<int>(index)] = static_cast<int>(index);
  }
}

// Scroll bars shown at the same place on both pages, small enough to leave out of every pixel check.
std::vector<ComputerWindowLocalBounds> sharedScrollBars(const AnchorPage& anchor, const AnchorPage& current) {
  std::vector<ComputerWindowLocalBounds> shared;
  const double regionArea = anchor.bounds.width * anchor.bounds.height;
  for (const auto& frame : anchor.scrollBarFrames) {
    const bool inBoth = std::find(current.scrollBarFrames.begin(), current.scrollBarFrames.end(), frame) != current.scrollBarFrames.end();
    if (inBoth && frame.width * frame.height <= 0.05 * regionArea) shared.push_back(frame);
  }
  return shared;
}

AnchorPixelRect scaledRect(const ComputerWindowLocalBounds& frame, const ComputerWindowLocalBounds& bounds, const AnchorRaster& raster) {
  const double width = raster.width();
  const double height = raster.height();
  return {(frame.x - bounds.x) * width / bounds.width, (frame.y - bounds.y) * height / bounds.height,
          frame.width * width / bounds.width, frame.height * height / bounds.height};
}

bool whollyInsideAny(const std::vector<AnchorPixelRect>& rects, const AnchorPixelRect& cell) {
  return std::any_of(rects.begin(), rects.end(), [&](const auto& rect) {
    return cell.x >= rect.x && cell.y >= rect.y && cell.x + cell.width <= rect.x + rect.width &&
           cell.y + cell.height <= rect.y + rect.height;
  });
}

foundation::Json scoreNumber(const std::optional<AnchorRaster::Score>& measured, double AnchorRaster::Score::*field) {
  return measured ? foundation::Json((*measured).*field) : foundation::Json(nullptr);
}

bool checkStationaryPixels(Verification& verification, const AnchorPage& anchor, const AnchorPage& current, const AnchorRaster& anchorRaster,
                           const AnchorRaster& currentRaster) {
  const auto whole = score(currentRaster, 0, MacOSComputerScanScrollWholeOverlap{}, 1, {}, anchorRaster);
  if (!whole) {
    recordCheck(verification, "stationaryPixelsAvailable", false);
    return false;
  }
  verification.checks["zeroShiftPixelError"] = whole->error;
  verification.checks["zeroShiftChangedFraction"] = whole->changedFraction;

  const auto scrollBars = sharedScrollBars(anchor, current);
  foundation::JsonArray excludedJSON;
  std::vector<AnchorPixelRect> excluded;
  for (const auto& frame : scrollBars) {
    excludedJSON.push_back(boundsJSONValue(frame));
    excluded.push_back(scaledRect(frame, current.bounds, currentRaster));
  }
  verification.checks["excludedVerifiedScrollBars"] = std::move(excludedJSON);
  const auto withoutScrollBars = score(currentRaster, 0, MacOSComputerScanScrollWholeOverlap{}, 1, excluded, anchorRaster);

  foundation::JsonArray failedCells;
  const std::int64_t width = currentRaster.width();
  const std::int64_t height = currentRaster.height();
  for (std::int64_t row = 0; row < 8; ++row) {
    for (std::int64_t column = 0; column < 8; ++column) {
      const AnchorPixelRect cell{static_cast<double>(column * width / 8), static_cast<double>(row * height / 8),
                           static_cast<double>((column + 1) * width / 8 - column * width / 8),
                           static_cast<double>((row + 1) * height / 8 - row * height / 8)};
      if (whollyInsideAny(excluded, cell)) continue;
      const auto measured = score(currentRaster, 0, cell, 1, excluded, anchorRaster);
      if (measured && measured->error <= 1 && measured->changedFraction <= 0.005) continue;
      failedCells.push_back(foundation::JsonObject{{"row", row},
                                                   {"column", column},
                                                   {"error", scoreNumber(measured, &AnchorRaster::Score::error)},
                                                   {"changedFraction", scoreNumber(measured, &AnchorRaster::Score::changedFraction)}});
    }
  }
  const bool match = failedCells.empty() && withoutScrollBars && withoutScrollBars->error <= 0.5 &&
                     withoutScrollBars->changedFraction <= 0.002;
  verification.checks["failedPixelCells"] = std::move(failedCells);
  recordCheck(verification, "stationaryPixelsMatch", match);
  return match;
}

void checkLocatedText(Verification& verification, const AnchorPage& anchor, const AnchorPage& current, const AnchorRaster& anchorRaster,
                      const AnchorRaster& currentRaster) {
  const auto partners = pixelVerifiedLinePairs(anchor, current, 0, 0, anchorRaster, currentRaster);
  for (std::size_t index = 0; index < current.locatedLines.size(); ++index) {
    const auto& line = current.locatedLines[index];
    const auto partner = partners.find(static_cast<int>(index));
    std::vector<int> matches;
    for (std::size_t anchorIndex = 0; anchorIndex < anchor.locatedLines.size(); ++anchorIndex) {
      const auto& anchorLine = anchor.locatedLines[anchorIndex];
      if (std::abs(midY(anchorLine.frame) - midY(line.frame)) > 2 || !sharesColumn(anchorLine.frame, line.frame)) continue;
      bool identicalPixels = false;
      if (anchorLine.text != line.text && partner != partners.end() && partner->second == static_cast<int>(anchorIndex)) {
        const auto rect = rasterRectOf(unionOf(line.frame, anchorLine.frame), current.bounds, currentRaster.width(), currentRaster.height());
        const auto measured = score(currentRaster, 0, rect, 1, {}, anchorRaster);
        identicalPixels = measured && measured->error == 0;
      }
      if (anchorLine.text == line.text || identicalPixels) matches.push_back(static_cast<int>(anchorIndex));
    }
    if (matches.size() == 1) verification.pairs[static_cast<int>(index)] = matches.front();
  }
  std::set<int> pairedAnchorLines;
  for (const auto& [line, anchorLine] : verification.pairs) pairedAnchorLines.insert(anchorLine);
  recordCheck(verification, "locatedTextMatches",
              verification.pairs.size() == current.locatedLines.size() && pairedAnchorLines.size() == anchor.locatedLines.size());
}

}  // namespace

std::optional<std::vector<std::uint8_t>> loadImage(const MacOSComputerScanScrollAnchorArtifact& artifact) {
  auto bytes = foundation::readBoundedRegularFile(artifact.url, Verification::kMaximumImageBytes);
  if (!bytes || foundation::sha256(*bytes) != artifact.digest) return std::nullopt;
  return std::move(*bytes);
}

Verification Verification::verify(const AnchorPage& anchor, const AnchorPage& current) {
  Verification verification;
  if (!checkTarget(verification, anchor, current)) return verification;
  verification.method = "stationaryPixelsAndLocatedText";
  recordCheck(verification, "ocrTextExactlyEqual", anchor.lineTexts() == current.lineTexts(), false);
  const bool framesEqual = sameFrames(anchor, current);
  recordCheck(verification, "ocrFramesExactlyEqual", framesEqual, false);
  if (!anchor.regionPNG || !current.regionPNG) {
    verifyAccessibilityAnchor(verification, anchor, current, framesEqual);
    return verification;
  }
  const auto anchorRaster = AnchorRaster::decode(*anchor.regionPNG);
  const auto currentRaster = AnchorRaster::decode(*current.regionPNG);
  if (!anchorRaster || !currentRaster || anchorRaster->width() != currentRaster->width() ||
      anchorRaster->height() != currentRaster->height() || !(current.bounds.width > 0) || !(current.bounds.height > 0)) {
    recordCheck(verification, "stationaryPixelsAvailable", false);
    return verification;
  }
  if (!checkStationaryPixels(verification, anchor, current, *anchorRaster, *currentRaster)) return verification;
  checkLocatedText(verification, anchor, current, *anchorRaster, *currentRaster);
  return verification;
}

foundation::Json Verification::jsonValue() const {
  foundation::JsonObject object = checks;
  object["matched"] = reasons.empty();
  foundation::JsonArray reasonTexts(reasons.begin(), reasons.end());
  object["reasons"] = std::move(reasonTexts);
  object["method"] = method;
  return object;
}

}  // namespace wayfern
