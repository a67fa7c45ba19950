#pragma once
// Images reduced by area averaging: each target pixel takes the mean of the source area it covers,
// partial source pixels weighted by their share, in fixed point so a screen-sized image costs a few
// milliseconds.
#include <cstdint>

#include "app/computer_use/image_encoding/captured_image.hpp"

namespace wayfern {

// An `rgba` image of width × height (each at least 1, at most the source's) from a well-formed source.
CapturedImage areaAveragedImage(const CapturedImage& source, std::uint32_t width, std::uint32_t height);

}  // namespace wayfern
