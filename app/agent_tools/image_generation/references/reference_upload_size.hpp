#pragma once
// The bound on one reference upload: more than 0 and fewer than 50,000,000 bytes.
#include <cstdint>
#include <expected>
#include <string>

#include "app/model_service_values/image_generation_failure.hpp"

namespace wayfern {

inline constexpr std::int64_t kReferenceUploadLimitBytes = 50'000'000;

// `invalidReferencedImage` (path) for 0 bytes or fewer, `referencedImageTooLarge` (path, the limit)
// for the limit or more.
std::expected<void, ImageGenerationFailure> checkUploadSize(std::int64_t byteCount, const std::string& path);

}  // namespace wayfern
