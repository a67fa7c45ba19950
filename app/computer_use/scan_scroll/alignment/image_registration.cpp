#include "app/computer_use/scan_scroll/alignment/image_registration.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

namespace wayfern {
namespace {

using RegisteredRaster = MacOSComputerScanScrollRaster;

// The plane searched over every shift is about this many columns wide: the rows keep the resolution of
// the reduction, the columns are averaged into a profile of each row, which page content varies enough.
constexpr std::uint32_t kProfileColumns = 40;
// Shifts kept from that search, each measured again on the finer plane.
constexpr std::size_t kCandidatesKept = 8;

struct GreyPlane {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint16_t> samples;  // grey × 16
};

// Block means of `size` × `size` pixels, from every other row and column of a block when it is larger
// than one: the search only needs the coarse shape of the page, and the full-resolution step checks the
// answer. Green counts twice, as it carries most of the grey.
GreyPlane blockGrey(const RegisteredRaster& raster, std::uint32_t size) {
  GreyPlane plane{raster.width() / size, raster.height() / size, {}};
  plane.samples.resize(static_cast<std::size_t>(plane.width) * plane.height);
  const std::uint32_t step = size > 1 ? 2 : 1;
  const std::uint32_t taken = (size / step) * (size / step);
  for (std::uint32_t y = 0; y < plane.height; ++y) {
    for (std::uint32_t x = 0; x < plane.width; ++x) {
      std::uint32_t sum = 0;
      for (std::uint32_t dy = 0; dy < size; dy += step) {
        const std::uint8_t* pixel =
            raster.pixels.data() + ((static_cast<std::size_t>(y) * size + dy) * raster.width() + x * size) * 4;
        for (std::uint32_t dx = 0; dx < size; dx += step, pixel += 4 * step) sum += (2u * pixel[1] + pixel[0] + pixel[2]) * 4u;
      }
      plane.samples[static_cast<std::size_t>(y) * plane.width + x] = static_cast<std::uint16_t>(sum / taken);
    }
  }
  return plane;
}

// Means of `columns` neighbouring samples of each row.
GreyPlane narrowed(const GreyPlane& plane, std::uint32_t columns) {
  GreyPlane narrow{plane.width / columns, plane.height, {}};
  narrow.samples.resize(static_cast<std::size_t>(narrow.width) * narrow.height);
  for (std::uint32_t y = 0; y < narrow.height; ++y) {
    const std::uint16_t* row = plane.samples.data() + static_cast<std::size_t>(y) * plane.width;
    for (std::uint32_t x = 0; x < narrow.width; ++x) {
      std::uint32_t sum = 0;
      for (std::uint32_t dx = 0; dx < columns; ++dx) sum += row[x * columns + dx];
      narrow.samples[static_cast<std::size_t>(y) * narrow.width + x] = static_cast<std::uint16_t>(sum / columns);
    }
  }
  return narrow;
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

RegistrationShift bestShiftNear(const GreyPlane& previous, const GreyPlane& current, std::int64_t centre, std::int64_t reach) {
  RegistrationShift best{centre, std::numeric_limits<double>::infinity()};
  for (std::int64_t shift = centre - reach; shift <= centre + reach; ++shift) {
    const double measured = planeDifference(previous, current, shift);
    if (measured < best.difference) best = {shift, measured};
  }
  return best;
}

bool isFlat(const GreyPlane& plane) {
  const auto [low, high] = std::minmax_element(plane.samples.begin(), plane.samples.end());
  return low == plane.samples.end() || *high - *low < 2 * 16;
}

}  // namespace

std::expected<std::optional<ImageRegistrationTranslation>, ImageRegistrationFailure> VerticalImageRegistration::translate(
    const RegisteredRaster& previous, const RegisteredRaster& current) const {
  if (previous.width() != current.width() || previous.height() != current.height()) {
    return std::unexpected(ImageRegistrationFailure{"the rasters differ in size"});
  }
  if (current.width() < 2 || current.height() < 8) {
    return std::unexpected(ImageRegistrationFailure{"the rasters are too small to register"});
  }
  // Rows reduced to about 200, by at most 4; the profile averages them further across.
  const std::uint32_t factor = std::clamp<std::uint32_t>(current.height() / 200, 1, 4);
  const std::uint32_t profileColumns = std::max<std::uint32_t>(1, current.width() / kProfileColumns);
  const GreyPlane previousPlane = blockGrey(previous, factor);
  const GreyPlane currentPlane = blockGrey(current, factor);
  if (isFlat(previousPlane) || isFlat(currentPlane)) return std::optional<ImageRegistrationTranslation>{};
  const GreyPlane previousProfile = narrowed(previousPlane, std::max<std::uint32_t>(1, profileColumns / factor));
  const GreyPlane currentProfile = narrowed(currentPlane, std::max<std::uint32_t>(1, profileColumns / factor));

  std::vector<RegistrationShift> whole;
  const auto reach = static_cast<std::int64_t>(currentProfile.height);
  for (std::int64_t shift = -reach; shift <= reach; ++shift) {
    const double difference = planeDifference(previousProfile, currentProfile, shift);
    if (difference < std::numeric_limits<double>::infinity()) whole.push_back({shift, difference});
  }
  if (whole.empty()) return std::optional<ImageRegistrationTranslation>{};
  std::sort(whole.begin(), whole.end(), [](const auto& a, const auto& b) { return a.difference < b.difference; });
  RegistrationShift best{0, std::numeric_limits<double>::infinity()};
  std::vector<std::int64_t> kept;
  for (const auto& candidate : whole) {
    if (std::any_of(kept.begin(), kept.end(), [&](std::int64_t shift) { return std::abs(shift - candidate.shift) <= 1; })) continue;
    kept.push_back(candidate.shift);
    const auto refined = bestShiftNear(previousPlane, currentPlane, candidate.shift, 1);
    if (refined.difference < best.difference) best = refined;
    if (kept.size() == kCandidatesKept) break;
  }
  // Full resolution around that answer, every third row and column as the alignment searches.
  std::int64_t shift = best.shift * factor;
  double error = std::numeric_limits<double>::infinity();
  for (std::int64_t trial = best.shift * factor - factor; trial <= best.shift * factor + factor; ++trial) {
    const auto measured = score(current, trial, MacOSComputerScanScrollWholeOverlap{}, 3, {}, previous);
    if (measured && measured->error < error) error = measured->error, shift = trial;
  }
  return std::optional<ImageRegistrationTranslation>{ImageRegistrationTranslation{0, -static_cast<double>(shift)}};
}

}  // namespace wayfern
