#include "app/computer_use/image_encoding/captured_image_encoding.hpp"

#include "platform/image_codec/image_file_encoding.hpp"

namespace wayfern {

std::expected<std::vector<std::uint8_t>, ComputerCaptureFailure> encodeCapturedImage(const CapturedImage& image,
                                                                                     std::uint32_t windowID,
                                                                                     ComputerCaptureImageFormat format) {
  auto encoded = format == ComputerCaptureImageFormat::jpeg ? encodeJpegFile(image) : encodePngFile(image);
  if (!encoded) {
    return std::unexpected(ComputerCaptureFailure::of(ComputerCaptureFailure::Case::imageEncodingFailed, windowID));
  }
  return std::move(*encoded);
}

}  // namespace wayfern
