#include "app/computer_use/scan_scroll/alignment/image_registration.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

namespace wayfern {
namespace {

using Raster = MacOSComputerScanScrollRaster;

// The coarsest level searched whole keeps at least this many rows.
constexpr std::uint32_t kCoarsestRows = 48;
// Shifts kept from the whole search of the coarsest level, each refined apart.
constexpr std::size_t kCandidatesKept = 3;

struct GreyPlane {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint16_t> samples;  // grey × 16, so halvings keep their precision
  std::uint16_t at(std::uint32_t x, std::uint32_t y) const { return samples[static_cast<std::size_t>(y) * width + x]; }
};

// Block means of `factor` × `factor` pixels of the green and red channels, which carry most of the grey.
GreyPlane blockGrey(const Raster& raster, std::uint32_t factor) {
  GreyPlane plane{raster.width() / factor, raster.height() / factor, {}};
  plane.samples.resize(static_cast<std::size_t>(plane.width) * plane.height);
  const std::uint32_t area = factor * factor;
  for (std::uint32_t y = 0; y < plane.height; ++y) {
    for (std::uint32_t x = 0; x < plane.width; ++x) {
      std::uint32_t sum = 0;
      for (std::uint32_t dy = 0; dy < factor; ++dy) {
        const std::uint8_t* pixel = raster.pixels.data() + ((static_cast<std::size_t>(y) * factor + dy) * raster.width() + x * factor) * 4;
        for (std::uint32_t dx = 0; dx < factor; ++dx, pixel += 4) sum += (2u * pixel[1] + pixel[0] + pixel[2]) * 4;
      }
      plane.samples[static_cast<std::size_t>(y) * plane.width + x] = static_cast<std::uint16_t>(sum / area);
    }
  }
  return plane;
}

GreyPlane halved(const GreyPlane& plane) {
  GreyPlane half{plane.width / 2, plane.height / 2, {}};
  half.samples.resize(static_cast<std::size_t>(half.width) * half.height);
  for (std::uint32_t y = 0; y < half.height; ++y) {
    for (std::uint32_t x = 0; x < half.width; ++x) {
      const std::uint32_t sum = plane.at(2 * x, 2 * y) + plane.at(2 * x + 1, 2 * y) + plane.at(2 * x, 2 * y + 1) +
                                plane.at(2 * x + 1, 2 * y + 1);
      half.samples[static_cast<std::size_t>(y) * half.width + x] = static_cast<std::uint16_t>(sum / 4);
    }
  }
  return half;
}

// Mean absolute difference of current row y against previous row y + shift, over at least a tenth of the
// rows; infinity when they share fewer.
double planeDifference(const GreyPlane& previous, const GreyPlane& current, std::int64_t shift) {
  const std::int64_t height = current.height;
  const std::int64_t first = std::max<std::int64_t>(0, -shift);
  const std::int64_t last = std::min(height - shift, height);
  if (last - first < std::max<std::int64_t>(height / 10, 2)) return std::numeric_limits<double>::infinity();
  std::uint64_t sum = 0;
  for (std::int64_t y = first; y < last; ++y) {
    const std::uint16_t* now = current.samples.data() + static_cast<std::size_t>(y) * current.width;
    const std::uint16_t* before = previous.samples.data() + static_cast<std::size_t>(y + shift) * current.width;
    for (std::uint32_t x = 0; x < current.width; ++x) sum += static_cast<std::uint64_t>(std::abs(now[x] - before[x]));
  }
  return static_cast<double>(sum) / static_cast<double>((last - first) * current.width);
}

struct RegistrationShift {
  std::int64_t shift;
  double difference;
};

std::int64_t bestShiftNear(const GreyPlane& previous, const GreyPlane& current, std::int64_t centre, std::int64_t reach,
                           double& difference) {
  std::int64_t best = centre;
  difference = std::numeric_limits<double>::infinity();
  for (std::int64_t shift = centre - reach; shift <= centre + reach; ++shift) {
    const double measured = planeDifference(previous, current, shift);
    if (measured < difference) difference = measured, best = shift;
  }
  return best;
}

bool isFlat(const GreyPlane& plane) {
  const auto [low, high] = std::minmax_element(plane.samples.begin(), plane.samples.end());
  return low == plane.samples.end() || *high - *low < 2 * 16;
}

}  // namespace

std::expected<std::optional<ImageRegistrationTranslation>, ImageRegistrationFailure> VerticalImageRegistration::translate(
    const Raster& previous, const Raster& current) const {
  if (previous.width() != current.width() || previous.height() != current.height()) {
    return std::unexpected(ImageRegistrationFailure{"the rasters differ in size"});
  }
  if (current.width() < 2 || current.height() < 8) {
    return std::unexpected(ImageRegistrationFailure{"the rasters are too small to register"});
  }
  // Level 0 is a block reduction of about 200 rows; each further level halves it.
  const std::uint32_t factor = std::clamp<std::uint32_t>(current.height() / 200, 1, 4);
  std::vector<GreyPlane> previousLevels{blockGrey(previous, factor)};
  std::vector<GreyPlane> currentLevels{blockGrey(current, factor)};
  if (isFlat(previousLevels[0]) || isFlat(currentLevels[0])) return std::optional<ImageRegistrationTranslation>{};
  while (currentLevels.back().height / 2 >= kCoarsestRows && currentLevels.back().width >= 4) {
    previousLevels.push_back(halved(previousLevels.back()));
    currentLevels.push_back(halved(currentLevels.back()));
  }

  const GreyPlane& coarsePrevious = previousLevels.back();
  const GreyPlane& coarseCurrent = currentLevels.back();
  std::vector<RegistrationShift> whole;
  const auto reach = static_cast<std::int64_t>(coarseCurrent.height);
  for (std::int64_t shift = -reach; shift <= reach; ++shift) {
    const double difference = planeDifference(coarsePrevious, coarseCurrent, shift);
    if (difference < std::numeric_limits<double>::infinity()) whole.push_back({shift, difference});
  }
  if (whole.empty()) return std::optional<ImageRegistrationTranslation>{};
  std::sort(whole.begin(), whole.end(), [](const auto& a, const auto& b) { return a.difference < b.difference; });
  std::vector<RegistrationShift> kept;
  for (const auto& candidate : whole) {
    const bool apart = std::none_of(kept.begin(), kept.end(), [&](const auto& k) { return std::abs(k.shift - candidate.shift) <= 1; });
    if (apart) kept.push_back(candidate);
    if (kept.size() == kCandidatesKept) break;
  }

  RegistrationShift best{0, std::numeric_limits<double>::infinity()};
  for (auto candidate : kept) {
    for (std::size_t level = currentLevels.size() - 1; level-- > 0;) {
      candidate.shift = bestShiftNear(previousLevels[level], currentLevels[level], candidate.shift * 2, 2, candidate.difference);
    }
    if (candidate.difference < best.difference) best = candidate;
  }
  // Full resolution around the level-0 answer, every third row and column as the alignment searches.
  std::int64_t shift = best.shift * factor;
  double error = std::numeric_limits<double>::infinity();
  for (std::int64_t trial = best.shift * factor - factor; trial <= best.shift * factor + factor; ++trial) {
    const auto measured = score(current, trial, MacOSComputerScanScrollWholeOverlap{}, 3, {}, previous);
    if (measured && measured->error < error) error = measured->error, shift = trial;
  }
  return std::optional<ImageRegistrationTranslation>{ImageRegistrationTranslation{0, -static_cast<double>(shift)}};
}

}  // namespace wayfern
