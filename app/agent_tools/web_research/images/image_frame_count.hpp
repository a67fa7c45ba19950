#pragma once
// The number of images a PNG or JPEG file holds: the frame count an animated PNG declares in its
// animation control chunk, 1 for every other file.
#include <cstdint>
#include <string_view>

namespace wayfern {

std::int64_t imageFrameCount(std::string_view bytes);

}  // namespace wayfern
