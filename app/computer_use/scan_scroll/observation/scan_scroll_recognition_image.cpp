#include "app/computer_use/scan_scroll/observation/scan_scroll_recognition_image.hpp"

#include <algorithm>
#include <cmath>

namespace wayfern {
namespace {

double hundredths(double value) { return std::round(value * 100) / 100; }

}  // namespace

CapturedImage enlargedForRecognition(const CapturedImage& image) {
  CapturedImage enlarged;
  enlarged.width = static_cast<std::uint32_t>(std::lround(image.width * kScanRecognitionEnlargement));
  enlarged.height = static_cast<std::uint32_t>(std::lround(image.height * kScanRecognitionEnlargement));
  enlarged.bytesPerRow = std::size_t{enlarged.width} * 4;
  enlarged.layout = image.layout;
  enlarged.bytes.resize(enlarged.bytesPerRow * enlarged.height);
  const double lastColumn = image.width - 1.0;
  const double lastRow = image.height - 1.0;
  for (std::uint32_t y = 0; y < enlarged.height; ++y) {
    // Pixel centres of the enlarged image over those of the original.
    const double sourceY = std::clamp((y + 0.5) / kScanRecognitionEnlargement - 0.5, 0.0, lastRow);
    const auto top = static_cast<std::uint32_t>(sourceY);
    const auto bottom = std::min(top + 1, image.height - 1);
    const double down = sourceY - top;
    const auto* upperRow = image.bytes.data() + top * image.bytesPerRow;
    const auto* lowerRow = image.bytes.data() + bottom * image.bytesPerRow;
    auto* out = enlarged.bytes.data() + y * enlarged.bytesPerRow;
    for (std::uint32_t x = 0; x < enlarged.width; ++x) {
      const double sourceX = std::clamp((x + 0.5) / kScanRecognitionEnlargement - 0.5, 0.0, lastColumn);
      const auto left = static_cast<std::uint32_t>(sourceX);
      const auto right = std::min(left + 1, image.width - 1);
      const double across = sourceX - left;
      for (std::size_t channel = 0; channel < 4; ++channel) {
        const double upper = upperRow[left * 4 + channel] * (1 - across) + upperRow[right * 4 + channel] * across;
        const double lower = lowerRow[left * 4 + channel] * (1 - across) + lowerRow[right * 4 + channel] * across;
        out[x * 4 + channel] = static_cast<std::uint8_t>(std::lround(upper * (1 - down) + lower * down));
      }
    }
  }
  return enlarged;
}

std::vector<ComputerCaptureOCRText> inOriginalPixels(std::vector<ComputerCaptureOCRText> texts) {
  for (auto& text : texts) {
    auto& bounds = text.bounds;
    bounds = {hundredths(bounds.x / kScanRecognitionEnlargement), hundredths(bounds.y / kScanRecognitionEnlargement),
              hundredths(bounds.width / kScanRecognitionEnlargement), hundredths(bounds.height / kScanRecognitionEnlargement)};
  }
  return texts;
}

}  // namespace wayfern
