#include "platform/image_codec/stretched_drawing.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace wayfern {

std::optional<CapturedImage> solidCanvas(std::uint32_t width, std::uint32_t height, std::uint8_t level) {
  auto canvas = transparentImage(width, height);
  if (!canvas) return std::nullopt;
  for (std::size_t offset = 0; offset < canvas->bytes.size(); offset += 4) {
    canvas->bytes[offset] = canvas->bytes[offset + 1] = canvas->bytes[offset + 2] = level;
    canvas->bytes[offset + 3] = 255;
  }
  return canvas;
}

void drawStretched(CapturedImage& canvas, const CapturedImage& image, CanvasRect rect) {
  if (!(rect.width > 0) || !(rect.height > 0) || !image.isWellFormed()) return;
  const auto firstColumn = static_cast<std::int64_t>(std::max(0.0, std::floor(rect.x)));
  const auto firstRow = static_cast<std::int64_t>(std::max(0.0, std::floor(rect.y)));
  const auto endColumn = static_cast<std::int64_t>(std::min<double>(canvas.width, std::ceil(rect.x + rect.width)));
  const auto endRow = static_cast<std::int64_t>(std::min<double>(canvas.height, std::ceil(rect.y + rect.height)));
  const double scaleX = image.width / rect.width;
  const double scaleY = image.height / rect.height;
  const auto sourceSpan = [](double from, double to, std::uint32_t size) {
    auto first = static_cast<std::int64_t>(std::floor(std::max(0.0, from)));
    auto end = static_cast<std::int64_t>(std::ceil(std::min<double>(size, to)));
    first = std::min<std::int64_t>(first, size - 1);
    return std::pair{first, std::max(end, first + 1)};
  };
  for (std::int64_t row = firstRow; row < endRow; ++row) {
    const double centreY = row + 0.5;
    if (centreY < rect.y || centreY >= rect.y + rect.height) continue;
    const auto [sourceTop, sourceBottom] =
        sourceSpan((row - rect.y) * scaleY, (row + 1 - rect.y) * scaleY, image.height);
    for (std::int64_t column = firstColumn; column < endColumn; ++column) {
      const double centreX = column + 0.5;
      if (centreX < rect.x || centreX >= rect.x + rect.width) continue;
      const auto [sourceLeft, sourceRight] =
          sourceSpan((column - rect.x) * scaleX, (column + 1 - rect.x) * scaleX, image.width);
      double sums[4] = {0, 0, 0, 0};
      for (auto y = sourceTop; y < sourceBottom; ++y) {
        const auto* source = image.bytes.data() + static_cast<std::size_t>(y) * image.bytesPerRow;
        for (auto x = sourceLeft; x < sourceRight; ++x) {
          const auto* pixel = source + static_cast<std::size_t>(x) * 4;
          const double alpha = pixel[3] / 255.0;
          for (int channel = 0; channel < 3; ++channel) sums[channel] += pixel[channel] * alpha;
          sums[3] += alpha;
        }
      }
      const double count = static_cast<double>((sourceBottom - sourceTop) * (sourceRight - sourceLeft));
      const double alpha = sums[3] / count;
      auto* target = canvas.bytes.data() + static_cast<std::size_t>(row) * canvas.bytesPerRow +
                     static_cast<std::size_t>(column) * 4;
      const double below = target[3] / 255.0 * (1 - alpha);
      const double combined = alpha + below;
      for (int channel = 0; channel < 3; ++channel) {
        const double value = combined > 0 ? (sums[channel] / count + target[channel] * below) / combined : 0;
        target[channel] = static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
      }
      target[3] = static_cast<std::uint8_t>(std::lround(std::clamp(combined * 255, 0.0, 255.0)));
    }
  }
}

}  // namespace wayfern
