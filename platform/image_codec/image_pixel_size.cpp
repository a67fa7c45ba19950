#include "platform/image_codec/image_pixel_size.hpp"

#include <algorithm>
#include <cstring>

#include "platform/image_codec/image_codec_error_exits.hpp"

namespace wayfern {
namespace {

std::optional<ImagePixelSize> readPngPixelSize(std::span<const std::uint8_t> bytes) {
  image_codec::PngMemorySource source{bytes};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, image_codec::leavePngOnError,
                                           image_codec::ignorePngWarning);
  if (png == nullptr) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return std::nullopt;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::nullopt;
  }
  png_set_read_fn(png, &source, image_codec::readPngMemory);
  // The size is the header's: every ancillary chunk is passed over unread, so a damaged length cannot
  // make libpng take room for a chunk far longer than the file.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_read_info(png, info);
  const ImagePixelSize size{png_get_image_width(png, info), png_get_image_height(png, info)};
  png_destroy_read_struct(&png, &info, nullptr);
  return size;
}

std::optional<ImagePixelSize> readJpegPixelSize(std::span<const std::uint8_t> bytes) {
  jpeg_decompress_struct info{};
  image_codec::JpegErrorExit errors{};
  image_codec::useJpegErrorExit(info, errors);
  if (setjmp(errors.leave)) {
    jpeg_destroy_decompress(&info);
    return std::nullopt;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    return std::nullopt;
  }
  const ImagePixelSize size{info.image_width, info.image_height};
  jpeg_destroy_decompress(&info);
  return size;
}

}  // namespace

std::optional<ImagePixelSize> readImagePixelSize(std::span<const std::uint8_t> bytes) {
  constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  constexpr std::uint8_t kJpegStart[] = {0xFF, 0xD8, 0xFF};
  std::optional<ImagePixelSize> size;
  if (bytes.size() >= sizeof kPngSignature && std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes.begin())) {
    size = readPngPixelSize(bytes);
  } else if (bytes.size() >= sizeof kJpegStart && std::equal(std::begin(kJpegStart), std::end(kJpegStart), bytes.begin())) {
    size = readJpegPixelSize(bytes);
  }
  if (size && (size->width == 0 || size->height == 0)) return std::nullopt;
  return size;
}

}  // namespace wayfern
