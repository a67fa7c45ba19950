#include "platform/image_codec/image_file_encoding.hpp"

#include <cstdlib>
#include <new>

#include "platform/image_codec/image_codec_error_exits.hpp"

namespace wayfern {
namespace {

// Fixed, so one image always compresses to the same bytes. Window captures are mostly flat panels and
// text, which deflate well unfiltered: level 2 without row filters encodes a 1600 x 1000 capture in
// about half the time of level 3 with filters, and smaller.
constexpr int kPngCompressionLevel = 2;
constexpr int kPngFilters = PNG_FILTER_NONE;

void appendPngBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* output = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  try {
    output->insert(output->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}

void flushNothing(png_structp) {}

bool writePng(const CapturedImage& image, std::vector<std::uint8_t>& output) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, image_codec::leavePngOnError,
                                            image_codec::ignorePngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &output, appendPngBytes, flushNothing);
  png_set_compression_level(png, kPngCompressionLevel);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, kPngFilters);
  const bool opaque = image.layout == CapturedImagePixelLayout::bgrx;
  png_set_IHDR(png, info, image.width, image.height, 8, opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  if (opaque) {
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);  // the unused fourth byte is dropped, not written
  }
  for (std::uint32_t row = 0; row < image.height; ++row) {
    png_write_row(png, image.bytes.data() + static_cast<std::size_t>(row) * image.bytesPerRow);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool writeJpeg(const CapturedImage& image, std::optional<int> quality, std::vector<std::uint8_t>& output) {
  jpeg_compress_struct info{};
  image_codec::JpegErrorExit errors{};
  image_codec::useJpegErrorExit(info, errors);
  unsigned char* encoded = nullptr;
  unsigned long encodedSize = 0;
  if (setjmp(errors.leave)) {
    jpeg_destroy_compress(&info);
    std::free(encoded);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &encoded, &encodedSize);
  info.image_width = image.width;
  info.image_height = image.height;
  info.input_components = 4;
  info.in_color_space = image.layout == CapturedImagePixelLayout::bgrx ? JCS_EXT_BGRX : JCS_EXT_RGBX;
  jpeg_set_defaults(&info);
  if (quality) jpeg_set_quality(&info, *quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(image.bytes.data() + static_cast<std::size_t>(info.next_scanline) * image.bytesPerRow);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  bool copied = true;
  try {
    output.assign(encoded, encoded + encodedSize);
  } catch (const std::bad_alloc&) {
    copied = false;
  }
  std::free(encoded);
  return copied;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> encodePngFile(const CapturedImage& image) {
  std::vector<std::uint8_t> output;
  if (!image.isWellFormed() || !writePng(image, output)) return std::nullopt;
  return output;
}

std::optional<std::vector<std::uint8_t>> encodeJpegFile(const CapturedImage& image, std::optional<int> quality) {
  std::vector<std::uint8_t> output;
  if (!image.isWellFormed() || !writeJpeg(image, quality, output)) return std::nullopt;
  return output;
}

}  // namespace wayfern
