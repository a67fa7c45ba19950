#include "platform/image_codec/jpeg_orientation.hpp"

#include <cstring>
#include <optional>

namespace wayfern {
namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;

std::optional<std::uint32_t> readExifInteger(std::span<const std::uint8_t> tiff, std::size_t offset, int bytes,
                                             bool bigEndian) {
  if (offset + bytes > tiff.size()) return std::nullopt;
  std::uint32_t value = 0;
  for (int index = 0; index < bytes; ++index) {
    const std::uint32_t byte = tiff[offset + (bigEndian ? index : bytes - 1 - index)];
    value = (value << 8) | byte;
  }
  return value;
}

}  // namespace

int exifOrientation(std::span<const std::uint8_t> tiff) {
  if (tiff.size() < 8) return 1;
  const bool bigEndian = tiff[0] == 'M' && tiff[1] == 'M';
  if (!bigEndian && !(tiff[0] == 'I' && tiff[1] == 'I')) return 1;
  const auto directory = readExifInteger(tiff, 4, 4, bigEndian);
  if (!directory) return 1;
  const auto count = readExifInteger(tiff, *directory, 2, bigEndian);
  if (!count) return 1;
  for (std::uint32_t entry = 0; entry < *count; ++entry) {
    const std::size_t at = *directory + 2 + static_cast<std::size_t>(entry) * 12;
    const auto tag = readExifInteger(tiff, at, 2, bigEndian);
    if (!tag) return 1;
    if (*tag != kOrientationTag) continue;
    const auto value = readExifInteger(tiff, at + 8, 2, bigEndian);
    return value && *value >= 1 && *value <= 8 ? static_cast<int>(*value) : 1;
  }
  return 1;
}

int jpegOrientation(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return 1;
  std::size_t at = 2;
  while (at + 4 <= bytes.size() && bytes[at] == 0xFF) {
    const std::uint8_t marker = bytes[at + 1];
    if (marker == 0xDA || marker == 0xD9) break;  // image data: no metadata follows
    const std::size_t length = (static_cast<std::size_t>(bytes[at + 2]) << 8) | bytes[at + 3];
    if (length < 2 || at + 2 + length > bytes.size()) break;
    const auto segment = bytes.subspan(at + 4, length - 2);
    if (marker == 0xE1 && segment.size() > 6 && std::memcmp(segment.data(), "Exif\0\0", 6) == 0) {
      return exifOrientation(segment.subspan(6));
    }
    at += 2 + length;
  }
  return 1;
}

CapturedImage orientedAsDisplayed(CapturedImage image, int orientation) {
  if (orientation < 2 || orientation > 8 || !image.isWellFormed()) return image;
  const bool swapsSides = orientation >= 5;
  const std::uint32_t width = swapsSides ? image.height : image.width;
  const std::uint32_t height = swapsSides ? image.width : image.height;
  CapturedImage turned{width, height, static_cast<std::size_t>(width) * 4, image.layout, {}};
  turned.bytes.resize(turned.bytesPerRow * height);
  const std::uint32_t lastX = image.width - 1;
  const std::uint32_t lastY = image.height - 1;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint32_t sourceX = x, sourceY = y;
      switch (orientation) {
        case 2: sourceX = lastX - x; break;
        case 3: sourceX = lastX - x, sourceY = lastY - y; break;
        case 4: sourceY = lastY - y; break;
        case 5: sourceX = y, sourceY = x; break;
        case 6: sourceX = y, sourceY = lastY - x; break;
        case 7: sourceX = lastX - y, sourceY = lastY - x; break;
        case 8: sourceX = lastX - y, sourceY = x; break;
      }
      std::memcpy(turned.bytes.data() + y * turned.bytesPerRow + static_cast<std::size_t>(x) * 4,
                  image.bytes.data() + sourceY * image.bytesPerRow + static_cast<std::size_t>(sourceX) * 4, 4);
    }
  }
  return turned;
}

}  // namespace wayfern
