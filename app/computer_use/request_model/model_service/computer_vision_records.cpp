#include "app/computer_use/request_model/model_service/computer_vision_records.hpp"

#include "app/model_service_values/rejection_evidence.hpp"

namespace wayfern {

foundation::Json visionUsageJSON(const ComputerVisionUsage& usage) {
  return foundation::Json(foundation::JsonObject{{"inputTokens", usage.inputTokens},
                                                 {"imageInputTokens", usage.imageInputTokens},
                                                 {"cachedInputTokens", usage.cachedInputTokens},
                                                 {"cacheWriteInputTokens", usage.cacheWriteInputTokens},
                                                 {"outputTokens", usage.outputTokens},
                                                 {"reasoningOutputTokens", usage.reasoningOutputTokens},
                                                 {"totalTokens", usage.totalTokens}});
}

ComputerDescribeFailure ComputerDescribeFailure::of(Case kind) {
  ComputerDescribeFailure failure;
  failure.kind = kind;
  return failure;
}

ComputerVisualStepFailure ComputerVisualStepFailure::of(Case kind) {
  ComputerVisualStepFailure failure;
  failure.kind = kind;
  return failure;
}

std::string_view ComputerDescribeFailure::code() const {
  switch (kind) {
    case Case::transport: return "visionTransportFailure";
    case Case::requestTooLarge: return "visionRequestTooLarge";
    case Case::responseTooLarge: return "visionResponseTooLarge";
    case Case::rejected: return "visionRequestRejected";
    case Case::visionServiceUnavailable: return "visionServiceUnavailable";
    case Case::imagePreparationFailed: return "visionImagePreparationFailed";
    case Case::credentialUnavailable: return "visionCredentialUnavailable";
    case Case::responseNotHTTP: return "visionResponseNotHTTP";
    case Case::responseInvalid: return "visionResponseInvalid";
  }
  return "visionServiceUnavailable";
}

foundation::Json ComputerDescribeFailure::jsonValue() const {
  foundation::JsonObject object{{"error", code()}};
  if (kind == Case::transport) object.emplace("transportCode", value);
  if (kind == Case::requestTooLarge || kind == Case::responseTooLarge) object.emplace("limit", value);
  if (kind == Case::rejected && rejection) addRejectionEvidence(object, *rejection);
  return foundation::Json(std::move(object));
}

foundation::Json ComputerViewImageResult::jsonValue() const {
  foundation::JsonObject object;
  object.emplace("status", foundation::caseName(status));
  object.emplace("imagePaths", foundation::Json(foundation::JsonArray(imagePaths.begin(), imagePaths.end())));
  object.emplace("description", description);
  object.emplace("evidenceKind", "visionModelInterpretation");
  object.emplace("executionReceipt", false);
  object.emplace("decisionRequired", true);
  foundation::JsonArray rendered;
  for (const auto& proposed : actions) {
    if (const auto* window = std::get_if<ComputerViewImageAction::Window>(&proposed.action)) {
      auto action = window->action.jsonValue(imagePathsByWindowID);
      foundation::JsonObject target;
      target.emplace("sourceIndex", window->sourceIndex);
      target.emplace("sourceKind", "windowId");
      target.emplace("resolution", "exactWindowResolved");
      target.emplace("windowId", window->action.windowID);
      target.emplace("coordinateSpace", "windowLocal");
      action.ifObject()->insert_or_assign("target", foundation::Json(std::move(target)));
      rendered.push_back(std::move(action));
    } else {
      rendered.push_back(std::get<ComputerViewImageUnboundAction>(proposed.action).jsonValue());
    }
  }
  object.emplace("actions", foundation::Json(std::move(rendered)));
  if (model) object.emplace("model", *model);
  if (!actions.empty() && interactionID) object.emplace("interactionId", *interactionID);
  if (usage) object.emplace("usage", visionUsageJSON(*usage));
  return foundation::Json(std::move(object));
}

std::string_view ComputerVisualStepFailure::code() const {
  switch (kind) {
    case Case::invalidRequest: return "invalidRequest";
    case Case::capture: return "captureFailed";
    case Case::imagePreparationFailed: return "visionImagePreparationFailed";
    case Case::interactionCapacityExceeded: return "visualInteractionCapacityExceeded";
    case Case::interactionByteCapacityExceeded: return "visualInteractionByteCapacityExceeded";
    case Case::interactionStepLimitExceeded: return "visualInteractionStepLimitExceeded";
    case Case::transport: return "visionTransportFailure";
    case Case::requestTooLarge: return "visionRequestTooLarge";
    case Case::responseTooLarge: return "visionResponseTooLarge";
    case Case::rejected: return "visionRequestRejected";
    case Case::actionOutsideCapturedWindows: return "visualActionOutsideCapturedWindows";
    case Case::crossWindowAction: return "visualActionCrossesWindows";
    case Case::visionServiceUnavailable: return "visionServiceUnavailable";
    case Case::credentialUnavailable: return "visionCredentialUnavailable";
    case Case::interactionUnavailable: return "visualInteractionUnavailable";
    case Case::interactionMismatch: return "visualInteractionMismatch";
    case Case::responseNotHTTP: return "visionResponseNotHTTP";
    case Case::responseInvalid: return "visionResponseInvalid";
  }
  return "visualInteractionUnavailable";
}

foundation::Json ComputerVisualStepFailure::jsonValue() const {
  if (kind == Case::capture && capture) return capture->jsonValue();
  foundation::JsonObject object{{"error", code()}};
  switch (kind) {
    case Case::invalidRequest:
      object.emplace("field", foundation::caseName(field));
      if (resultIndex) object.emplace("resultIndex", *resultIndex);
      break;
    case Case::imagePreparationFailed: object.emplace("windowId", windowID); break;
    case Case::interactionCapacityExceeded:
    case Case::interactionStepLimitExceeded:
    case Case::requestTooLarge:
    case Case::responseTooLarge: object.emplace("limit", limit); break;
    case Case::interactionByteCapacityExceeded:
      object.emplace("limit", limit);
      object.emplace("actual", actual);
      break;
    case Case::transport: object.emplace("transportCode", limit); break;
    case Case::rejected:
      if (rejection) addRejectionEvidence(object, *rejection);
      break;
    case Case::actionOutsideCapturedWindows:
    case Case::crossWindowAction: object.emplace("callId", callID); break;
    default: break;
  }
  return foundation::Json(std::move(object));
}

}  // namespace wayfern
