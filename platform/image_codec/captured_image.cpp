#include "platform/image_codec/captured_image.hpp"

namespace wayfern {

bool CapturedImage::isWellFormed() const {
  if (width == 0 || height == 0) return false;
  constexpr std::size_t kBytesPerPixel = 4;
  if (bytesPerRow / kBytesPerPixel < width) return false;
  if (bytesPerRow > bytes.size() / height) return false;
  return true;
}

}  // namespace wayfern
