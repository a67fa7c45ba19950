// HEIF files (HEVC or AV1 images) through libheif: the primary image's stored size (its 'ispe'
// property) checked before anything is decoded, then the image decoded to RGBA with the file's rotation
// and mirror applied by libheif, as HEIF requires (an EXIF orientation inside a HEIF does not count).
// libheif decodes by the sizes inside (a grid's canvas, the coded frame), which a file can state larger
// than its 'ispe'; those it checks against its own per-side limit before allocating, so the limit is
// set to the stated longer side (with room for the codec's padding of coded frames).
#include <libheif/heif.h>

#include <algorithm>
#include <memory>

#include "platform/image_codec/image_file_decoders.hpp"

namespace wayfern::image_codec {
namespace {

bool failed(const heif_error& error) { return error.code != heif_error_Ok; }

ImagePixelSize sizeOf(int width, int height) {
  return {static_cast<std::uint32_t>(std::max(width, 0)), static_cast<std::uint32_t>(std::max(height, 0))};
}

std::optional<CapturedImage> heifRaster(const heif_image* decoded, bool premultiplied) {
  const ImagePixelSize size = sizeOf(heif_image_get_width(decoded, heif_channel_interleaved),
                                     heif_image_get_height(decoded, heif_channel_interleaved));
  int stride = 0;
  const std::uint8_t* rows = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
  auto image = transparentImage(size.width, size.height);
  if (rows == nullptr || stride <= 0 || !image) return std::nullopt;
  for (std::uint32_t y = 0; y < size.height; ++y) {
    std::copy_n(rows + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride), image->bytesPerRow,
                image->bytes.data() + y * image->bytesPerRow);
  }
  if (premultiplied) unpremultiplyAlpha(*image);
  return image;
}

}  // namespace

DecodedFile decodeHeifFile(std::span<const std::uint8_t> bytes, const ImageDecodingBound& bound) {
  const auto undecodable = std::unexpected(ImageDecodingFailure::undecodable);
  const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
  if (!context || failed(heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr))) {
    return undecodable;
  }
  heif_image_handle* primary = nullptr;
  if (failed(heif_context_get_primary_image_handle(context.get(), &primary))) return undecodable;
  const std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(primary, heif_image_handle_release);
  // The size before rotation, and so the pixel count the decode makes whichever way it turns.
  const ImagePixelSize stored = sizeOf(heif_image_handle_get_ispe_width(primary), heif_image_handle_get_ispe_height(primary));
  if (stored.width == 0 || stored.height == 0) return undecodable;
  const auto tooLarge = std::unexpected(ImageDecodingFailure::tooLarge);
  if (exceedsBound(stored.width, stored.height, bound)) return tooLarge;
  // The side limit lets a lying file reach a square of that side: refuse sides whose square passes
  // four times the bound, which keeps a hostile file's cost within that and still lets a 4:1
  // panorama of the full bound through.
  const std::uint32_t longer = std::max(stored.width, stored.height);
  if (exceedsBound(longer, longer, {bound.maximumPixels * 4, 0})) return tooLarge;
  // libheif refuses a side of the limit or more.
  heif_context_set_maximum_image_size_limit(context.get(), static_cast<int>((longer + 63) / 64 * 64 + 64));
  heif_image* decoded = nullptr;
  const heif_error decoding = heif_decode_image(primary, &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr);
  const std::unique_ptr<heif_image, decltype(&heif_image_release)> image(decoded, heif_image_release);
  if (decoding.subcode == heif_suberror_Security_limit_exceeded) return tooLarge;
  if (failed(decoding) || !image) return undecodable;
  auto raster = heifRaster(decoded, heif_image_handle_is_premultiplied_alpha(primary) != 0);
  if (!raster) return undecodable;
  if (exceedsBound(raster->width, raster->height, bound)) return tooLarge;
  const std::int64_t images = heif_context_get_number_of_top_level_images(context.get());
  // libheif turned the image: its raster is the displayed size.
  const ImagePixelSize displayed{raster->width, raster->height};
  return DecodedImageFile{ImageFileFormat::heif, stored, displayed, std::max<std::int64_t>(images, 1), std::move(*raster)};
}

}  // namespace wayfern::image_codec
