#pragma once
// The orientation a JPEG's EXIF block states (1 to 8, 1 upright), and a raster turned as it displays.
#include <cstdint>
#include <span>

#include "platform/image_codec/captured_image.hpp"

namespace wayfern {

// 1 for anything that is no JPEG, has no EXIF orientation or states a value outside 1 to 8.
int jpegOrientation(std::span<const std::uint8_t> bytes);

// The raster as a viewer shows it: mirrored and turned by the EXIF orientation value.
CapturedImage orientedAsDisplayed(CapturedImage image, int orientation);

}  // namespace wayfern
