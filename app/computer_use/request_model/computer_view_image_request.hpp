#pragma once
// The arguments of the capture and view-image calls: a window to capture, or up to 16 images (files or
// windows) with a question and an optional visual-step continuation.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(ComputerVisualStepExecutionStatus, succeeded, failed, outcomeUnknown)

// The program's report on one visual-step action it carried out.
struct ComputerVisualStepExecutionResult {
  std::string callID;  // 1 to 512 UTF-8 bytes
  std::string name;    // one of the eleven action names
  ComputerVisualStepExecutionStatus status = ComputerVisualStepExecutionStatus::succeeded;
  std::optional<std::string> details;  // at most 2,048 characters
  std::optional<bool> safetyAcknowledgement;

  static std::optional<ComputerVisualStepExecutionResult> fromJSON(const foundation::Json& value);
  friend bool operator==(const ComputerVisualStepExecutionResult&, const ComputerVisualStepExecutionResult&) = default;
};

struct ComputerViewImageSourceDecodingFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, unknownFields, expectedObject, invalidWindowID, invalidImagePath, missingSource,
                               conflictingSources);
  Case kind = Case::expectedObject;
  std::vector<std::string> fields;  // unknownFields
  std::string_view reason() const;
  friend bool operator==(const ComputerViewImageSourceDecodingFailure&, const ComputerViewImageSourceDecodingFailure&) = default;
};

struct ComputerCaptureRequestDecodingFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, unknownFields, invalidComputerUseFields, invalidComputerUseResult, viewImageCount,
                               invalidViewImage, expectedObject, invalidWindowID, invalidViewImages, invalidViewPrompt,
                               missingComputerUsePrompt, invalidComputerUse, invalidComputerUseTargetSourceIndex,
                               invalidComputerUseInteractionID, invalidComputerUseResults);
  Case kind = Case::expectedObject;
  std::vector<std::string> fields;  // unknownFields, invalidComputerUseFields
  std::int64_t index = 0;           // invalidComputerUseResult, invalidViewImage
  std::int64_t actual = 0;          // viewImageCount
  std::optional<ComputerViewImageSourceDecodingFailure> source;  // invalidViewImage

  static ComputerCaptureRequestDecodingFailure of(Case kind);
  std::string_view code() const;
  foundation::Json jsonValue() const;
  friend bool operator==(const ComputerCaptureRequestDecodingFailure&, const ComputerCaptureRequestDecodingFailure&) = default;
};

struct ComputerViewImageSource {
  std::variant<std::string, std::uint32_t> source;  // an absolute image path, or a window number
  static std::expected<ComputerViewImageSource, ComputerViewImageSourceDecodingFailure> decode(const foundation::Json& value);
  friend bool operator==(const ComputerViewImageSource&, const ComputerViewImageSource&) = default;
};

struct ComputerViewImageComputerUseRequest {
  std::int64_t targetSourceIndex = 0;
  std::optional<std::string> interactionID;
  std::vector<ComputerVisualStepExecutionResult> results;  // empty exactly when there is no interaction

  static std::expected<ComputerViewImageComputerUseRequest, ComputerCaptureRequestDecodingFailure> decode(
      const foundation::Json& value, std::size_t sourceCount, bool promptPresent);
  friend bool operator==(const ComputerViewImageComputerUseRequest&, const ComputerViewImageComputerUseRequest&) = default;
};

struct ComputerViewImageRequest {
  static constexpr std::size_t kMaximumImageCount = 16;

  std::vector<ComputerViewImageSource> images;
  std::optional<std::string> prompt;  // unchanged, not trimmed
  std::optional<ComputerViewImageComputerUseRequest> computerUse;

  static std::expected<ComputerViewImageRequest, ComputerCaptureRequestDecodingFailure> decode(const foundation::Json& arguments);
  friend bool operator==(const ComputerViewImageRequest&, const ComputerViewImageRequest&) = default;
};

// The one argument of a capture call: {"windowId"}.
std::expected<std::uint32_t, ComputerCaptureRequestDecodingFailure> decodeCaptureArguments(const foundation::Json& arguments);

}  // namespace wayfern
