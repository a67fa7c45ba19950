#include "platform/image_codec/captured_image.hpp"

#include <new>

namespace wayfern {

bool CapturedImage::isWellFormed() const {
  if (width == 0 || height == 0) return false;
  constexpr std::size_t kBytesPerPixel = 4;
  if (bytesPerRow / kBytesPerPixel < width) return false;
  if (bytesPerRow > bytes.size() / height) return false;
  return true;
}

std::optional<CapturedImage> transparentImage(std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return std::nullopt;
  CapturedImage image{width, height, static_cast<std::size_t>(width) * 4, CapturedImagePixelLayout::rgba, {}};
  if (image.bytesPerRow > image.bytes.max_size() / height) return std::nullopt;
  try {
    image.bytes.resize(image.bytesPerRow * height);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  return image;
}

}  // namespace wayfern
