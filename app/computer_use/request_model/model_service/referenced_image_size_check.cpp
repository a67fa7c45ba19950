#include "app/computer_use/request_model/model_service/referenced_image_size_check.hpp"

namespace wayfern {

std::expected<void, ImageGenerationFailure> checkReferencedImageByteCount(std::int64_t byteCount, const std::string& path) {
  if (byteCount <= 0) return std::unexpected(ImageGenerationFailure::referencedImage(ImageGenerationFailure::Case::invalidReferencedImage, path));
  if (byteCount < kReferencedImageByteLimit) return {};
  return std::unexpected(ImageGenerationFailure::referencedImageTooLarge(path, kReferencedImageByteLimit));
}

}  // namespace wayfern
