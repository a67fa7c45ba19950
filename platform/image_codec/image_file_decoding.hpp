#pragma once
// One way to decode an image file from outside, whatever its format: the format is told by the first
// bytes (PNG, JPEG, GIF, WebP, TIFF, BMP, HEIF), the header's pixel size is checked against the bound
// before any pixel is decoded, and the first image comes back turned as it displays (the EXIF or TIFF
// orientation, or HEIF's rotation and mirror), transparency kept. Stateless; calls may run at once on
// any threads. CPU-heavy: run it off strands and the main thread.
#include <cstdint>
#include <expected>
#include <span>

#include "platform/image_codec/captured_image.hpp"
#include "platform/image_codec/image_decoding_bound.hpp"
#include "platform/image_codec/image_file_format.hpp"
#include "platform/image_codec/image_pixel_size.hpp"

namespace wayfern {

struct DecodedImageFile {
  ImageFileFormat format = ImageFileFormat::png;
  ImagePixelSize size;           // as the file stores its first image, before any orientation
  ImagePixelSize displayedSize;  // at full scale, turned as the image displays
  std::int64_t frameCount = 1;   // the images (frames, pages) the file holds
  // `rgba`, straight alpha, as displayed; a JPEG may come decoded at a reduced scale (the bound's
  // sufficient side), every other format at full scale.
  CapturedImage firstImage;
};

std::expected<DecodedImageFile, ImageDecodingFailure> decodeImageFileWithin(std::span<const std::uint8_t> bytes,
                                                                            ImageDecodingBound bound);

}  // namespace wayfern
