#include "platform/image_codec/captured_image_decoding.hpp"

#include <algorithm>
#include <new>

#include "platform/image_codec/image_codec_error_exits.hpp"

namespace wayfern {
namespace {

using Decoded = std::expected<CapturedImage, ImageDecodingFailure>;

// The first scale denominator of 8, 4, 2 whose scaled longer side still reaches `side`, else 1.
unsigned int jpegScaleDenominator(const jpeg_decompress_struct& info, std::uint32_t side) {
  if (side == 0) return 1;
  const std::uint32_t longer = std::max(info.image_width, info.image_height);
  for (const unsigned int denominator : {8u, 4u, 2u}) {
    if ((longer + denominator - 1) / denominator >= side) return denominator;
  }
  return 1;
}

std::uint8_t inkProduct(unsigned int first, unsigned int second) { return static_cast<std::uint8_t>((first * second + 127) / 255); }

// Four-component rows as the codec gives them (CMYK; YCCK is turned into CMYK by the codec) made RGB in
// place. Adobe's writers store every amount inverted (255 is no ink) and mark the file with their APP14
// marker, which every YCCK file carries; files without it store the amounts as they are.
void inkRowToRgba(std::uint8_t* row, std::uint32_t width, bool invertedInk) {
  for (std::uint32_t x = 0; x < width; ++x) {
    std::uint8_t* pixel = row + static_cast<std::size_t>(x) * 4;
    const unsigned int black = invertedInk ? pixel[3] : 255u - pixel[3];
    for (int channel = 0; channel < 3; ++channel) {
      pixel[channel] = inkProduct(invertedInk ? pixel[channel] : 255u - pixel[channel], black);
    }
    pixel[3] = 255;
  }
}

// Only plain data lives in this frame across the jump; the raster is sized before the jump point.
std::optional<ImageDecodingFailure> readJpegRows(std::span<const std::uint8_t> bytes,
                                                 std::optional<ImageDecodingBound> bound, CapturedImage& image) {
  jpeg_decompress_struct info{};
  image_codec::JpegErrorExit errors{};
  image_codec::useJpegErrorExit(info, errors);
  if (setjmp(errors.leave)) {
    jpeg_destroy_decompress(&info);
    return ImageDecodingFailure::undecodable;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  // The codec converts neither ink space to RGB: it hands over CMYK, converted below row by row.
  const bool ink = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = ink ? JCS_CMYK : JCS_EXT_RGBA;
  if (bound) {
    info.scale_num = 1;
    info.scale_denom = jpegScaleDenominator(info, bound->sufficientSide);
    jpeg_calc_output_dimensions(&info);
    if (static_cast<std::uint64_t>(info.output_width) * info.output_height > bound->maximumPixels) {
      jpeg_destroy_decompress(&info);
      return ImageDecodingFailure::tooLarge;
    }
    // A progressive file keeps every coefficient of the full image: past this the codec fails (it has
    // no backing store) instead of allocating what the header asks for.
    info.mem->max_memory_to_use = static_cast<long>(std::min<std::uint64_t>(bound->maximumPixels * 8, 1ull << 31));
  }
  jpeg_start_decompress(&info);
  image.width = info.output_width;
  image.height = info.output_height;
  image.bytesPerRow = static_cast<std::size_t>(image.width) * 4;
  if (image.bytes.max_size() / std::max<std::size_t>(image.bytesPerRow, 1) < image.height) {
    jpeg_destroy_decompress(&info);
    return ImageDecodingFailure::undecodable;
  }
  image.bytes.resize(image.bytesPerRow * image.height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = image.bytes.data() + static_cast<std::size_t>(info.output_scanline) * image.bytesPerRow;
    jpeg_read_scanlines(&info, &row, 1);
    if (ink) inkRowToRgba(row, image.width, info.saw_Adobe_marker);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  if (errors.endedEarly) return ImageDecodingFailure::undecodable;
  return std::nullopt;
}

Decoded decodeJpegImage(std::span<const std::uint8_t> bytes, std::optional<ImageDecodingBound> bound) {
  CapturedImage image{0, 0, 0, CapturedImagePixelLayout::rgba, {}};
  try {
    if (const auto failure = readJpegRows(bytes, bound, image)) return std::unexpected(*failure);
  } catch (const std::bad_alloc&) {
    return std::unexpected(ImageDecodingFailure::undecodable);
  }
  if (!image.isWellFormed()) return std::unexpected(ImageDecodingFailure::undecodable);
  return image;
}

Decoded decodePngImage(std::span<const std::uint8_t> bytes, std::optional<ImageDecodingBound> bound) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
    return std::unexpected(ImageDecodingFailure::undecodable);
  }
  if (bound && static_cast<std::uint64_t>(png.width) * png.height > bound->maximumPixels) {
    png_image_free(&png);
    return std::unexpected(ImageDecodingFailure::tooLarge);
  }
  png.format = PNG_FORMAT_RGBA;
  CapturedImage image{png.width, png.height, static_cast<std::size_t>(png.width) * 4, CapturedImagePixelLayout::rgba,
                      {}};
  try {
    image.bytes.resize(PNG_IMAGE_SIZE(png));
  } catch (const std::bad_alloc&) {
    png_image_free(&png);
    return std::unexpected(ImageDecodingFailure::undecodable);
  }
  if (!png_image_finish_read(&png, nullptr, image.bytes.data(), 0, nullptr) || !image.isWellFormed()) {
    png_image_free(&png);
    return std::unexpected(ImageDecodingFailure::undecodable);
  }
  return image;
}

Decoded decodeImage(std::span<const std::uint8_t> bytes, std::optional<ImageDecodingBound> bound) {
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) return decodeJpegImage(bytes, bound);
  return decodePngImage(bytes, bound);
}

}  // namespace

std::optional<CapturedImage> decodeCapturedImage(std::span<const std::uint8_t> bytes) {
  auto image = decodeImage(bytes, std::nullopt);
  if (!image) return std::nullopt;
  return std::move(*image);
}

std::expected<CapturedImage, ImageDecodingFailure> decodeCapturedImageWithin(std::span<const std::uint8_t> bytes,
                                                                             ImageDecodingBound bound) {
  return decodeImage(bytes, bound);
}

}  // namespace wayfern
