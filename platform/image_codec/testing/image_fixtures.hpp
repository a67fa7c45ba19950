#pragma once
// Small image files of every format the codecs read, written by the formats' own libraries (libjpeg,
// libpng, libwebp, libtiff, gdk-pixbuf, libheif) from rasters a test chooses, and the metadata edits
// tests need (an EXIF orientation, an extra PNG chunk). Each throws std::runtime_error when its library
// refuses, so a fixture that was not made never reads as a decoder's failure.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/image_codec/captured_image.hpp"

namespace wayfern::testing {

using Rgba = std::array<std::uint8_t, 4>;

// An `rgba` raster of one colour.
CapturedImage plainImage(std::uint32_t width, std::uint32_t height, Rgba colour);

// An opaque `rgba` raster in four quadrants, so a turn or a mirror shows where each corner went.
inline constexpr Rgba kTopLeftRed{220, 30, 30, 255};
inline constexpr Rgba kTopRightGreen{30, 200, 30, 255};
inline constexpr Rgba kBottomLeftBlue{30, 30, 220, 255};
inline constexpr Rgba kBottomRightYellow{230, 220, 40, 255};
CapturedImage quadrantImage(std::uint32_t width, std::uint32_t height);

std::string pngFile(const CapturedImage& image);
std::string jpegFile(const CapturedImage& image, int quality = 90);

// A big-endian EXIF block (the TIFF structure without the "Exif" prefix) stating one orientation.
std::string exifOrientationBlock(std::uint16_t orientation);
// The JPEG with an APP1 EXIF segment right after its start of image.
std::string jpegWithExif(const std::string& jpeg, std::string_view exifBlock);
// The PNG with one more chunk right after its header chunk, its CRC right.
std::string pngWithChunk(const std::string& png, std::string_view type, std::string_view data);

// A JPEG of one ink colour (amounts 0 to 255, 0 no ink) in four components. `adobeCmyk` and `adobeYcck`
// carry the Adobe marker and store the inverted amounts as Adobe's writers do (YCCK transformed by the
// codec); `plainCmyk` has no Adobe marker and stores the amounts as they are.
enum class InkJpeg { adobeCmyk, adobeYcck, plainCmyk };
std::string inkJpeg(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> cmyk, InkJpeg kind);

enum class WebpCompression { lossy, lossless };
std::string webpFile(const CapturedImage& image, WebpCompression compression);
// An animated WebP, one frame per raster (all the same size), 100 ms each.
std::string animatedWebp(std::span<const CapturedImage> frames);
std::string webpWithExif(const std::string& webp, std::string_view exifBlock);

struct TiffOptions {
  bool alpha = false;            // an unassociated alpha sample after the colours
  std::uint16_t orientation = 1;  // the Orientation tag
  int pages = 1;                 // the image written this many times, one directory each
};
// An 8-bit RGB(A) TIFF, LZW compressed, in strips of 16 rows.
std::string rgbTiff(const CapturedImage& image, TiffOptions options = {});
// An 8-bit CMYK TIFF (separated, ink set CMYK) of one ink colour.
std::string cmykTiff(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> cmyk);

// A 24-bit BMP as gdk-pixbuf's BMP writer makes it (bottom-up rows, no alpha).
std::string bmpFile(const CapturedImage& image);

enum class HeifCodec { hevc, av1 };
struct HeifOptions {
  std::uint16_t orientation = 1;    // EXIF values, written as the image's rotation and mirror boxes
  bool premultipliedAlpha = false;  // the colours stored multiplied by their alpha, and marked so
};
// A HEIF file of one image coded with `codec` at quality 90, with an alpha image where some pixel of
// `image` is not opaque.
std::string heifFile(const CapturedImage& image, HeifCodec codec, HeifOptions options = {});

// The pixel at (x, y) of an `rgba` raster.
Rgba pixelAt(const CapturedImage& image, std::uint32_t x, std::uint32_t y);

}  // namespace wayfern::testing
