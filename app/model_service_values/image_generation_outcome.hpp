#pragma once
// What an image generation ended with when it did not fail, and the records it carries.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "foundation/json/json.hpp"

namespace wayfern {

struct ImageGenerationUsage {
  std::int64_t inputTokens = 0;
  std::int64_t imageInputTokens = 0;
  std::int64_t cachedInputTokens = 0;
  std::int64_t cacheWriteInputTokens = 0;
  std::int64_t outputTokens = 0;
  std::int64_t reasoningOutputTokens = 0;
  std::int64_t totalTokens = 0;
  friend bool operator==(const ImageGenerationUsage&, const ImageGenerationUsage&) = default;
};

struct ImageGenerationResult {
  std::string model;
  std::string mimeType;
  std::string fileURL;  // where the image was saved
  std::optional<ImageGenerationUsage> usage;
  std::vector<foundation::Json> referenceProcessing;  // one object per reference image
  friend bool operator==(const ImageGenerationResult&, const ImageGenerationResult&) = default;
};

// A model-facing object the executor prepared about a response it could not turn into an image.
struct ImageGenerationResponseEvidence {
  foundation::Json jsonValue;
  friend bool operator==(const ImageGenerationResponseEvidence&, const ImageGenerationResponseEvidence&) = default;
};

struct ImageGenerationCancellation {
  bool requestMayHaveBeenSent = false;
  friend bool operator==(const ImageGenerationCancellation&, const ImageGenerationCancellation&) = default;
};

struct ImageGenerationOutcome {
  std::variant<ImageGenerationResult, ImageGenerationResponseEvidence, ImageGenerationCancellation> value;

  // Nothing for a generated image (the dispatcher renders it); the evidence object unchanged for a
  // retained response; {"status": "cancelled", ...} for a cancellation.
  std::optional<foundation::Json> modelResult() const;

  friend bool operator==(const ImageGenerationOutcome&, const ImageGenerationOutcome&) = default;
};

// The next step shared by the renderings of a request that may have reached the service.
inline constexpr std::string_view kImageRequestMayHaveReachedService =
    "The request may have reached the service. Do not automatically resend it.";

}  // namespace wayfern
