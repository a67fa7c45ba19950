#pragma once
// The per-format decoders behind decodeImageFileWithin, each given bytes of its own format. Only the
// sources of platform/image_codec include it.
#include <cstdint>
#include <expected>
#include <span>

#include "platform/image_codec/image_file_decoding.hpp"

namespace wayfern::image_codec {

using DecodedFile = std::expected<DecodedImageFile, ImageDecodingFailure>;

// The result for a first image decoded in the order the file stores its pixels: turned by `orientation`
// (EXIF values 1 to 8) to display, and its sizes.
DecodedImageFile displayedImageFile(ImageFileFormat format, ImagePixelSize size, std::int64_t frameCount,
                                    int orientation, CapturedImage storedImage);

bool exceedsBound(std::uint64_t width, std::uint64_t height, const ImageDecodingBound& bound);

// Associated (premultiplied) alpha made straight, in place, for an `rgba` raster.
void unpremultiplyAlpha(CapturedImage& image);

DecodedFile decodeWebpFile(std::span<const std::uint8_t> bytes, const ImageDecodingBound& bound);
DecodedFile decodeTiffFile(std::span<const std::uint8_t> bytes, const ImageDecodingBound& bound);
DecodedFile decodeBmpFile(std::span<const std::uint8_t> bytes, const ImageDecodingBound& bound);
DecodedFile decodeHeifFile(std::span<const std::uint8_t> bytes, const ImageDecodingBound& bound);

}  // namespace wayfern::image_codec
