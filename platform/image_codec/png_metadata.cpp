#include "platform/image_codec/png_metadata.hpp"

#include <algorithm>
#include <string_view>

#include "platform/image_codec/image_file_format.hpp"
#include "platform/image_codec/jpeg_orientation.hpp"

namespace wayfern {
namespace {

constexpr std::size_t kSignatureLength = 8;

std::uint32_t bigEndian32(std::span<const std::uint8_t> bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t index = 0; index < 4; ++index) value = (value << 8) | bytes[at + index];
  return value;
}

std::string_view chunkType(std::span<const std::uint8_t> bytes, std::size_t at) {
  return {reinterpret_cast<const char*>(bytes.data() + at + 4), 4};
}

}  // namespace

PngMetadata readPngMetadata(std::span<const std::uint8_t> bytes) {
  PngMetadata metadata;
  if (sniffImageFileFormat(bytes) != ImageFileFormat::png) return metadata;
  // Both chunks come before the first image data chunk, if at all.
  for (std::size_t at = kSignatureLength; at + 8 <= bytes.size();) {
    const std::uint32_t length = bigEndian32(bytes, at);
    const auto type = chunkType(bytes, at);
    if (type == "IDAT" || type == "IEND") break;
    if (length > bytes.size() - at - 8) break;
    const auto data = bytes.subspan(at + 8, length);
    if (type == "acTL" && length >= 8) {
      metadata.frameCount = std::max<std::int64_t>(bigEndian32(data, 0), 1);
    } else if (type == "eXIf") {
      metadata.orientation = exifOrientation(data);
    }
    at += 8 + static_cast<std::size_t>(length) + 4;  // length, type, data, CRC
  }
  return metadata;
}

}  // namespace wayfern
