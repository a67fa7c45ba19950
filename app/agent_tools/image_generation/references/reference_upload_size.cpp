#include "app/agent_tools/image_generation/references/reference_upload_size.hpp"

namespace wayfern {

std::expected<void, ImageGenerationFailure> checkUploadSize(std::int64_t byteCount, const std::string& path) {
  if (byteCount <= 0) {
    return std::unexpected(ImageGenerationFailure::referencedImage(ImageGenerationFailure::Case::invalidReferencedImage, path));
  }
  if (byteCount >= kReferenceUploadLimitBytes) {
    return std::unexpected(ImageGenerationFailure::referencedImageTooLarge(path, kReferenceUploadLimitBytes));
  }
  return {};
}

}  // namespace wayfern
