#include "app/computer_use/scan_scroll/model/scan_scroll_visual_fingerprint.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace wayfern {
namespace {

using Fingerprint = MacOSComputerScanScrollVisualFingerprint;

// Device grey of one pixel; straight alpha is composed over the black of an empty bitmap.
double greyOfPixel(const CapturedImage& image, std::uint32_t column, std::uint32_t row) {
  const std::uint8_t* pixel = image.bytes.data() + row * image.bytesPerRow + column * 4;
  if (image.layout == CapturedImagePixelLayout::bgrx) {
    return 0.299 * pixel[2] + 0.587 * pixel[1] + 0.114 * pixel[0];
  }
  return (0.299 * pixel[0] + 0.587 * pixel[1] + 0.114 * pixel[2]) * pixel[3] / 255.0;
}

struct FingerprintPixelRect {
  std::uint32_t x0, y0, x1, y1;  // half-open
};

// The integral rectangle of the scaled region (origin floored, far edges raised), within the image.
std::optional<FingerprintPixelRect> fingerprintPixelRect(const CapturedImage& image, const ComputerWindowLocalBounds& region,
                                                         double captureWidth, double captureHeight) {
  const double scaleX = image.width / captureWidth;
  const double scaleY = image.height / captureHeight;
  const double x0 = std::max(std::floor(region.x * scaleX), 0.0);
  const double y0 = std::max(std::floor(region.y * scaleY), 0.0);
  const double x1 = std::min(std::ceil((region.x + region.width) * scaleX), static_cast<double>(image.width));
  const double y1 = std::min(std::ceil((region.y + region.height) * scaleY), static_cast<double>(image.height));
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) || x1 <= x0 || y1 <= y0) {
    return std::nullopt;
  }
  return FingerprintPixelRect{static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0),
                              static_cast<std::uint32_t>(x1), static_cast<std::uint32_t>(y1)};
}

// Bilinear sample of the cropped rectangle at a fractional position of its own pixels.
double bilinearGrey(const CapturedImage& image, const FingerprintPixelRect& rect, double x, double y) {
  const double maxX = rect.x1 - rect.x0 - 1;
  const double maxY = rect.y1 - rect.y0 - 1;
  x = std::clamp(x, 0.0, maxX);
  y = std::clamp(y, 0.0, maxY);
  const auto left = static_cast<std::uint32_t>(x);
  const auto top = static_cast<std::uint32_t>(y);
  const std::uint32_t right = std::min(left + 1, static_cast<std::uint32_t>(maxX));
  const std::uint32_t bottom = std::min(top + 1, static_cast<std::uint32_t>(maxY));
  const double fx = x - left;
  const double fy = y - top;
  const auto grey = [&](std::uint32_t c, std::uint32_t r) { return greyOfPixel(image, rect.x0 + c, rect.y0 + r); };
  const double upper = grey(left, top) * (1 - fx) + grey(right, top) * fx;
  const double lower = grey(left, bottom) * (1 - fx) + grey(right, bottom) * fx;
  return upper * (1 - fy) + lower * fy;
}

bool hasAllSamples(const Fingerprint& fingerprint) { return fingerprint.samples.size() == Fingerprint::kSampleCount; }

int sampleDifference(std::uint8_t a, std::uint8_t b) { return std::abs(static_cast<int>(a) - static_cast<int>(b)); }

}  // namespace

std::optional<Fingerprint> Fingerprint::reduced(const CapturedImage& image, const ComputerWindowLocalBounds& region,
                                                double captureWidth, double captureHeight) {
  if (!(captureWidth > 0) || !(captureHeight > 0) || !image.isWellFormed()) return std::nullopt;
  const auto rect = fingerprintPixelRect(image, region, captureWidth, captureHeight);
  if (!rect) return std::nullopt;
  const double stepX = static_cast<double>(rect->x1 - rect->x0) / kColumns;
  const double stepY = static_cast<double>(rect->y1 - rect->y0) / kRows;
  Fingerprint fingerprint;
  fingerprint.samples.resize(kSampleCount);
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const double grey = bilinearGrey(image, *rect, (column + 0.5) * stepX - 0.5, (row + 0.5) * stepY - 0.5);
      fingerprint.samples[static_cast<std::size_t>(row) * kColumns + column] =
          static_cast<std::uint8_t>(std::clamp(std::lround(grey), 0L, 255L));
    }
  }
  return fingerprint;
}

double distance(const Fingerprint& a, const Fingerprint& b) {
  if (a.samples.size() != b.samples.size() || a.samples.empty()) return std::numeric_limits<double>::infinity();
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < a.samples.size(); ++i) sum += sampleDifference(a.samples[i], b.samples[i]);
  return static_cast<double>(sum) / static_cast<double>(a.samples.size());
}

