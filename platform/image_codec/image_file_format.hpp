#pragma once
// Which image format bytes hold, told by their first bytes (the format's signature), never by a name or
// a declared type: a file named .png that holds a TIFF is a TIFF.
#include <cstdint>
#include <optional>
#include <span>

#include "foundation/text/case_name.hpp"

namespace wayfern {

// `heif` is the HEIF container, with HEVC (HEIC) or AV1 (AVIF) images.
FOUNDATION_NAMED_ENUM(ImageFileFormat, png, jpeg, gif, webp, tiff, bmp, heif)

// Nothing for bytes of no format the codecs read.
std::optional<ImageFileFormat> sniffImageFileFormat(std::span<const std::uint8_t> bytes);

}  // namespace wayfern
