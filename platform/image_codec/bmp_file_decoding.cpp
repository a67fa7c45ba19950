// BMP files through gdk-pixbuf's BMP loader, once their headers are of a known version and within the
// file. The loader reports the image's size before it allocates the image; an image over the bound is
// stopped there (a size of zero tells gdk-pixbuf loaders to stop after the header, as its own size
// query does).
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>

#include "platform/image_codec/image_file_decoders.hpp"

namespace wayfern::image_codec {
namespace {

struct SizeCheck {
  const ImageDecodingBound* bound = nullptr;
  bool tooLarge = false;
};

void checkDeclaredSize(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
  auto* check = static_cast<SizeCheck*>(data);
  const bool sized = width > 0 && height > 0;
  if (sized && !exceedsBound(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), *check->bound)) return;
  check->tooLarge = sized;
  gdk_pixbuf_loader_set_size(loader, 0, 0);  // the loader stops before it allocates
}

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

// The pixbuf's rows (RGB or RGBA, 8 bits a sample, straight alpha) as an `rgba` raster.
std::optional<CapturedImage> pixbufRaster(GdkPixbuf* pixbuf) {
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || (channels != 3 && channels != 4)) return std::nullopt;
  auto image = transparentImage(static_cast<std::uint32_t>(gdk_pixbuf_get_width(pixbuf)),
                                static_cast<std::uint32_t>(gdk_pixbuf_get_height(pixbuf)));
  if (!image) return std::nullopt;
  const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
  const guchar* rows = gdk_pixbuf_read_pixels(pixbuf);
  for (std::uint32_t y = 0; y < image->height; ++y) {
    const guchar* source = rows + y * stride;
    std::uint8_t* target = image->bytes.data() + y * image->bytesPerRow;
    for (std::uint32_t x = 0; x < image->width; ++x, source += channels, target += 4) {
      std::copy_n(source, 3, target);
      target[3] = channels == 4 ? source[3] : 255;
    }
  }
  return image;
}

std::uint32_t littleEndian(std::span<const std::uint8_t> bytes, std::size_t at, int length) {
  std::uint32_t value = 0;
  for (int index = length - 1; index >= 0; --index) value = (value << 8) | bytes[at + static_cast<std::size_t>(index)];
  return value;
}

struct BmpLayout {
  // Where the rows end when they are stored uncompressed: the loader draws what a cut file holds and
  // says nothing of the rest. Compressed rows end where their data says.
  std::optional<std::uint64_t> uncompressedRowsEnd;
};

// The layout the file header and the bitmap header state. Nothing for a bitmap header of no known
// version, or headers or a colour table past the file's end: the loader would first reserve what such
// a header claims.
std::optional<BmpLayout> bmpLayout(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kFileHeaderSize = 14;
  constexpr std::uint32_t kCoreHeaderSize = 12;
  constexpr std::uint32_t kKnownHeaderSizes[] = {kCoreHeaderSize, 16, 40, 52, 56, 64, 108, 124};
  if (bytes.size() < kFileHeaderSize + 4) return std::nullopt;
  const std::uint32_t headerSize = littleEndian(bytes, kFileHeaderSize, 4);
  if (std::find(std::begin(kKnownHeaderSizes), std::end(kKnownHeaderSizes), headerSize) == std::end(kKnownHeaderSizes) ||
      kFileHeaderSize + headerSize > bytes.size()) {
    return std::nullopt;
  }
  const std::uint64_t rowsStart = littleEndian(bytes, 10, 4);
  if (rowsStart > bytes.size()) return std::nullopt;
  BmpLayout layout;
  const bool core = headerSize == kCoreHeaderSize;
  const std::uint64_t width = core ? littleEndian(bytes, 18, 2) : littleEndian(bytes, 18, 4);
  // A negative height stores the rows top-down.
  const std::int64_t height = core ? littleEndian(bytes, 20, 2) : static_cast<std::int32_t>(littleEndian(bytes, 22, 4));
  const std::uint64_t bitsPerPixel = littleEndian(bytes, core ? 24 : 28, 2);
  const std::uint32_t compression = headerSize >= 20 ? littleEndian(bytes, 30, 4) : 0;
  // The colour table follows the headers: as many colours as declared, or the full palette of the depth.
  const std::uint64_t declaredColours = headerSize >= 40 ? littleEndian(bytes, 46, 4) : 0;
  const std::uint64_t colours = declaredColours != 0 ? declaredColours : bitsPerPixel <= 8 ? 1u << bitsPerPixel : 0;
  if (kFileHeaderSize + headerSize + colours * (core ? 3 : 4) > bytes.size()) return std::nullopt;
  constexpr std::uint32_t kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;
  if (compression == kRgb || compression == kBitFields || compression == kAlphaBitFields) {
    const std::uint64_t rowBytes = (width * bitsPerPixel + 31) / 32 * 4;  // rows padded to 4 bytes
    const auto rows = static_cast<std::uint64_t>(std::abs(height));
    constexpr auto kPastAnyFile = std::numeric_limits<std::uint64_t>::max();
    layout.uncompressedRowsEnd = rows != 0 && rowBytes > (kPastAnyFile - rowsStart) / rows ? kPastAnyFile
                                                                                          : rowsStart + rowBytes * rows;
  }
  return layout;
}

}  // namespace

DecodedFile decodeBmpFile(std::span<const std::uint8_t> bytes, const ImageDecodingBound& bound) {
  const auto undecodable = std::unexpected(ImageDecodingFailure::undecodable);
  const auto layout = bmpLayout(bytes);
  if (!layout) return undecodable;
  const std::unique_ptr<GdkPixbufLoader, ObjectUnref> loader(gdk_pixbuf_loader_new_with_type("bmp", nullptr));
  if (!loader) return undecodable;
  SizeCheck check{&bound};
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(checkDeclaredSize), &check);
  GError* error = nullptr;
  const bool written = gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), &error);
  g_clear_error(&error);
  // Closed even after a failed write, which would otherwise warn when the loader goes.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), &error);
  g_clear_error(&error);
  if (check.tooLarge) return std::unexpected(ImageDecodingFailure::tooLarge);
  GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
  const auto rowsEnd = layout->uncompressedRowsEnd;
  if (pixbuf == nullptr || (rowsEnd && *rowsEnd > bytes.size())) return undecodable;
  auto image = pixbufRaster(pixbuf);
  if (!image) return undecodable;
  const ImagePixelSize size{image->width, image->height};
  return displayedImageFile(ImageFileFormat::bmp, size, 1, 1, std::move(*image));
}

}  // namespace wayfern::image_codec
