#pragma once
// What the model gets back when a program asks the vision service about images: a description or a
// visual step's proposals, the token usage, and why a description or a visual step failed.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model_service_values/image_generation_outcome.hpp"
#include "app/computer_use/request_model/computer_capture.hpp"
#include "app/computer_use/request_model/computer_visual_step.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

// The vision service reports the same seven token counts as image generation.
using ComputerVisionUsage = ImageGenerationUsage;

// All seven keys, always.
foundation::Json visionUsageJSON(const ComputerVisionUsage& usage);

// What the vision service said of the images, with its usage and the model that answered.
struct ComputerDescribeExecutionResult {
  std::string description;
  std::optional<ComputerVisionUsage> usage;
  std::optional<std::string> model;
  friend bool operator==(const ComputerDescribeExecutionResult&, const ComputerDescribeExecutionResult&) = default;
};

struct ComputerDescribeFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, transport, requestTooLarge, responseTooLarge, rejected, visionServiceUnavailable,
                               imagePreparationFailed, credentialUnavailable, responseNotHTTP, responseInvalid);
  Case kind = Case::visionServiceUnavailable;
  std::int64_t value = 0;  // the transport code, or the limit
  std::optional<foundation::JsonObject> rejection;  // what the model may see of the refusal

  static ComputerDescribeFailure of(Case kind);
  std::string_view code() const;
  foundation::Json jsonValue() const;
  friend bool operator==(const ComputerDescribeFailure&, const ComputerDescribeFailure&) = default;
};

struct ComputerViewImageResult {
  FOUNDATION_NAMED_NESTED_ENUM(Status, observed, actionProposed, noFurtherAction);
  Status status = Status::observed;
  std::vector<std::string> imagePaths;
  std::string description;
  std::vector<ComputerViewImageAction> actions;
  std::optional<std::string> interactionID;
  std::optional<ComputerVisionUsage> usage;
  std::map<std::uint32_t, std::string> imagePathsByWindowID;
  std::optional<std::string> model;

  foundation::Json jsonValue() const;
  friend bool operator==(const ComputerViewImageResult&, const ComputerViewImageResult&) = default;
};

FOUNDATION_NAMED_ENUM(ComputerVisualStepInvalidRequestField, request, windowId, goal, interactionId, results, result)

struct ComputerVisualStepFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, invalidRequest, capture, imagePreparationFailed, interactionCapacityExceeded,
                               interactionByteCapacityExceeded, interactionStepLimitExceeded, transport, requestTooLarge,
                               responseTooLarge, rejected, actionOutsideCapturedWindows, crossWindowAction,
                               visionServiceUnavailable, credentialUnavailable, interactionUnavailable,
                               interactionMismatch, responseNotHTTP, responseInvalid);
  Case kind = Case::interactionUnavailable;
  ComputerVisualStepInvalidRequestField field = ComputerVisualStepInvalidRequestField::request;
  std::optional<std::int64_t> resultIndex;
  std::optional<ComputerCaptureFailure> capture;
  std::uint32_t windowID = 0;
  std::int64_t limit = 0;   // the limit, or the transport code
  std::int64_t actual = 0;  // interactionByteCapacityExceeded
  std::optional<foundation::JsonObject> rejection;  // what the model may see of the refusal
  std::string callID;

  // The case with every payload field at its default.
  static ComputerVisualStepFailure of(Case kind);
  std::string_view code() const;
  foundation::Json jsonValue() const;
  friend bool operator==(const ComputerVisualStepFailure&, const ComputerVisualStepFailure&) = default;
};

}  // namespace wayfern
