#pragma once
// What stops a PNG recompression: an image generation failure naming the reference (a broken PNG, a
// refusal of zlib, an output that cannot be created), a file-system error as the system reported it,
// or the cancellation of the calling task.
#include <variant>

#include "app/model_service_values/image_generation_failure.hpp"

namespace wayfern {

// The system error number of a failed read, seek, write or close.
struct PNGRecompressionFileError {
  int code = 0;
  friend bool operator==(const PNGRecompressionFileError&, const PNGRecompressionFileError&) = default;
};

struct PNGRecompressionCancelled {
  friend bool operator==(const PNGRecompressionCancelled&, const PNGRecompressionCancelled&) = default;
};

using PNGRecompressionFailure = std::variant<ImageGenerationFailure, PNGRecompressionFileError, PNGRecompressionCancelled>;

}  // namespace wayfern
