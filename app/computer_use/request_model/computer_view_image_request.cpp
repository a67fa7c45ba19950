#include "app/computer_use/request_model/computer_view_image_request.hpp"

#include <algorithm>

#include "app/computer_use/request_model/computer_argument_checks.hpp"
#include "foundation/text/utf8.hpp"
#include "foundation/text/white_space.hpp"

namespace wayfern {
namespace {

using CaptureFailure = ComputerCaptureRequestDecodingFailure;
using CaptureFailureCase = CaptureFailure::Case;
using SourceFailure = ComputerViewImageSourceDecodingFailure;

constexpr std::string_view kVisualStepActionNames[] = {"click",      "double_click", "triple_click", "middle_click",
                                                       "right_click", "move",         "type",         "drag_and_drop",
                                                       "press_key",   "hotkey",       "scroll"};

std::unexpected<CaptureFailure> captureFailure(CaptureFailureCase kind) { return std::unexpected(CaptureFailure::of(kind)); }

std::unexpected<SourceFailure> sourceFailure(SourceFailure::Case kind) {
  SourceFailure failure;
  failure.kind = kind;
  return std::unexpected(std::move(failure));
}

}  // namespace

std::optional<ComputerVisualStepExecutionResult> ComputerVisualStepExecutionResult::fromJSON(const foundation::Json& value) {
  const auto* object = value.ifObject();
  if (object == nullptr || !unknownFieldNames(*object, {"callId", "name", "status", "details", "safetyAcknowledgement"}).empty()) {
    return std::nullopt;
  }
  const auto* callID = foundation::findString(*object, "callId");
  if (callID == nullptr || callID->empty() || callID->size() > 512) return std::nullopt;
  const auto* name = foundation::findString(*object, "name");
  if (name == nullptr ||
      std::find(std::begin(kVisualStepActionNames), std::end(kVisualStepActionNames), *name) == std::end(kVisualStepActionNames)) {
    return std::nullopt;
  }
  const auto* statusName = foundation::findString(*object, "status");
  const auto status = statusName == nullptr ? std::nullopt : foundation::caseFromName<ComputerVisualStepExecutionStatus>(*statusName);
  if (!status) return std::nullopt;
  ComputerVisualStepExecutionResult result{*callID, *name, *status, std::nullopt, std::nullopt};
  if (const auto* details = foundation::findMember(*object, "details")) {
    const auto* text = details->ifString();
    if (text == nullptr || foundation::text::graphemeCount(*text) > 2048) return std::nullopt;
    result.details = *text;
  }
  if (const auto* acknowledgement = foundation::findMember(*object, "safetyAcknowledgement")) {
    const auto* flag = acknowledgement->ifBool();
    if (flag == nullptr) return std::nullopt;
    result.safetyAcknowledgement = *flag;
  }
  return result;
}

std::string_view ComputerViewImageSourceDecodingFailure::reason() const {
  switch (kind) {
    case Case::invalidWindowID: return "invalidWindowId";
    case Case::missingSource: return "missingViewSource";
    case Case::conflictingSources: return "conflictingViewSources";
    default: return foundation::caseName(kind);
  }
}

CaptureFailure CaptureFailure::of(Case kind) {
  CaptureFailure failure;
  failure.kind = kind;
  return failure;
}

std::string_view CaptureFailure::code() const {
  switch (kind) {
    case Case::viewImageCount: return "viewImageCountOutOfRange";
    case Case::invalidWindowID: return "invalidWindowId";
    case Case::invalidComputerUseInteractionID: return "invalidComputerUseInteractionId";
    default: return foundation::caseName(kind);
  }
}

foundation::Json CaptureFailure::jsonValue() const {
  foundation::JsonObject object{{"error", code()}};
  switch (kind) {
    case Case::unknownFields:
    case Case::invalidComputerUseFields: object.emplace("fields", stringArrayJSON(fields)); break;
    case Case::invalidComputerUseResult: object.emplace("resultIndex", index); break;
    case Case::viewImageCount:
      object.emplace("actual", actual);
      object.emplace("minimum", 1);
      object.emplace("maximum", static_cast<std::int64_t>(ComputerViewImageRequest::kMaximumImageCount));
      break;
    case Case::invalidViewImage:
      object.emplace("sourceIndex", index);
      if (source) {
        object.emplace("reason", source->reason());
        if (source->kind == SourceFailure::Case::unknownFields) object.emplace("fields", stringArrayJSON(source->fields));
      }
      break;
    default: break;
  }
  return foundation::Json(std::move(object));
}

std::expected<ComputerViewImageSource, SourceFailure> ComputerViewImageSource::decode(const foundation::Json& value) {
  const auto* object = value.ifObject();
  if (object == nullptr) return sourceFailure(SourceFailure::Case::expectedObject);
  if (auto unknown = unknownFieldNames(*object, {"imagePath", "windowId"}); !unknown.empty()) {
    SourceFailure failure;
    failure.kind = SourceFailure::Case::unknownFields;
    failure.fields = std::move(unknown);
    return std::unexpected(std::move(failure));
  }
  if (object->empty()) return sourceFailure(SourceFailure::Case::missingSource);
  if (object->size() == 2) return sourceFailure(SourceFailure::Case::conflictingSources);
  if (const auto* window = foundation::findMember(*object, "windowId")) {
    const auto number = windowNumber(window);
    if (!number) return sourceFailure(SourceFailure::Case::invalidWindowID);
    return ComputerViewImageSource{*number};
  }
  const auto* path = foundation::findString(*object, "imagePath");
  if (path == nullptr || !path->starts_with('/') || path->size() > 4096) return sourceFailure(SourceFailure::Case::invalidImagePath);
  return ComputerViewImageSource{*path};
}

std::expected<ComputerViewImageComputerUseRequest, CaptureFailure> ComputerViewImageComputerUseRequest::decode(
    const foundation::Json& value, std::size_t sourceCount, bool promptPresent) {
  if (!promptPresent) return captureFailure(CaptureFailureCase::missingComputerUsePrompt);
  const auto* object = value.ifObject();
  if (object == nullptr) return captureFailure(CaptureFailureCase::invalidComputerUse);
  if (auto unknown = unknownFieldNames(*object, {"targetSourceIndex", "interactionId", "results"}); !unknown.empty()) {
    auto failure = CaptureFailure::of(CaptureFailureCase::invalidComputerUseFields);
    failure.fields = std::move(unknown);
    return std::unexpected(std::move(failure));
  }
  const auto target = jsonInteger(foundation::findMember(*object, "targetSourceIndex"));
  if (!target || *target < 0 || static_cast<std::uint64_t>(*target) >= sourceCount) {
    return captureFailure(CaptureFailureCase::invalidComputerUseTargetSourceIndex);
  }
  ComputerViewImageComputerUseRequest request;
  request.targetSourceIndex = *target;
  if (const auto* interaction = foundation::findMember(*object, "interactionId")) {
    const auto* text = interaction->ifString();
    if (text == nullptr || text->empty() || text->size() > 1024) return captureFailure(CaptureFailureCase::invalidComputerUseInteractionID);
    request.interactionID = *text;
  }
  const auto* resultsValue = foundation::findMember(*object, "results");
  if (resultsValue != nullptr) {
    const auto* results = resultsValue->ifArray();
    if (results == nullptr || results->empty() || results->size() > 16) return captureFailure(CaptureFailureCase::invalidComputerUseResults);
    for (std::size_t index = 0; index < results->size(); ++index) {
      auto result = ComputerVisualStepExecutionResult::fromJSON((*results)[index]);
      if (!result) {
        auto failure = CaptureFailure::of(CaptureFailureCase::invalidComputerUseResult);
        failure.index = static_cast<std::int64_t>(index);
        return std::unexpected(std::move(failure));
      }
      request.results.push_back(std::move(*result));
    }
  }
  if (request.interactionID.has_value() != (resultsValue != nullptr)) {
    return captureFailure(CaptureFailureCase::invalidComputerUseResults);
  }
  return request;
}

std::expected<ComputerViewImageRequest, CaptureFailure> ComputerViewImageRequest::decode(const foundation::Json& arguments) {
  const auto* object = arguments.ifObject();
  if (object == nullptr) return captureFailure(CaptureFailureCase::expectedObject);
  if (auto unknown = unknownFieldNames(*object, {"images", "prompt", "computerUse"}); !unknown.empty()) {
    auto failure = CaptureFailure::of(CaptureFailureCase::unknownFields);
    failure.fields = std::move(unknown);
    return std::unexpected(std::move(failure));
  }
  const auto* imagesValue = foundation::findMember(*object, "images");
  const auto* images = imagesValue == nullptr ? nullptr : imagesValue->ifArray();
  if (images == nullptr) return captureFailure(CaptureFailureCase::invalidViewImages);
  if (images->empty() || images->size() > kMaximumImageCount) {
    auto failure = CaptureFailure::of(CaptureFailureCase::viewImageCount);
    failure.actual = static_cast<std::int64_t>(images->size());
    return std::unexpected(std::move(failure));
  }
  ComputerViewImageRequest request;
  const auto* promptValue = foundation::findMember(*object, "prompt");
  if (promptValue != nullptr) {
    const auto* prompt = promptValue->ifString();
    if (prompt == nullptr || prompt->empty() || prompt->size() > 16384 || foundation::text::isBlank(*prompt)) {
      return captureFailure(CaptureFailureCase::invalidViewPrompt);
    }
    request.prompt = *prompt;
  }
  for (std::size_t index = 0; index < images->size(); ++index) {
    auto source = ComputerViewImageSource::decode((*images)[index]);
    if (!source) {
      auto failure = CaptureFailure::of(CaptureFailureCase::invalidViewImage);
      failure.index = static_cast<std::int64_t>(index);
      failure.source = std::move(source).error();
      return std::unexpected(std::move(failure));
    }
    request.images.push_back(std::move(*source));
  }
  if (const auto* computerUse = foundation::findMember(*object, "computerUse")) {
    auto continuation = ComputerViewImageComputerUseRequest::decode(*computerUse, images->size(), promptValue != nullptr);
    if (!continuation) return std::unexpected(std::move(continuation).error());
    request.computerUse = std::move(*continuation);
  }
  return request;
}

std::expected<std::uint32_t, CaptureFailure> decodeCaptureArguments(const foundation::Json& arguments) {
  const auto* object = arguments.ifObject();
  if (object == nullptr) return captureFailure(CaptureFailureCase::expectedObject);
  if (auto unknown = unknownFieldNames(*object, {"windowId"}); !unknown.empty()) {
    auto failure = CaptureFailure::of(CaptureFailureCase::unknownFields);
    failure.fields = std::move(unknown);
    return std::unexpected(std::move(failure));
  }
  const auto window = windowNumber(foundation::findMember(*object, "windowId"));
  if (!window) return captureFailure(CaptureFailureCase::invalidWindowID);
  return *window;
}

}  // namespace wayfern
