#pragma once
// A captured image as the complete bytes of one PNG or JPEG file, at its full pixel size. The same
// image always gives the same PNG bytes: the compression settings are fixed and no time or other
// varying chunk is written. The JPEG is written at the encoder's default quality.
#include <cstdint>
#include <expected>
#include <vector>

#include "platform/image_codec/captured_image.hpp"
#include "app/computer_use/request_model/computer_capture.hpp"

namespace wayfern {

// Fails with `imageEncodingFailed` carrying `windowID` (only a label) when the image is not well formed
// or the encoder refuses it; no partial bytes are given then. No state is kept: calls may run at once on
// any threads.
std::expected<std::vector<std::uint8_t>, ComputerCaptureFailure> encodeCapturedImage(const CapturedImage& image,
                                                                                     std::uint32_t windowID,
                                                                                     ComputerCaptureImageFormat format);

}  // namespace wayfern
