#include "app/model_service_values/image_generation_failure.hpp"

#include "app/model_service_values/rejection_evidence.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
namespace {

using ImageFailure = ImageGenerationFailure;
using ImageFailureCase = ImageFailure::Case;

constexpr std::string_view kNoImageConfirmed =
    "No usable image was confirmed from the response. Do not automatically resend the generation request.";

// "requestSent" where the case's own members did not say it.
std::optional<bool> defaultRequestSent(ImageFailureCase kind) {
  switch (kind) {
    case ImageFailureCase::responseTooLarge:
    case ImageFailureCase::rejected:
      return true;
    case ImageFailureCase::cancelled:
    case ImageFailureCase::transport:
    case ImageFailureCase::responseCaptureFailed:
      return std::nullopt;
    default:
      return false;
  }
}

}  // namespace

ImageFailure ImageFailure::referencedImage(ImageFailureCase kind, std::string path) {
  if (kind > ImageFailureCase::referenceImageCompressionFailed || kind == ImageFailureCase::referencedImageTooLarge) {
    foundation::contractViolation("not a path-only image generation failure");
  }
  ImageFailure failure(kind);
  failure.text_ = std::move(path);
  return failure;
}

ImageFailure ImageFailure::referencedImageTooLarge(std::string path, std::int64_t limit) {
  ImageFailure failure(ImageFailureCase::referencedImageTooLarge);
  failure.text_ = std::move(path);
  failure.number_ = limit;
  return failure;
}

ImageFailure ImageFailure::preparationFailed(std::int64_t code) {
  ImageFailure failure(ImageFailureCase::preparationFailed);
  failure.number_ = code;
  return failure;
}

ImageFailure ImageFailure::cancelled(bool requestMayHaveBeenSent) {
  ImageFailure failure(ImageFailureCase::cancelled);
  failure.flag_ = requestMayHaveBeenSent;
  return failure;
}

ImageFailure ImageFailure::transport(std::int64_t code, foundation::JsonObject evidence) {
  ImageFailure failure(ImageFailureCase::transport);
  failure.number_ = code;
  failure.transportEvidence_ = std::move(evidence);
  return failure;
}

ImageFailure ImageFailure::responseCaptureFailed(std::int64_t code) {
  ImageFailure failure(ImageFailureCase::responseCaptureFailed);
  failure.number_ = code;
  return failure;
}

ImageFailure ImageFailure::responseTooLarge(std::int64_t limit) {
  ImageFailure failure(ImageFailureCase::responseTooLarge);
  failure.number_ = limit;
  return failure;
}

ImageFailure ImageFailure::rejected(foundation::JsonObject modelFacingEvidence, bool resultUnknown) {
  ImageFailure failure(ImageFailureCase::rejected);
  failure.rejection_ = std::move(modelFacingEvidence);
  failure.flag_ = resultUnknown;
  return failure;
}

ImageFailure ImageFailure::responseRetentionFailed(ImageGenerationResponseEvidence evidence) {
  ImageFailure failure(ImageFailureCase::responseRetentionFailed);
  failure.responseEvidence_ = std::move(evidence);
  return failure;
}

ImageFailure ImageFailure::responseInvalid(std::string reason) {
  ImageFailure failure(ImageFailureCase::responseInvalid);
  failure.text_ = std::move(reason);
  return failure;
}

ImageFailure ImageFailure::landingFailed(std::string reason) {
  ImageFailure failure(ImageFailureCase::landingFailed);
  failure.text_ = std::move(reason);
  return failure;
}

ImageFailure ImageFailure::plain(ImageFailureCase kind) {
  if (kind < ImageFailureCase::credentialUnavailable) foundation::contractViolation("an image generation failure needs its payload");
  return ImageFailure(kind);
}

std::string_view ImageFailure::code() const {
  switch (kind_) {
    case ImageFailureCase::preparationFailed: return "imagePreparationFailed";
    case ImageFailureCase::transport: return "transportFailure";
    case ImageFailureCase::rejected: return "requestRejected";
    default: return foundation::caseName(kind_);
  }
}

foundation::Json ImageFailure::modelFacingResponse() const {
  if (kind_ == ImageFailureCase::responseRetentionFailed) return responseEvidence_->jsonValue;
  foundation::JsonObject object{{"error", code()}};
  switch (kind_) {
    case ImageFailureCase::referencedImageInvalidPath:
    case ImageFailureCase::referencedImageUnavailable:
    case ImageFailureCase::referencedImageIdentityChanged:
    case ImageFailureCase::invalidReferencedImage:
    case ImageFailureCase::referenceImageCompressionFailed:
      object["path"] = text_;
      break;
    case ImageFailureCase::referencedImageTooLarge:
      object["path"] = text_;
      object["limit"] = number_;
      break;
    case ImageFailureCase::preparationFailed:
      object["systemCode"] = number_;
      object["requestSent"] = false;
      break;
    case ImageFailureCase::cancelled:
      object["requestMayHaveBeenSent"] = flag_;
      object["resultUnknown"] = flag_;
      break;
    case ImageFailureCase::transport:
      // The evidence never replaces what is already there, "error" included.
      object.insert(transportEvidence_.begin(), transportEvidence_.end());
      object["transportCode"] = number_;
      object["resultUnknown"] = true;
      object["nextSteps"] = kImageRequestMayHaveReachedService;
      break;
    case ImageFailureCase::responseCaptureFailed:
      object["stage"] = "localResponseCapture";
      object["systemCode"] = number_;
      object["requestMayHaveBeenSent"] = true;
      object["resultUnknown"] = true;
      object["nextSteps"] =
          "Writing the incoming response failed locally before complete capture. Do not automatically regenerate.";
      break;
    case ImageFailureCase::responseTooLarge:
      object["limit"] = number_;
      object["resultUnknown"] = true;
      object["nextSteps"] = "The response exceeded the local buffer limit. Do not automatically resend the request.";
      break;
    case ImageFailureCase::rejected:
      object["stage"] = "serviceResponse";
      if (flag_) object["resultUnknown"] = true;
      object["nextSteps"] =
          "Inspect the service error evidence. Do not automatically resend the generation request.";
      addRejectionEvidence(object, rejection_);
      break;
    case ImageFailureCase::responseInvalid:
      object["reason"] = text_;
      object["requestSent"] = true;
      object["resultUnknown"] = true;
      object["stage"] = "responseValidation";
      object["nextSteps"] = kNoImageConfirmed;
      break;
    case ImageFailureCase::responseNotHTTP:
      object["requestSent"] = true;
      object["resultUnknown"] = true;
      object["stage"] = "responseValidation";
      object["nextSteps"] = kNoImageConfirmed;
      break;
    case ImageFailureCase::landingFailed:
      object["stage"] = "localSave";
      object["serviceSucceeded"] = true;
      object["requestSent"] = true;
      object["reason"] = text_;
      object["nextSteps"] = "The image was received but local saving failed. Do not automatically regenerate.";
      break;
    case ImageFailureCase::responseRetentionFailed:
    case ImageFailureCase::credentialUnavailable:
    case ImageFailureCase::invalidRequest:
      break;
  }
  if (!object.contains("requestSent")) {
    if (const auto sent = defaultRequestSent(kind_)) object["requestSent"] = *sent;
  }
  return foundation::Json(std::move(object));
}

}  // namespace wayfern
