#include "app/computer_use/image_encoding/image_pixel_size.hpp"

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace wayfern {
namespace {

struct PngHeaderSource {
  std::span<const std::uint8_t> bytes;
  std::size_t offset = 0;
};

[[noreturn]] void leavePngHeaderOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignorePngHeaderWarning(png_structp, png_const_charp) {}

void readPngHeaderBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* source = static_cast<PngHeaderSource*>(png_get_io_ptr(png));
  if (source->bytes.size() - source->offset < length) png_error(png, "truncated");
  std::memcpy(data, source->bytes.data() + source->offset, length);
  source->offset += length;
}

std::optional<ImagePixelSize> readPngPixelSize(std::span<const std::uint8_t> bytes) {
  PngHeaderSource source{bytes};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, leavePngHeaderOnError, ignorePngHeaderWarning);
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
  png_set_read_fn(png, &source, readPngHeaderBytes);
  png_read_info(png, info);
  const ImagePixelSize size{png_get_image_width(png, info), png_get_image_height(png, info)};
  png_destroy_read_struct(&png, &info, nullptr);
  return size;
}

struct JpegHeaderErrorExit {
  jpeg_error_mgr manager;
  std::jmp_buf leave;
};

[[noreturn]] void leaveJpegHeaderOnError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegHeaderErrorExit*>(info->err)->leave, 1);
}
void ignoreJpegHeaderMessage(j_common_ptr) {}

std::optional<ImagePixelSize> readJpegPixelSize(std::span<const std::uint8_t> bytes) {
  jpeg_decompress_struct info{};
  JpegHeaderErrorExit errors{};
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = leaveJpegHeaderOnError;
  errors.manager.output_message = ignoreJpegHeaderMessage;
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
