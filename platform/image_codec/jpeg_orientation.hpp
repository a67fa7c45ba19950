#pragma once
// The orientation an EXIF block states (1 to 8, 1 upright), in a JPEG or on its own, and a raster turned
// as it displays.
#include <cstdint>
#include <span>

#include "platform/image_codec/captured_image.hpp"

namespace wayfern {

// The orientation of an EXIF block in its TIFF structure ("II" or "MM" first, no "Exif" prefix); 1 for
// a damaged block, one without the orientation tag or a value outside 1 to 8.
int exifOrientation(std::span<const std::uint8_t> tiff);

// 1 for anything that is no JPEG, has no EXIF orientation or states a value outside 1 to 8.
int jpegOrientation(std::span<const std::uint8_t> bytes);

// The raster as a viewer shows it: mirrored and turned by the EXIF orientation value.
CapturedImage orientedAsDisplayed(CapturedImage image, int orientation);

}  // namespace wayfern
