#pragma once
// A GIF file's first frame as it shows on the file's logical screen (transparent where the frame does
// not reach or is transparent), with the screen's size and the number of frames the file holds. Only
// the first frame is decoded; the others are skipped, their image data read past.
#include <cstdint>
#include <expected>
#include <span>

#include "platform/image_codec/captured_image.hpp"
#include "platform/image_codec/image_decoding_bound.hpp"
#include "platform/image_codec/image_pixel_size.hpp"

namespace wayfern {

struct DecodedGif {
  ImagePixelSize screen;
  std::int64_t frameCount = 0;
  CapturedImage firstFrame;  // `rgba`, the screen's size
};

bool isGifFile(std::span<const std::uint8_t> bytes);

// `unrecognised` for bytes that are no GIF; `tooLarge` for a screen of more than `maximumPixels` pixels
// (checked before any pixel is decoded); `undecodable` for a damaged file, a file without frames or a
// zero screen size.
std::expected<DecodedGif, ImageDecodingFailure> decodeGifWithin(std::span<const std::uint8_t> bytes,
                                                                std::uint64_t maximumPixels);

}  // namespace wayfern
