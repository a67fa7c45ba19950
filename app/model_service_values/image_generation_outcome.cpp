#include "app/model_service_values/image_generation_outcome.hpp"

namespace wayfern {

std::optional<foundation::Json> ImageGenerationOutcome::modelResult() const {
  if (const auto* evidence = std::get_if<ImageGenerationResponseEvidence>(&value)) return evidence->jsonValue;
  if (const auto* cancellation = std::get_if<ImageGenerationCancellation>(&value)) {
    const bool sent = cancellation->requestMayHaveBeenSent;
    return foundation::Json(foundation::JsonObject{
        {"status", "cancelled"},
        {"requestMayHaveBeenSent", sent},
        {"resultUnknown", sent},
        {"nextSteps", sent ? kImageRequestMayHaveReachedService
                           : std::string_view("Preparation stopped before sending the request.")}});
  }
  return std::nullopt;
}

}  // namespace wayfern
