#pragma once
// The request body the view-image executor posts to the vision model, and the strict reading of the
// model's answer. Building never fails for sizes of at least one pixel; reading answers nothing for any
// response that is malformed, incomplete, unexpected or inconsistent, and never a part of one.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/computer_use/request_model/model_service/computer_vision_records.hpp"
#include "app/computer_use/vision_codec/computer_vision_prepared_image.hpp"

namespace wayfern {

struct ComputerVisionFunctionCall {
  std::string callID;
  std::string name;
  foundation::JsonObject arguments;
  friend bool operator==(const ComputerVisionFunctionCall&, const ComputerVisionFunctionCall&) = default;
};

struct ComputerVisionResponse {
  std::string text;                               // the assistant's text, trimmed
  std::vector<ComputerVisionFunctionCall> calls;  // in output order, at most 16, distinct call ids
  std::optional<ComputerVisionUsage> usage;
  foundation::JsonArray items;                    // "output" as received, reasoning items included
  friend bool operator==(const ComputerVisionResponse&, const ComputerVisionResponse&) = default;
};

struct ComputerVisionCodec {
  static constexpr std::size_t kMaximumFunctionCalls = 16;
  static constexpr std::int64_t kMaximumOutputTokens = 8192;

  // The instructions of a describe-only request, and of a proposing one for a target of that size.
  static std::string describeInstructions();
  static std::string proposalInstructions(std::uint32_t targetWidth, std::uint32_t targetHeight);

  // The eleven function tools, their coordinates bounded by the target image's pixel size.
  static GatewayJSONValue proposalTools(std::uint32_t targetWidth, std::uint32_t targetHeight);

  // The whole body; "tools" only when proposing.
  static GatewayJSONValue describeRequestBody(GatewayJSONValue input, std::uint32_t targetWidth,
                                              std::uint32_t targetHeight, bool describeOnly,
                                              std::string_view model);

  static std::optional<ComputerVisionResponse> parseResponse(std::span<const std::uint8_t> body);
  static std::optional<ComputerVisionResponse> parseResponse(std::string_view body);
};

}  // namespace wayfern