bool showsScrolledRows(const Fingerprint& a, const Fingerprint& b) {
  if (!hasAllSamples(a) || !hasAllSamples(b)) return false;
  // Hover shades and anti-aliasing at a sub-pixel offset stay within this; glyphs that moved do not.
  constexpr int kFaintShade = 24;
  int holding = 0;
  int changed = 0;
  for (int row = 0; row < Fingerprint::kRows; ++row) {
    int lowest = 255;
    int highest = 0;
    bool differs = false;
    for (int column = 0; column < Fingerprint::kColumns; ++column) {
      lowest = std::min({lowest, static_cast<int>(a.at(row, column)), static_cast<int>(b.at(row, column))});
      highest = std::max({highest, static_cast<int>(a.at(row, column)), static_cast<int>(b.at(row, column))});
      differs = differs || sampleDifference(a.at(row, column), b.at(row, column)) > kFaintShade;
    }
    if (highest - lowest > kFaintShade) ++holding;
    if (differs) ++changed;
  }
  return changed > 0 && 4 * changed >= holding && 12 * changed >= Fingerprint::kRows;
}

std::optional<double> correlatedShift(const Fingerprint& previous, const Fingerprint& current, double regionHeight) {
  if (!hasAllSamples(previous) || !hasAllSamples(current)) return std::nullopt;
  constexpr int kRows = Fingerprint::kRows;
  struct Candidate {
    int shift;
    double score;
  };
  std::vector<Candidate> candidates;
  for (int shift = -230; shift <= 230; ++shift) {
    if (std::abs(shift) < 3) continue;
    std::uint64_t difference = 0;
    std::uint64_t contrast = 0;
    std::uint64_t compared = 0;
    for (int q = std::max(0, -shift); q < kRows && q + shift < kRows; q += 2) {
      for (int c = 1; c <= 61; c += 2) {
        difference += sampleDifference(current.at(q, c), previous.at(q + shift, c));
        contrast += sampleDifference(previous.at(q + shift, c), previous.at(q + shift, c - 1));
      }
      compared += 31;
    }
    if (compared == 0) continue;
    if (static_cast<double>(contrast) / compared > 1.2) {
      candidates.push_back({shift, static_cast<double>(difference) / compared});
    }
  }
  if (candidates.empty()) return std::nullopt;
  Candidate best = candidates.front();
  for (const auto& candidate : candidates) {
    if (candidate.score < best.score) best = candidate;
  }
  if (best.score >= 12) return std::nullopt;
  std::optional<double> runnerUp;
  for (const auto& candidate : candidates) {
    if (std::abs(candidate.shift - best.shift) > 4 && (!runnerUp || candidate.score < *runnerUp)) {
      runnerUp = candidate.score;
    }
  }
  if (!runnerUp || !(*runnerUp > 1.2 * best.score + 0.5)) return std::nullopt;
  return best.shift * regionHeight / kRows;
}

bool overlapBandIsDistinctive(ComputerSearchDirection direction, const Fingerprint& fingerprint, double fraction) {
  if (!hasAllSamples(fingerprint)) return false;
  constexpr int kRows = Fingerprint::kRows;
  const int retained = static_cast<int>(std::clamp((1 - fraction) * kRows, 0.0, static_cast<double>(kRows)));
  const int bandRows = std::max(retained, 8);
  const int start = direction == ComputerSearchDirection::up ? 0 : kRows - bandRows;

  std::uint64_t contrast = 0;
  std::uint64_t sampled = 0;
  for (int m = 0; m < bandRows; m += 2) {
    for (int c = 1; c <= 63; c += 2) {
      contrast += sampleDifference(fingerprint.at(start + m, c), fingerprint.at(start + m, c - 1));
      ++sampled;
    }
  }
  if (sampled == 0 || !(static_cast<double>(contrast) / sampled > 1.2)) return false;

  std::optional<double> closest;
  for (int other = 0; other <= kRows - bandRows; ++other) {
    if (std::abs(other - start) < 5) continue;
    std::uint64_t difference = 0;
    for (int m = 0; m < bandRows; m += 2) {
      for (int c = 1; c <= 63; c += 2) {
        difference += sampleDifference(fingerprint.at(start + m, c), fingerprint.at(other + m, c));
      }
    }
    const double mean = static_cast<double>(difference) / sampled;
    if (!closest || mean < *closest) closest = mean;
  }
  return !closest || *closest > 3;
}

}  // namespace wayfern
