#include "platform/image_codec/captured_image_decoding.hpp"

#include <algorithm>
#include <new>

#include "platform/image_codec/image_codec_error_exits.hpp"

namespace wayfern {
namespace {

// The first scale denominator of 8, 4, 2 whose scaled longer side still reaches `side`, else 1.
unsigned int jpegScaleDenominator(const jpeg_decompress_struct& info, std::uint32_t side) {
  if (side == 0) return 1;
  const std::uint32_t longer = std::max(info.image_width, info.image_height);
  for (const unsigned int denominator : {8u, 4u, 2u}) {
    if ((longer + denominator - 1) / denominator >= side) return denominator;
  }
  return 1;
}

// Only plain data lives in this frame across the jump; the raster is sized before the jump point.
bool readJpegRows(std::span<const std::uint8_t> bytes, std::optional<ImageDecodingBound> bound, CapturedImage& image) {
  jpeg_decompress_struct info{};
  image_codec::JpegErrorExit errors{};
  image_codec::useJpegErrorExit(info, errors);
  if (setjmp(errors.leave)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_EXT_RGBA;
  if (bound) {
    info.scale_num = 1;
    info.scale_denom = jpegScaleDenominator(info, bound->sufficientSide);
    jpeg_calc_output_dimensions(&info);
    if (static_cast<std::uint64_t>(info.output_width) * info.output_height > bound->maximumPixels) {
      jpeg_destroy_decompress(&info);
      return false;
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
    return false;
  }
  image.bytes.resize(image.bytesPerRow * image.height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = image.bytes.data() + static_cast<std::size_t>(info.output_scanline) * image.bytesPerRow;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

std::optional<CapturedImage> decodePngImage(std::span<const std::uint8_t> bytes, std::optional<ImageDecodingBound> bound) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return std::nullopt;
  if (bound && static_cast<std::uint64_t>(png.width) * png.height > bound->maximumPixels) {
    png_image_free(&png);
    return std::nullopt;
  }
  png.format = PNG_FORMAT_RGBA;
  CapturedImage image{png.width, png.height, static_cast<std::size_t>(png.width) * 4, CapturedImagePixelLayout::rgba,
                      {}};
  try {
    image.bytes.resize(PNG_IMAGE_SIZE(png));
  } catch (const std::bad_alloc&) {
    png_image_free(&png);
    return std::nullopt;
  }
  if (!png_image_finish_read(&png, nullptr, image.bytes.data(), 0, nullptr)) {
    png_image_free(&png);
    return std::nullopt;
  }
  return image;
}

std::optional<CapturedImage> decodeImage(std::span<const std::uint8_t> bytes, std::optional<ImageDecodingBound> bound) {
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
    CapturedImage image{0, 0, 0, CapturedImagePixelLayout::rgba, {}};
    try {
      if (!readJpegRows(bytes, bound, image) || !image.isWellFormed()) return std::nullopt;
    } catch (const std::bad_alloc&) {
      return std::nullopt;
    }
    return image;
  }
  auto image = decodePngImage(bytes, bound);
  if (!image || !image->isWellFormed()) return std::nullopt;
  return image;
}

}  // namespace

std::optional<CapturedImage> decodeCapturedImage(std::span<const std::uint8_t> bytes) {
  return decodeImage(bytes, std::nullopt);
}

std::optional<CapturedImage> decodeCapturedImageWithin(std::span<const std::uint8_t> bytes, ImageDecodingBound bound) {
  return decodeImage(bytes, bound);
}

}  // namespace wayfern
