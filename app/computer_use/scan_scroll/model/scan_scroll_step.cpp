#include "app/computer_use/scan_scroll/model/scan_scroll_step.hpp"

#include <algorithm>
#include <cmath>

#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

using Step = MacOSComputerScanScrollStep;

// Nearest whole number, halves away from zero.
double stepRounded(double value) { return std::round(value); }

int anchorsVisibleAfter(double distance, const std::vector<MacOSComputerScanScrollLine>& anchors,
                        ComputerSearchDirection direction, const ComputerWindowLocalBounds& bounds, double extent) {
  return static_cast<int>(std::count_if(anchors.begin(), anchors.end(), [&](const auto& line) {
    return remainsVisibleAfterStep(line, direction, bounds, extent, distance);
  }));
}

}  // namespace

bool isOverlapAnchorCandidate(const MacOSComputerScanScrollLine& line, const std::map<std::string, int>& textCounts,
                              const ComputerWindowLocalBounds& bounds, double extent) {
  const auto count = textCounts.find(line.text);
  return foundation::text::graphemeCount(line.text) > 3 && line.frame.width >= 24 && count != textCounts.end() &&
         count->second == 1 && (!line.confidence || *line.confidence >= 0.8) && line.frame.y >= bounds.y + 4 &&
         line.frame.y + line.frame.height <= bounds.y + extent - 4;
}

bool remainsVisibleAfterStep(const MacOSComputerScanScrollLine& line, ComputerSearchDirection direction,
                             const ComputerWindowLocalBounds& bounds, double extent, double distance) {
  if (direction == ComputerSearchDirection::up) {
    return line.frame.y + line.frame.height <= bounds.y + extent - distance - 8;
  }
  return line.frame.y >= bounds.y + distance + 8;
}

double visibleSlack(const MacOSComputerScanScrollLine& line, ComputerSearchDirection direction,
                    const ComputerWindowLocalBounds& bounds, double extent) {
  if (direction == ComputerSearchDirection::up) return bounds.y + extent - (line.frame.y + line.frame.height) - 8;
  return line.frame.y - bounds.y - 8;
}

bool retainsTwoAnchors(double distance, const std::vector<MacOSComputerScanScrollLine>& anchors,
                       ComputerSearchDirection direction, const ComputerWindowLocalBounds& bounds, double extent) {
  return anchorsVisibleAfter(distance, anchors, direction, bounds, extent) > 1;
}

Step Step::base(const MacOSComputerScanScrollPage& page, ComputerSearchDirection direction) {
  Step step;
  if (direction == ComputerSearchDirection::left || direction == ComputerSearchDirection::right) {
    step.extent = page.bounds.width;
    step.distance = std::max(stepRounded(0.6 * step.extent), 1.0);
    step.reason = "horizontalDefault";
    return step;
  }
  const double extent = page.bounds.height;
  step.extent = extent;
  std::map<std::string, int> textCounts;
  for (const auto& line : page.locatedLines) ++textCounts[line.text];
  std::vector<MacOSComputerScanScrollLine> anchors;
  for (const auto& line : page.locatedLines) {
    if (isOverlapAnchorCandidate(line, textCounts, page.bounds, extent)) anchors.push_back(line);
  }

  const double d75 = std::max(stepRounded(0.75 * extent), 1.0);
  const int visibleAt75 = anchorsVisibleAfter(d75, anchors, direction, page.bounds, extent);
  if (visibleAt75 >= 2) {
    step.distance = d75;
    step.anchors = visibleAt75;
    step.reason = "distinctOverlapAnchors";
    return step;
  }
  const bool anyLineVisibleAt75 = std::any_of(page.locatedLines.begin(), page.locatedLines.end(), [&](const auto& line) {
    return remainsVisibleAfterStep(line, direction, page.bounds, extent, d75);
  });
  if (!anyLineVisibleAt75 && page.visualFingerprint &&
      overlapBandIsDistinctive(direction, *page.visualFingerprint, d75 / extent)) {
    step.distance = d75;
    step.reason = "distinctVisualOverlap";
    return step;
  }

  const double d25 = std::max(stepRounded(0.25 * extent), 1.0);
  std::vector<double> candidates;
  for (const auto& anchor : anchors) {
    candidates.push_back(std::max(std::min(std::floor(visibleSlack(anchor, direction, page.bounds, extent)), d75), d25));
  }
  std::sort(candidates.begin(), candidates.end(), std::greater<>());
  for (const double candidate : candidates) {
    if (retainsTwoAnchors(candidate, anchors, direction, page.bounds, extent)) {
      step.distance = candidate;
      step.anchors = anchorsVisibleAfter(candidate, anchors, direction, page.bounds, extent);
      step.reason = "expandedForTextAnchors";
      return step;
    }
  }
  step.distance = d25;
  step.anchors = anchorsVisibleAfter(d25, anchors, direction, page.bounds, extent);
  step.reason = "limitedOverlapEvidence";
  return step;
}

Step::MacOSComputerScanScrollStep(const MacOSComputerScanScrollPage& page, ComputerSearchDirection direction,
                                  double overshoot)
    : MacOSComputerScanScrollStep(base(page, direction)) {
  if (direction == ComputerSearchDirection::left || direction == ComputerSearchDirection::right) return;
  const double observed = overshoot >= 0 ? overshoot : 0;
  const double edge = page.regionPNG ? 2 * std::min(0.05 * extent, 24.0) : 0;
  if (observed + edge > 0) reason += "+edgeAndObservedMotionReserve";
  distance = std::max(std::max(stepRounded(0.25 * extent), distance - (observed + edge)), 1.0);
  edgeReserve = edge;
  observedOvershoot = observed;
}

foundation::Json Step::jsonValue() const {
  return foundation::JsonObject{
      {"requestedDistancePoints", distance},
      {"retainedOverlapFraction", extent > 0 ? 1 - distance / extent : 0.0},
      {"distinctTextAnchors", anchors},
      {"reason", reason},
      {"edgeReservePoints", edgeReserve},
      {"observedOvershootPoints", observedOvershoot},
  };
}

}  // namespace wayfern
