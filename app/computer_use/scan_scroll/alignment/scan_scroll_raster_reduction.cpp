#include "app/computer_use/scan_scroll/alignment/scan_scroll_raster_reduction.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace wayfern {
namespace {

// Weights of one target pixel: the source pixels from `first` on, in 1/65,536ths summing to 65,536.
struct ReductionTap {
  std::uint32_t first = 0;
  std::vector<std::uint32_t> weights;
};

std::vector<ReductionTap> reductionTaps(std::uint32_t sourceLength, std::uint32_t targetLength) {
  std::vector<ReductionTap> taps(targetLength);
  const double ratio = static_cast<double>(sourceLength) / targetLength;
  for (std::uint32_t target = 0; target < targetLength; ++target) {
    const double from = target * ratio;
    const double to = std::min<double>((target + 1) * ratio, sourceLength);
    auto& tap = taps[target];
    tap.first = static_cast<std::uint32_t>(from);
    const auto end = std::min<std::uint32_t>(static_cast<std::uint32_t>(std::ceil(to)), sourceLength);
    std::uint32_t given = 0;
    for (std::uint32_t source = tap.first; source < std::max(end, tap.first + 1); ++source) {
      const double covered = std::min<double>(source + 1, to) - std::max<double>(source, from);
      const auto weight = static_cast<std::uint32_t>(std::lround(std::max(covered, 0.0) / (to - from) * 65536));
      tap.weights.push_back(weight);
      given += weight;
    }
    // Rounding leftovers go to the largest share, so each tap sums to exactly one.
    auto largest = std::max_element(tap.weights.begin(), tap.weights.end());
    *largest = *largest + 65536 - given;
  }
  return taps;
}

}  // namespace

CapturedImage areaAveragedImage(const CapturedImage& source, std::uint32_t width, std::uint32_t height) {
  const bool bgrx = source.layout == CapturedImagePixelLayout::bgrx;
  const auto columns = reductionTaps(source.width, width);
  const auto rows = reductionTaps(source.height, height);
  // Horizontal pass into 16-bit sums (value × 256), rgba order.
  std::vector<std::uint16_t> narrowed(static_cast<std::size_t>(width) * source.height * 4);
  for (std::uint32_t y = 0; y < source.height; ++y) {
    const std::uint8_t* row = source.bytes.data() + static_cast<std::size_t>(y) * source.bytesPerRow;
    std::uint16_t* out = narrowed.data() + static_cast<std::size_t>(y) * width * 4;
    for (std::uint32_t x = 0; x < width; ++x) {
      const auto& tap = columns[x];
      std::uint32_t sums[4] = {0, 0, 0, 0};
      const std::uint8_t* pixel = row + static_cast<std::size_t>(tap.first) * 4;
      for (const std::uint32_t weight : tap.weights) {
        for (int channel = 0; channel < 4; ++channel) sums[channel] += pixel[channel] * weight;
        pixel += 4;
      }
      for (int channel = 0; channel < 4; ++channel) out[x * 4 + channel] = static_cast<std::uint16_t>((sums[channel] + 128) >> 8);
      if (bgrx) {
        std::swap(out[x * 4], out[x * 4 + 2]);
        out[x * 4 + 3] = 255 << 8;
      }
    }
  }
  CapturedImage reduced{width, height, static_cast<std::size_t>(width) * 4, CapturedImagePixelLayout::rgba, {}};
  reduced.bytes.resize(reduced.bytesPerRow * height);
  std::vector<std::uint32_t> sums(static_cast<std::size_t>(width) * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::fill(sums.begin(), sums.end(), 0u);
    const auto& tap = rows[y];
    for (std::size_t index = 0; index < tap.weights.size(); ++index) {
      const std::uint16_t* in = narrowed.data() + static_cast<std::size_t>(tap.first + index) * width * 4;
      const std::uint32_t weight = tap.weights[index];
      for (std::size_t sample = 0; sample < sums.size(); ++sample) sums[sample] += in[sample] * weight;
    }
    std::uint8_t* out = reduced.bytes.data() + static_cast<std::size_t>(y) * reduced.bytesPerRow;
    for (std::size_t sample = 0; sample < sums.size(); ++sample) {
      out[sample] = static_cast<std::uint8_t>(std::min<std::uint32_t>((sums[sample] + (1u << 23)) >> 24, 255));
    }
  }
  return reduced;
}

}  // namespace wayfern
