#include "app/computer_use/vision/vision_image_preparation.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/computer_use/image_encoding/captured_image_encoding.hpp"
#include "app/computer_use/vision/vision_raster.hpp"
#include "platform/image_codec/captured_image_decoding.hpp"
#include "platform/image_codec/jpeg_orientation.hpp"

namespace wayfern {
namespace {

std::optional<std::vector<std::uint8_t>> encodedPng(const CapturedImage& image) {
  auto png = encodeCapturedImage(image, 0, ComputerCaptureImageFormat::png);
  if (!png) return std::nullopt;
  return std::move(*png);
}

std::optional<CapturedImage> thumbnail(const CapturedImage& image) {
  const std::uint32_t longer = std::max(image.width, image.height);
  const double scale = static_cast<double>(kVisionImageMaximumSide) / longer;
  const auto side = [&](std::uint32_t length) {
    return std::clamp<std::uint32_t>(static_cast<std::uint32_t>(std::lround(length * scale)), 1, kVisionImageMaximumSide);
  };
  const std::uint32_t width = image.width == longer ? kVisionImageMaximumSide : side(image.width);
  const std::uint32_t height = image.height == longer ? kVisionImageMaximumSide : side(image.height);
  auto canvas = visionCanvas(width, height);
  if (!canvas) return std::nullopt;
  std::fill(canvas->bytes.begin(), canvas->bytes.end(), std::uint8_t{0});  // transparency stays transparent
  drawStretched(*canvas, image, {0, 0, static_cast<double>(width), static_cast<double>(height)});
  return canvas;
}

}  // namespace

std::optional<ImagePixelSize> imagePixelSize(std::span<const std::uint8_t> bytes) { return readImagePixelSize(bytes); }

std::optional<std::vector<std::uint8_t>> limitedImageData(std::span<const std::uint8_t> bytes) {
  const auto size = imagePixelSize(bytes);
  if (!size) return std::nullopt;
  if (std::max(size->width, size->height) <= kVisionImageMaximumSide) {
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  }
  auto image = decodeCapturedImage(bytes);
  if (!image) return std::nullopt;
  *image = orientedAsDisplayed(std::move(*image), jpegOrientation(bytes));
  auto small = thumbnail(*image);
  if (!small || std::max(small->width, small->height) > kVisionImageMaximumSide) return std::nullopt;
  return encodedPng(*small);
}

std::optional<std::vector<std::uint8_t>> blockPaddedImageData(std::span<const std::uint8_t> bytes) {
  const auto image = decodeCapturedImage(bytes);
  if (!image) return std::nullopt;
  const std::uint32_t width = roundedUpToVisionBlock(image->width);
  const std::uint32_t height = roundedUpToVisionBlock(image->height);
  if (width == image->width && height == image->height) return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  auto canvas = visionCanvas(width, height);
  if (!canvas) return std::nullopt;
  drawStretched(*canvas, *image,
                {0, 0, static_cast<double>(image->width), static_cast<double>(image->height)});
  return encodedPng(*canvas);
}

std::optional<std::string> coordinateContext(std::span<const std::uint8_t> original, std::span<const std::uint8_t> sent) {
  const auto originalSize = imagePixelSize(original);
  const auto sentSize = imagePixelSize(sent);
  if (!originalSize || !sentSize) return std::nullopt;
  return fmt::format(
      "Original image: {} x {} pixels; supplied image: {} x {} pixels. "
      "Image pixel coordinates originate at top-left, x rightwards and y downwards; they are not normalized 0-1000 "
      "coordinates. Preserve the coordinate units stated in the question. Do not assume window points equal image "
      "pixels unless their mapping is given. If locating a supplied point, report the observed control bounds in the "
      "same units before identifying the control.",
      originalSize->width, originalSize->height, sentSize->width, sentSize->height);
}

std::string_view visionMediaType(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8 ? "image/jpeg" : "image/png";
}

std::uint32_t roundedUpToVisionBlock(std::uint32_t value) {
  const std::uint32_t remainder = value % kVisionImageBlock;
  return remainder == 0 ? value : value + (kVisionImageBlock - remainder);
}

}  // namespace wayfern
