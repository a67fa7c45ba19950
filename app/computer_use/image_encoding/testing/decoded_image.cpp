#include "app/computer_use/image_encoding/testing/decoded_image.hpp"

#include <algorithm>

#include "app/computer_use/image_encoding/codec_error_exits.hpp"

namespace wayfern::testing {
namespace {

bool decodeJpegInto(std::span<const std::uint8_t> bytes, DecodedImage& image) {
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
  jpeg_start_decompress(&info);
  image.width = info.output_width;
  image.height = info.output_height;
  image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = image.rgba.data() + static_cast<std::size_t>(info.output_scanline) * image.width * 4;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

std::optional<DecodedImage> decodePng(std::span<const std::uint8_t> bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  DecodedImage decoded{image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
  if (!png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return decoded;
}

std::optional<DecodedImage> decodeJpeg(std::span<const std::uint8_t> bytes) {
  DecodedImage decoded;
  if (!decodeJpegInto(bytes, decoded)) return std::nullopt;
  return decoded;
}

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
