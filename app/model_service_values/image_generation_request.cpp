#include "app/model_service_values/image_generation_request.hpp"

#include "app/model_service_values/tool_argument_members.hpp"
#include "foundation/text/utf8.hpp"
#include "foundation/text/white_space.hpp"

namespace wayfern {
namespace {

using ImageRequestFailure = ImageGenerationRequestDecodingFailure;
using ImageRequestFailureCase = ImageRequestFailure::Case;

constexpr std::size_t kMaximumPromptScalars = 32'000;
constexpr std::size_t kMaximumReferencedImages = 16;
constexpr std::string_view kPromptMember = "prompt";
constexpr std::string_view kPathsMember = "referenced_image_paths";

std::unexpected<ImageRequestFailure> refused(ImageRequestFailureCase kind) { return std::unexpected(ImageRequestFailure::plain(kind)); }

}  // namespace

std::expected<ImageGenerationRequest, ImageRequestFailure> ImageGenerationRequest::decodeToolArguments(
    const foundation::Json& arguments) {
  const foundation::JsonObject* object = arguments.ifObject();
  if (!object) return refused(ImageRequestFailureCase::expectedObject);
  if (auto unknown = unsupportedMemberNames(*object, {kPromptMember, kPathsMember}); !unknown.empty()) {
    return std::unexpected(ImageRequestFailure::unknownFields(std::move(unknown)));
  }
  const std::string* prompt = foundation::findString(*object, kPromptMember);
  if (!prompt) return refused(ImageRequestFailureCase::invalidPromptType);
  const std::string_view trimmed = foundation::text::trimmedWhiteSpace(*prompt);
  if (trimmed.empty() || foundation::text::scalarCount(trimmed) > kMaximumPromptScalars) {
    return refused(ImageRequestFailureCase::invalidPrompt);
  }
  std::vector<std::string> paths;
  if (const foundation::Json* member = foundation::findMember(*object, kPathsMember)) {
    const foundation::JsonArray* items = member->ifArray();
    if (!items) return refused(ImageRequestFailureCase::invalidImagePathsType);
    if (items->size() > kMaximumReferencedImages) return refused(ImageRequestFailureCase::tooManyImages);
    for (const auto& item : *items) {
      const std::string* path = item.ifString();
      if (!path || !path->starts_with('/') || path->find('\0') != std::string::npos) {
        return refused(ImageRequestFailureCase::invalidImagePath);
      }
      paths.push_back(*path);
    }
  }
  return ImageGenerationRequest{std::string(kSelectionID), std::string(trimmed), std::move(paths)};
}

foundation::Json toJSON(const ImageGenerationRequest& request) {
  return foundation::Json(foundation::JsonObject{{"selection_id", request.selectionID},
                                        {"prompt", request.prompt},
                                        {"referenced_image_paths", jsonStringArray(request.referencedImagePaths)}});
}

foundation::Json ImageRequestFailure::modelFacingResponse() const {
  foundation::JsonObject object{{"error", foundation::caseName(kind_)}, {"requestSent", false}};
  switch (kind_) {
    case ImageRequestFailureCase::expectedObject:
      object["expectedType"] = "object";
      object["nextSteps"] =
          "Pass one flat object containing prompt as a string and optional referenced_image_paths as an array.";
      break;
    case ImageRequestFailureCase::invalidPromptType:
      object["field"] = kPromptMember;
      object["expectedType"] = "string";
      object["nextSteps"] =
          "Put the instruction text directly in prompt. If you wrapped an argument object inside prompt, move its "
          "prompt string and referenced_image_paths array to the top level. Preserve the image paths when "
          "correcting an edit: omitting them generates from text without the original image; chat images are not "
          "included automatically. Nothing was sent; correct the arguments and call again.";
      break;
    case ImageRequestFailureCase::invalidPrompt:
      object["field"] = kPromptMember;
      object["nextSteps"] = "Provide nonempty instruction text of at most 32000 Unicode characters.";
      break;
    case ImageRequestFailureCase::invalidImagePathsType:
      object["field"] = kPathsMember;
      object["expectedType"] = "array of absolute-path strings";
      object["nextSteps"] =
          "Use an array of absolute-path strings even for one image. Preserve the intended image paths for an "
          "edit; omit the field only for text-only generation. Chat images are not included automatically.";
      break;
    case ImageRequestFailureCase::invalidImagePath:
      object["field"] = kPathsMember;
      object["nextSteps"] =
          "Each item must be an absolute local file path beginning with / and contain no NUL character.";
      break;
    case ImageRequestFailureCase::tooManyImages:
      object["field"] = kPathsMember;
      object["maximumItems"] = static_cast<std::int64_t>(kMaximumReferencedImages);
      break;
    case ImageRequestFailureCase::unknownFields:
      object["fields"] = jsonStringArray(fields_);
      object["allowedFields"] = jsonStringArray({std::string(kPromptMember), std::string(kPathsMember)});
      object["nextSteps"] =
          "Remove unsupported fields. Compression is internal; no compression or recovery arguments are accepted.";
      break;
  }
  return foundation::Json(std::move(object));
}

}  // namespace wayfern
