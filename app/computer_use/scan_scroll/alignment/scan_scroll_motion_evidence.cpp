#include "app/computer_use/scan_scroll/alignment/scan_scroll_motion_evidence.hpp"

#include <algorithm>
#include <cstdlib>

namespace wayfern {
namespace {

using EvidenceRaster = MacOSComputerScanScrollRaster;

struct RowDifference {
  double meanError;
  double changedFraction;
};

RowDifference rowDifference(const EvidenceRaster& previous, const EvidenceRaster& current, std::int64_t row, std::int64_t shift) {
  const std::size_t rowBytes = static_cast<std::size_t>(current.width()) * 4;
  const std::uint8_t* now = current.pixels.data() + static_cast<std::size_t>(row) * rowBytes;
  const std::uint8_t* before = previous.pixels.data() + static_cast<std::size_t>(row + shift) * rowBytes;
  std::uint64_t sum = 0;
  std::uint64_t changed = 0;
  for (std::size_t offset = 0; offset < rowBytes; offset += 4) {
    for (std::size_t channel = 0; channel < 3; ++channel) {
      const int difference = std::abs(static_cast<int>(now[offset + channel]) - before[offset + channel]);
      sum += static_cast<std::uint64_t>(difference);
      changed += difference > 16 ? 1 : 0;
    }
  }
  const double samples = static_cast<double>(current.width()) * 3;
  return {static_cast<double>(sum) / samples, static_cast<double>(changed) / samples};
}

bool patchIsAmbiguous(const EvidenceRaster& previous, const EvidenceRaster& current, const MacOSComputerScanScrollPixelRect& patch,
                      std::int64_t shift, double threshold) {
  const auto top = static_cast<std::int64_t>(patch.y);
  const auto bottom = static_cast<std::int64_t>(patch.y + patch.height);
  for (std::int64_t other = -top; other <= static_cast<std::int64_t>(current.height()) - bottom; ++other) {
    if (std::abs(other - shift) <= 3) continue;
    const auto measured = score(current, other, patch, 4, {}, previous);
    if (measured && measured->error <= threshold) return true;
  }
  return false;
}

}  // namespace

int uniqueStablePatchCount(const EvidenceRaster& previous, const EvidenceRaster& current, const MacOSComputerScanScrollPixelRect& band,
                           std::int64_t shift, int target, const std::function<bool()>& isCancelled) {
  const auto minX = static_cast<std::int64_t>(band.x);
  const auto minY = static_cast<std::int64_t>(band.y);
  const auto width = static_cast<std::int64_t>(band.width);
  const auto height = static_cast<std::int64_t>(band.height);
  int count = 0;
  for (std::int64_t row = 0; row < 4; ++row) {
    for (std::int64_t column = 0; column < 4; ++column) {
      if (isCancelled && isCancelled()) return 0;
      const std::int64_t left = minX + width * column / 4;
      const std::int64_t right = minX + width * (column + 1) / 4;
      const std::int64_t top = minY + height * row / 4;
      const std::int64_t bottom = minY + height * (row + 1) / 4;
      if (right - left < 24 || bottom - top < 16) continue;
      const MacOSComputerScanScrollPixelRect patch{static_cast<double>(left), static_cast<double>(top),
                                                   static_cast<double>(right - left), static_cast<double>(bottom - top)};
      const auto measured = score(current, shift, patch, 1, {}, previous);
      if (!measured || !measured->isVerified()) continue;
      if (patchIsAmbiguous(previous, current, patch, shift, std::max(2.0, 1.2 * measured->error + 0.5))) continue;
      if (++count >= target) return count;
    }
  }
  return count;
}

std::optional<std::int64_t> stableSeamRow(const EvidenceRaster& previous, const EvidenceRaster& current, std::int64_t shift, std::int64_t inset) {
  const std::int64_t height = current.height();
  const std::int64_t start = std::max(inset, inset - shift);
  const std::int64_t end = std::min(height - inset, height - inset - shift);
  if (end - start < 12 || previous.width() != current.width() || previous.height() != current.height()) return std::nullopt;
  const std::int64_t centre = (std::max<std::int64_t>(0, -shift) + std::min(height - shift, height)) / 2;
  const auto reach = static_cast<std::int64_t>(0.45 * static_cast<double>(std::abs(shift)));
  std::optional<std::int64_t> seam;
  int run = 0;
  for (std::int64_t row = start; row < end; ++row) {
    const auto difference = rowDifference(previous, current, row, shift);
    if (difference.meanError > 0.5 || difference.changedFraction > 0.002) {
      run = 0;
      continue;
    }
    if (++run < 12) continue;
    const std::int64_t candidate = row - 5;
    if (std::abs(candidate - centre) > reach) continue;
    if (!seam || std::abs(candidate - centre) < std::abs(*seam - centre)) seam = candidate;
  }
  return seam;
}

std::optional<MacOSComputerScanScrollRowBand> changedRowBand(const EvidenceRaster& previous, const EvidenceRaster& current) {
  if (previous.width() != current.width() || previous.height() != current.height()) return std::nullopt;
  const std::int64_t width = current.width();
  const std::int64_t height = current.height();
  const std::int64_t changedPixelsOfARow = width >= 800 ? width / 200 : 4;
  std::optional<std::int64_t> first;
  std::int64_t last = 0;
  for (std::int64_t row = 0; row < height; ++row) {
    const std::uint8_t* now = current.pixels.data() + static_cast<std::size_t>(row * width) * 4;
    const std::uint8_t* before = previous.pixels.data() + static_cast<std::size_t>(row * width) * 4;
    std::int64_t changed = 0;
    for (std::int64_t column = 0; column < width; ++column) {
      const std::size_t offset = static_cast<std::size_t>(column) * 4;
      for (std::size_t channel = 0; channel < 3; ++channel) {
        if (std::abs(static_cast<int>(now[offset + channel]) - before[offset + channel]) > 16) {
          ++changed;
          break;
        }
      }
    }
    if (changed < changedPixelsOfARow) continue;
    if (!first) first = row;
    last = row;
  }
  if (!first) return std::nullopt;
  const std::int64_t top = std::max<std::int64_t>(0, *first - 4);
  const std::int64_t bottom = std::min(last + 4, height - 1);
  const std::int64_t rows = bottom - top + 1;
  if (rows < 64 || static_cast<double>(rows) >= 0.9 * static_cast<double>(height)) return std::nullopt;
  return MacOSComputerScanScrollRowBand{top, rows};
}

}  // namespace wayfern
