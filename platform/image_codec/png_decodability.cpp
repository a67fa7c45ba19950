#include "platform/image_codec/png_decodability.hpp"

#include "platform/image_codec/image_codec_error_exits.hpp"

namespace wayfern {
namespace {

// Ancillary chunks (profiles, compressed text) may not make the library allocate more than this.
constexpr png_alloc_size_t kLargestChunkAllocation = 8'388'608;

}  // namespace

bool isDecodablePng(std::span<const std::uint8_t> bytes, std::uint64_t maximumPixels) {
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return false;
  image_codec::PngMemorySource source{bytes};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, image_codec::leavePngOnError,
                                           image_codec::ignorePngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  // Only plain data lives in this frame across the jump; the row is the library's allocation.
  png_bytep volatile row = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    if (row != nullptr) png_free(png, row);
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &source, image_codec::readPngMemory);
  png_set_chunk_malloc_max(png, kLargestChunkAllocation);
  png_read_info(png, info);
  const std::uint64_t width = png_get_image_width(png, info);
  const std::uint64_t height = png_get_image_height(png, info);
  if (width == 0 || height == 0 || width * height > maximumPixels) png_error(png, "size");
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  row = static_cast<png_bytep>(png_malloc(png, png_get_rowbytes(png, info)));
  for (int pass = 0; pass < passes; ++pass) {
    for (std::uint64_t line = 0; line < height; ++line) png_read_row(png, row, nullptr);
  }
  png_read_end(png, info);
  png_free(png, row);
  row = nullptr;
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace wayfern
