#include "app/account/tool_records/image_generation_failure.hpp"

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
namespace {

using Failure = ImageGenerationFailure;
using Case = Failure::Case;
using Plain = CorvaneMeterProxyErrorMeaning::Plain;

constexpr std::string_view kNoImageConfirmed =
    "No usable image was confirmed from the response. Do not automatically resend the generation request.";

// Meanings under which a rejected request may still have been carried out.
bool rejectionLeavesResultUnknown(const CorvaneMeterProxyErrorEvidence& evidence) {
  const auto& meaning = evidence.meaning;
  return evidence.statusCode >= 500 || meaning.businessCategory().has_value() || meaning == Plain::quotaExhausted ||
         meaning == Plain::upstreamRequestFailed || meaning == Plain::imageResponseNormalizationFailed;
}

// "requestSent" where the case's own members did not say it.
std::optional<bool> defaultRequestSent(Case kind) {
  switch (kind) {
    case Case::responseTooLarge:
    case Case::rejected:
      return true;
    case Case::cancelled:
    case Case::transport:
    case Case::responseCaptureFailed:
      return std::nullopt;
    default:
      return false;
  }
}

}  // namespace

Failure Failure::referencedImage(Case kind, std::string path) {
  if (kind > Case::referenceImageCompressionFailed || kind == Case::referencedImageTooLarge) {
    foundation::contractViolation("not a path-only image generation failure");
  }
  Failure failure(kind);
  failure.text_ = std::move(path);
  return failure;
}

Failure Failure::referencedImageTooLarge(std::string path, std::int64_t limit) {
  Failure failure(Case::referencedImageTooLarge);
  failure.text_ = std::move(path);
  failure.number_ = limit;
  return failure;
}

Failure Failure::preparationFailed(std::int64_t code) {
  Failure failure(Case::preparationFailed);
  failure.number_ = code;
  return failure;
}

Failure Failure::cancelled(bool requestMayHaveBeenSent) {
  Failure failure(Case::cancelled);
  failure.flag_ = requestMayHaveBeenSent;
  return failure;
}

Failure Failure::transport(std::int64_t code, VadedJSONObject evidence) {
  Failure failure(Case::transport);
  failure.number_ = code;
  failure.transportEvidence_ = std::move(evidence);
  return failure;
}

Failure Failure::responseCaptureFailed(std::int64_t code) {
  Failure failure(Case::responseCaptureFailed);
  failure.number_ = code;
  return failure;
}

Failure Failure::responseTooLarge(std::int64_t limit) {
  Failure failure(Case::responseTooLarge);
  failure.number_ = limit;
  return failure;
}

Failure Failure::rejected(CorvaneMeterProxyErrorEvidence evidence) {
  Failure failure(Case::rejected);
  failure.rejection_ = std::move(evidence);
  return failure;
}

Failure Failure::responseRetentionFailed(ImageGenerationResponseEvidence evidence) {
  Failure failure(Case::responseRetentionFailed);
  failure.responseEvidence_ = std::move(evidence);
  return failure;
}

Failure Failure::responseInvalid(std::string reason) {
  Failure failure(Case::responseInvalid);
  failure.text_ = std::move(reason);
  return failure;
}

Failure Failure::landingFailed(std::string reason) {
  Failure failure(Case::landingFailed);
  failure.text_ = std::move(reason);
  return failure;
}

Failure Failure::plain(Case kind) {
  if (kind < Case::credentialUnavailable) foundation::contractViolation("an image generation failure needs its payload");
  return Failure(kind);
}

std::string_view Failure::code() const {
  switch (kind_) {
    case Case::preparationFailed: return "imagePreparationFailed";
    case Case::transport: return "transportFailure";
    case Case::rejected: return "requestRejected";
    default: return foundation::caseName(kind_);
  }
}

VadedJSONValue Failure::modelFacingResponse() const {
  if (kind_ == Case::responseRetentionFailed) return responseEvidence_->jsonValue;
  VadedJSONObject object{{"error", code()}};
  switch (kind_) {
    case Case::referencedImageInvalidPath:
    case Case::referencedImageUnavailable:
    case Case::referencedImageIdentityChanged:
    case Case::invalidReferencedImage:
    case Case::referenceImageCompressionFailed:
      object["path"] = text_;
      break;
    case Case::referencedImageTooLarge:
      object["path"] = text_;
      object["limit"] = number_;
      break;
    case Case::preparationFailed:
      object["systemCode"] = number_;
      object["requestSent"] = false;
      break;
    case Case::cancelled:
      object["requestMayHaveBeenSent"] = flag_;
      object["resultUnknown"] = flag_;
      break;
    case Case::transport:
      // The evidence never replaces what is already there, "error" included.
      object.insert(transportEvidence_.begin(), transportEvidence_.end());
      object["transportCode"] = number_;
      object["resultUnknown"] = true;
      object["nextSteps"] = kImageRequestMayHaveReachedService;
      break;
    case Case::responseCaptureFailed:
      object["stage"] = "localResponseCapture";
      object["systemCode"] = number_;
      object["requestMayHaveBeenSent"] = true;
      object["resultUnknown"] = true;
      object["nextSteps"] =
          "Writing the incoming response failed locally before complete capture. Do not automatically regenerate.";
      break;
    case Case::responseTooLarge:
      object["limit"] = number_;
      object["resultUnknown"] = true;
      object["nextSteps"] = "The response exceeded the local buffer limit. Do not automatically resend the request.";
      break;
    case Case::rejected:
      object["stage"] = "serviceResponse";
      if (rejectionLeavesResultUnknown(*rejection_)) object["resultUnknown"] = true;
      object["nextSteps"] =
          "Inspect the service error evidence. Do not automatically resend the generation request.";
      addModelFacingEvidence(object, *rejection_);
      break;
    case Case::responseInvalid:
      object["reason"] = text_;
      object["requestSent"] = true;
      object["resultUnknown"] = true;
      object["stage"] = "responseValidation";
      object["nextSteps"] = kNoImageConfirmed;
      break;
    case Case::responseNotHTTP:
      object["requestSent"] = true;
      object["resultUnknown"] = true;
      object["stage"] = "responseValidation";
      object["nextSteps"] = kNoImageConfirmed;
      break;
    case Case::landingFailed:
      object["stage"] = "localSave";
      object["serviceSucceeded"] = true;
      object["requestSent"] = true;
      object["reason"] = text_;
      object["nextSteps"] = "The image was received but local saving failed. Do not automatically regenerate.";
      break;
    case Case::responseRetentionFailed:
    case Case::credentialUnavailable:
    case Case::invalidRequest:
      break;
  }
  if (!object.contains("requestSent")) {
    if (const auto sent = defaultRequestSent(kind_)) object["requestSent"] = *sent;
  }
  return VadedJSONValue(std::move(object));
}

}  // namespace wayfern
