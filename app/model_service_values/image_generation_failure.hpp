#pragma once
// Every way an image generation can fail, with its evidence, and its rendering for the model, which
// says above all whether the request may already have reached the model service.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "app/model_service_values/image_generation_outcome.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

class ImageGenerationFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    referencedImageInvalidPath,      // path
    referencedImageUnavailable,      // path
    referencedImageIdentityChanged,  // path
    invalidReferencedImage,          // path
    referencedImageTooLarge,         // path, limit
    referenceImageCompressionFailed, // path
    preparationFailed,               // system error code
    cancelled,                       // requestMayHaveBeenSent
    transport,                       // transfer error code, transport evidence
    responseCaptureFailed,           // system error code
    responseTooLarge,                // limit
    rejected,                        // what the model may see of the refusal
    responseRetentionFailed,         // response evidence
    responseInvalid,                 // reason
    landingFailed,                   // reason
    credentialUnavailable,
    responseNotHTTP,
    invalidRequest
  );

  static ImageGenerationFailure referencedImage(Case kind, std::string path);  // the five path-only cases
  static ImageGenerationFailure referencedImageTooLarge(std::string path, std::int64_t limit);
  static ImageGenerationFailure preparationFailed(std::int64_t code);
  static ImageGenerationFailure cancelled(bool requestMayHaveBeenSent);
  static ImageGenerationFailure transport(std::int64_t code, foundation::JsonObject evidence);
  static ImageGenerationFailure responseCaptureFailed(std::int64_t code);
  static ImageGenerationFailure responseTooLarge(std::int64_t limit);
  // The members of the service's refusal that the model may be shown, as the account renders them, and
  // whether the refusal leaves open that the image was made all the same.
  static ImageGenerationFailure rejected(foundation::JsonObject modelFacingEvidence, bool resultUnknown);
  static ImageGenerationFailure responseRetentionFailed(ImageGenerationResponseEvidence evidence);
  static ImageGenerationFailure responseInvalid(std::string reason);
  static ImageGenerationFailure landingFailed(std::string reason);
  static ImageGenerationFailure plain(Case kind);  // the three cases without payload

  Case kind() const { return kind_; }
  // `cancelled`: whether the request may have reached the service.
  bool requestMayHaveBeenSent() const { return flag_; }
  // The stable code: the case name, except "imagePreparationFailed", "transportFailure", "requestRejected".
  std::string_view code() const;
  // An object for every case; `responseRetentionFailed` gives its evidence object unchanged.
  foundation::Json modelFacingResponse() const;

  friend bool operator==(const ImageGenerationFailure&, const ImageGenerationFailure&) = default;

 private:
  explicit ImageGenerationFailure(Case kind) : kind_(kind) {}
  Case kind_;
  std::string text_;          // path or reason
  std::int64_t number_ = 0;   // limit or code
  bool flag_ = false;         // requestMayHaveBeenSent, or a rejection's resultUnknown
  foundation::JsonObject transportEvidence_;
  foundation::JsonObject rejection_;
  std::optional<ImageGenerationResponseEvidence> responseEvidence_;
};

}  // namespace wayfern
