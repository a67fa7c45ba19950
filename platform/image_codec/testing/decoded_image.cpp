#include "platform/image_codec/testing/decoded_image.hpp"

#include <algorithm>

#include "platform/image_codec/captured_image_decoding.hpp"

namespace wayfern::testing {
namespace {

// The file as rows of RGBA, when it is of the expected kind (JPEG files start with FF D8).
std::optional<DecodedImage> decodedAs(std::span<const std::uint8_t> bytes, bool jpeg) {
  const bool isJpeg = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
  if (isJpeg != jpeg) return std::nullopt;
  auto image = decodeCapturedImage(bytes);
  if (!image) return std::nullopt;
  return DecodedImage{image->width, image->height, std::move(image->bytes)};
}

}  // namespace

std::optional<DecodedImage> decodePng(std::span<const std::uint8_t> bytes) { return decodedAs(bytes, false); }

std::optional<DecodedImage> decodeJpeg(std::span<const std::uint8_t> bytes) { return decodedAs(bytes, true); }

CapturedImage patternedImage(std::uint32_t width, std::uint32_t height, CapturedImagePixelLayout layout,
                             std::size_t rowPadding) {
  CapturedImage image{width, height, static_cast<std::size_t>(width) * 4 + rowPadding, layout, {}};
  image.bytes.assign(image.bytesPerRow * height, 0xEE);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      auto* pixel = image.bytes.data() + y * image.bytesPerRow + x * 4;
      const auto red = static_cast<std::uint8_t>((x * 255) / std::max<std::uint32_t>(width - 1, 1));
      const auto green = static_cast<std::uint8_t>((y * 255) / std::max<std::uint32_t>(height - 1, 1));
      const auto blue = static_cast<std::uint8_t>(((x / 8 + y / 8) % 2) * 200);
      if (layout == CapturedImagePixelLayout::bgrx) {
        pixel[0] = blue, pixel[1] = green, pixel[2] = red, pixel[3] = 0x5A;
      } else {
        pixel[0] = red, pixel[1] = green, pixel[2] = blue, pixel[3] = static_cast<std::uint8_t>(255 - (x % 64));
      }
    }
  }
  return image;
}

std::vector<std::uint8_t> rgbaPixels(const CapturedImage& image) {
  std::vector<std::uint8_t> rgba;
  rgba.reserve(static_cast<std::size_t>(image.width) * image.height * 4);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const auto* pixel = image.bytes.data() + y * image.bytesPerRow + x * 4;
      if (image.layout == CapturedImagePixelLayout::bgrx) {
        rgba.insert(rgba.end(), {pixel[2], pixel[1], pixel[0], 0xFF});
      } else {
        rgba.insert(rgba.end(), pixel, pixel + 4);
      }
    }
  }
  return rgba;
}

}  // namespace wayfern::testing
