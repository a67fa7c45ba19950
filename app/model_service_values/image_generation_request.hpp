#pragma once
// The validated `image_gen` call, and why arguments were refused. A refusal is rendered for the model
// before anything is sent to the model service.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

class ImageGenerationRequestDecodingFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case, unknownFields, expectedObject, invalidPromptType, invalidPrompt,
                               invalidImagePathsType, invalidImagePath, tooManyImages);

  static ImageGenerationRequestDecodingFailure unknownFields(std::vector<std::string> sortedNames) {
    return {Case::unknownFields, std::move(sortedNames)};
  }
  static ImageGenerationRequestDecodingFailure plain(Case kind) { return {kind, {}}; }

  Case kind() const { return kind_; }
  const std::vector<std::string>& fields() const { return fields_; }  // unknownFields

  // {"error": case name, "requestSent": false, ...} with what the model should change.
  foundation::Json modelFacingResponse() const;

  friend bool operator==(const ImageGenerationRequestDecodingFailure&,
                         const ImageGenerationRequestDecodingFailure&) = default;

 private:
  ImageGenerationRequestDecodingFailure(Case kind, std::vector<std::string> fields)
      : kind_(kind), fields_(std::move(fields)) {}
  Case kind_;
  std::vector<std::string> fields_;
};

struct ImageGenerationRequest {
  static constexpr std::string_view kSelectionID = "corvane-images-v1:dovuve/nlm-image-2:2026-08-20.1";

  std::string selectionID;
  std::string prompt;                             // trimmed, 1 to 32,000 scalars
  std::vector<std::string> referencedImagePaths;  // absolute, unchecked against the file system

  static std::expected<ImageGenerationRequest, ImageGenerationRequestDecodingFailure> decodeToolArguments(
      const foundation::Json& arguments);

  friend bool operator==(const ImageGenerationRequest&, const ImageGenerationRequest&) = default;
};

// {"selection_id", "prompt", "referenced_image_paths"}; the list is always written.
foundation::Json toJSON(const ImageGenerationRequest& request);

}  // namespace wayfern
