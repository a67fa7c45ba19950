#pragma once
// The model service's image records as they travel: the body of a generation request and the answer of
// a successful generation or edit.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/json.hpp"

namespace wayfern {

// The service's image model, and the size and count of one generation.
inline constexpr std::string_view kCorvaneImageModel = "dovuve/nlm-image-2";
inline constexpr std::string_view kCorvaneGeneratedImageSize = "1024x1024";
inline constexpr std::int64_t kCorvaneImagesPerGeneration = 1;

struct CorvaneImageGenerationRequest {
  std::string model;
  std::string prompt;
  std::string size;
  std::int64_t numberOfImages = 1;
};

// Exactly {"model", "prompt", "size", "n"}.
foundation::Json toJSON(const CorvaneImageGenerationRequest& request);

struct CorvaneImageResponseItem {
  std::string base64JSON;  // "b64_json": the image bytes in standard base64
};

struct CorvaneImageResponse {
  std::int64_t created = 0;
  std::string size;
  std::vector<CorvaneImageResponseItem> data;
  std::string outputFormat;  // "output_format"

  // Every listed key is required with its type, other keys are ignored; nothing for any other text.
  static std::optional<CorvaneImageResponse> decode(std::string_view body);
};

}  // namespace wayfern
