#pragma once
// An encoded PNG or JPEG file (told apart by its first bytes) decoded to RGBA rows without padding.
// Nothing for a file the libraries refuse, or one too large to hold.
#include <cstdint>
#include <optional>
#include <span>

#include "app/computer_use/image_encoding/captured_image.hpp"

namespace wayfern {

std::optional<CapturedImage> decodeCapturedImage(std::span<const std::uint8_t> bytes);

}  // namespace wayfern
