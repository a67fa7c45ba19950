#pragma once
// A local reference image named for image generation must hold 1 to 49,999,999 bytes before it is read.
#include <cstdint>
#include <expected>
#include <string>

#include "app/account/tool_records/image_generation_failure.hpp"

namespace wayfern {

inline constexpr std::int64_t kReferencedImageByteLimit = 50'000'000;  // decimal, not 50 MiB

std::expected<void, ImageGenerationFailure> checkReferencedImageByteCount(std::int64_t byteCount, const std::string& path);

}  // namespace wayfern
