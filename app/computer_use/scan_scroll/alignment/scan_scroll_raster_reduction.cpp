#include "app/computer_use/scan_scroll/alignment/scan_scroll_raster_reduction.hpp"

#include <algorithm>
#include <cmath>

namespace wayfern {
namespace {

// Target rows reduced together.
constexpr std::uint32_t kReductionBatchRows = 8;

// The source pixels each target pixel averages: `count` from `first` on, their weights in 1/256ths
// summing to 256, `stride` weights a target.
struct ReductionTaps {
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> count;
  std::vector<std::uint16_t> weights;
  std::uint32_t stride = 0;
};

ReductionTaps reductionTaps(std::uint32_t sourceLength, std::uint32_t targetLength) {
  const double ratio = static_cast<double>(sourceLength) / targetLength;
  ReductionTaps taps;
  const std::uint32_t widest = static_cast<std::uint32_t>(std::ceil(ratio)) + 1;
  taps.first.resize(targetLength);
  taps.count.resize(targetLength);
  taps.weights.assign(static_cast<std::size_t>(targetLength) * widest, 0);
  for (std::uint32_t target = 0; target < targetLength; ++target) {
    const double from = target * ratio;
    const double to = std::min<double>((target + 1) * ratio, sourceLength);
    const auto first = std::min(static_cast<std::uint32_t>(from), sourceLength - 1);
    const auto end = std::clamp<std::uint32_t>(static_cast<std::uint32_t>(std::ceil(to)), first + 1, sourceLength);
    std::uint16_t* weights = taps.weights.data() + static_cast<std::size_t>(target) * widest;
    std::uint32_t given = 0;
    std::uint32_t largest = 0;
    for (std::uint32_t source = first; source < end; ++source) {
      const double covered = std::min<double>(source + 1, to) - std::max<double>(source, from);
      const auto weight = static_cast<std::uint16_t>(std::lround(std::max(covered, 0.0) / (to - from) * 256));
      weights[source - first] = weight;
      given += weight;
      if (weight > weights[largest]) largest = source - first;
    }
    // Rounding leftovers go to the largest share, so each target's weights sum to exactly one.
    weights[largest] = static_cast<std::uint16_t>(weights[largest] + 256 - given);
    taps.first[target] = first;
    taps.count[target] = end - first;
    taps.stride = std::max(taps.stride, end - first);
  }
  // Every target keeps only as many weights as the widest one needs.
  if (taps.stride < widest) {
    for (std::uint32_t target = 0; target < targetLength; ++target) {
      std::copy_n(taps.weights.begin() + static_cast<std::ptrdiff_t>(target) * widest, taps.stride,
                  taps.weights.begin() + static_cast<std::ptrdiff_t>(target) * taps.stride);
    }
    taps.weights.resize(static_cast<std::size_t>(targetLength) * taps.stride);
  }
  return taps;
}

}  // namespace

std::vector<std::uint8_t> areaAveragedPixels(const CapturedImage& source, std::uint32_t width, std::uint32_t height) {
  const bool bgrx = source.layout == CapturedImagePixelLayout::bgrx;
  const auto columns = reductionTaps(source.width, width);
  const auto rows = reductionTaps(source.height, height);
  // Target rows go in batches: the row sums of a batch sit side by side for each source column, so the
  // column pass weighs all of them, every channel, in one run of contiguous samples.
  constexpr std::size_t kLanes = kReductionBatchRows * 4;
  std::vector<std::uint16_t> batchSums((static_cast<std::size_t>(source.width) + columns.stride) * kLanes);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  for (std::uint32_t batchTop = 0; batchTop < height; batchTop += kReductionBatchRows) {
    const std::uint32_t batchRows = std::min<std::uint32_t>(kReductionBatchRows, height - batchTop);
    std::fill(batchSums.begin(), batchSums.end(), std::uint16_t{0});
    for (std::uint32_t row = 0; row < batchRows; ++row) {
      const std::uint32_t y = batchTop + row;
      const std::uint16_t* rowWeights = rows.weights.data() + static_cast<std::size_t>(y) * rows.stride;
      for (std::uint32_t tap = 0; tap < rows.count[y]; ++tap) {
        const std::uint8_t* in = source.bytes.data() + static_cast<std::size_t>(rows.first[y] + tap) * source.bytesPerRow;
        const std::uint16_t weight = rowWeights[tap];
        std::uint16_t* sums = batchSums.data() + static_cast<std::size_t>(row) * 4;
        for (std::uint32_t x = 0; x < source.width; ++x, in += 4, sums += kLanes) {
          for (int channel = 0; channel < 4; ++channel) sums[channel] = static_cast<std::uint16_t>(sums[channel] + in[channel] * weight);
        }
      }
    }
    const std::uint16_t* columnWeights = columns.weights.data();
    for (std::uint32_t x = 0; x < width; ++x, columnWeights += columns.stride) {
      std::uint32_t lanes[kLanes];
      std::fill_n(lanes, kLanes, 1u << 15);
      const std::uint16_t* in = batchSums.data() + static_cast<std::size_t>(columns.first[x]) * kLanes;
      for (std::uint32_t tap = 0; tap < columns.stride; ++tap, in += kLanes) {
        const std::uint32_t weight = columnWeights[tap];
        for (std::size_t lane = 0; lane < kLanes; ++lane) lanes[lane] += in[lane] * weight;
      }
      for (std::uint32_t row = 0; row < batchRows; ++row) {
        const std::uint32_t* pixel = lanes + row * 4;
        std::uint32_t red = pixel[0] >> 16, green = pixel[1] >> 16, blue = pixel[2] >> 16;
        const std::uint32_t alpha = bgrx ? 255 : pixel[3] >> 16;
        if (bgrx) std::swap(red, blue);
        if (alpha != 255) {
          red = (red * alpha + 127) / 255, green = (green * alpha + 127) / 255, blue = (blue * alpha + 127) / 255;
        }
        std::uint8_t* out = pixels.data() + (static_cast<std::size_t>(batchTop + row) * width + x) * 4;
        out[0] = static_cast<std::uint8_t>(red), out[1] = static_cast<std::uint8_t>(green);
        out[2] = static_cast<std::uint8_t>(blue), out[3] = static_cast<std::uint8_t>(alpha);
      }
    }
  }
  return pixels;
}

}  // namespace wayfern
