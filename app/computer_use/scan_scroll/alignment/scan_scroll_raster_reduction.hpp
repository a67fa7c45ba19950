#pragma once
// Images reduced by area averaging: each target pixel takes the mean of the source area it covers,
// partial source pixels weighted by their share. Fixed point with 8-bit weights, rows first and then
// columns, so a screen-sized capture is reduced in a few milliseconds.
#include <cstdint>
#include <vector>

#include "platform/image_codec/captured_image.hpp"

namespace wayfern {

// RGBA rows of width × height (each at least 1, at most the source's) from a well-formed source, alpha
// premultiplied; the unused byte of `bgrx` reads as opaque.
std::vector<std::uint8_t> areaAveragedPixels(const CapturedImage& source, std::uint32_t width, std::uint32_t height);

}  // namespace wayfern
