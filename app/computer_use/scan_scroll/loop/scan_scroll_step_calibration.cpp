#include "app/computer_use/scan_scroll/loop/scan_scroll_step_calibration.hpp"

#include <algorithm>
#include <cmath>

namespace wayfern {
namespace {

bool standsStill(const MacOSComputerScanScrollLine& line, const MacOSComputerScanScrollPage& other) {
  return std::any_of(other.locatedLines.begin(), other.locatedLines.end(), [&](const auto& candidate) {
    return candidate.text == line.text && std::abs(candidate.frame.x - line.frame.x) <= 1 &&
           std::abs(candidate.frame.y - line.frame.y) <= 1;
  });
}

bool scansVertically(ComputerSearchDirection direction) {
  return direction == ComputerSearchDirection::up || direction == ComputerSearchDirection::down;
}

bool isWithin(const MacOSComputerScanScrollLine& line, const ComputerWindowLocalBounds& band) {
  return line.frame.y >= band.y && line.frame.y + line.frame.height <= band.y + band.height;
}

// The page as the step sees its moving band: the band's bounds and the lines wholly inside it. The
// fingerprint is the whole region's, so it is left out: the band's overlap is told by its text.
MacOSComputerScanScrollPage pageWithinBand(const MacOSComputerScanScrollPage& page, const ComputerWindowLocalBounds& band) {
  MacOSComputerScanScrollPage within = page;
  within.bounds = band;
  within.visualFingerprint.reset();
  std::erase_if(within.locatedLines, [&](const auto& line) { return !isWithin(line, band); });
  return within;
}

}  // namespace

std::optional<ComputerWindowLocalBounds> scanScrollMovingBand(const MacOSComputerScanScrollPage& previous,
                                                              const MacOSComputerScanScrollPage& current) {
  const auto& region = current.bounds;
  const double middle = region.y + region.height / 2;
  double top = region.y;
  double bottom = region.y + region.height;
  bool anyStill = false;
  bool anyMoved = false;
  for (const auto& line : current.locatedLines) {
    if (!standsStill(line, previous)) {
      anyMoved = true;
      continue;
    }
    anyStill = true;
    if (line.frame.y + line.frame.height / 2 < middle) {
      top = std::max(top, line.frame.y + line.frame.height);
    } else {
      bottom = std::min(bottom, line.frame.y);
    }
  }
  if (!anyStill || !anyMoved || bottom - top < region.height / 4) return std::nullopt;
  return ComputerWindowLocalBounds{region.x, top, region.width, bottom - top};
}

std::set<int> scanScrollStandingLines(const MacOSComputerScanScrollPage& previous, const MacOSComputerScanScrollPage& current) {
  std::set<int> standing;
  const auto band = scanScrollMovingBand(previous, current);
  if (!band) return standing;
  for (std::size_t index = 0; index < current.locatedLines.size(); ++index) {
    if (!isWithin(current.locatedLines[index], *band)) standing.insert(static_cast<int>(index));
  }
  return standing;
}

void MacOSComputerScanScrollMotionCalibration::record(const MacOSComputerScanScrollPage& previous,
                                                      const MacOSComputerScanScrollPage& current, double requested,
                                                      double translation) {
  if (requested > 0) motionPerPoint = std::max(motionPerPoint.value_or(1.0), std::abs(translation) / requested);
  if (const auto band = scanScrollMovingBand(previous, current)) movingBand = band;
}

MacOSComputerScanScrollStep MacOSComputerScanScrollMotionCalibration::step(const MacOSComputerScanScrollPage& page,
                                                                          ComputerSearchDirection direction) const {
  if (!scansVertically(direction)) return MacOSComputerScanScrollStep(page, direction, 0);
  const auto within = movingBand ? pageWithinBand(page, *movingBand) : page;
  auto step = MacOSComputerScanScrollStep(within, direction, 0);
  // The motion measured beyond one point per point requested is kept back as the overshoot reserve.
  const double floor = std::max(std::round(0.25 * step.extent), 1.0);
  double wanted = step.distance / motionPerPoint.value_or(1.0);
  if (!motionPerPoint) wanted = std::min(wanted, std::round(0.5 * step.extent));
  const double reserve = std::max(step.distance - std::max(std::round(wanted), floor), 0.0);
  return reserve > 0 ? MacOSComputerScanScrollStep(within, direction, reserve) : step;
}

}  // namespace wayfern
