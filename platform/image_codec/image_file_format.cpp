#include "platform/image_codec/image_file_format.hpp"

#include <algorithm>
#include <string_view>

namespace wayfern {
namespace {

bool startsWith(std::span<const std::uint8_t> bytes, std::string_view signature, std::size_t at = 0) {
  return bytes.size() >= at + signature.size() &&
         std::equal(signature.begin(), signature.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char expected, std::uint8_t actual) { return static_cast<std::uint8_t>(expected) == actual; });
}

// HEIF and AVIF brands of still images and image sequences; "mif1" and "msf1" are the container's own.
bool isHeifBrand(std::span<const std::uint8_t> brand) {
  for (const std::string_view known : {"heic", "heix", "heim", "heis", "hevc", "hevx", "hevm", "hevs", "mif1", "msf1",
                                       "avif", "avis"}) {
    if (startsWith(brand, known)) return true;
  }
  return false;
}

// An ISO base media file whose first box is a file type box naming a HEIF brand, as its major brand or
// among its compatible ones.
bool isHeifFile(std::span<const std::uint8_t> bytes) {
  if (!startsWith(bytes, "ftyp", 4)) return false;
  const std::size_t boxSize = (static_cast<std::size_t>(bytes[0]) << 24) | (static_cast<std::size_t>(bytes[1]) << 16) |
                              (static_cast<std::size_t>(bytes[2]) << 8) | bytes[3];
  if (boxSize < 16 || boxSize > bytes.size()) return false;
  if (isHeifBrand(bytes.subspan(8, 4))) return true;
  for (std::size_t at = 16; at + 4 <= boxSize; at += 4) {
    if (isHeifBrand(bytes.subspan(at, 4))) return true;
  }
  return false;
}

}  // namespace

std::optional<ImageFileFormat> sniffImageFileFormat(std::span<const std::uint8_t> bytes) {
  using namespace std::string_view_literals;
  if (startsWith(bytes, "\x89PNG\r\n\x1A\n"sv)) return ImageFileFormat::png;
  if (startsWith(bytes, "\xFF\xD8\xFF"sv)) return ImageFileFormat::jpeg;
  if (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a")) return ImageFileFormat::gif;
  if (startsWith(bytes, "RIFF") && startsWith(bytes, "WEBP", 8)) return ImageFileFormat::webp;
  // Classic TIFF (42) and BigTIFF (43), in either byte order.
  for (const auto signature : {"II*\0"sv, "MM\0*"sv, "II+\0"sv, "MM\0+"sv}) {
    if (startsWith(bytes, signature)) return ImageFileFormat::tiff;
  }
  if (startsWith(bytes, "BM") && bytes.size() >= 26) return ImageFileFormat::bmp;
  if (isHeifFile(bytes)) return ImageFileFormat::heif;
  return std::nullopt;
}

}  // namespace wayfern
