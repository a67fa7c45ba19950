#pragma once
// The region image as the recogniser reads it. Screen text is drawn about 9 pixels tall, and at that size
// the recogniser misreads some rows outright ("Row 1394" as "Row 1304", "Row 1335" as "Row 1335,") and
// the same on every page that shows them, so no overlap can correct it; enlarged by half again, smoothly,
// those rows read right. Pixel doubling is no cure: it makes the recogniser split a column of rows that
// share a prefix into two columns.
#include <vector>

#include "app/computer_use/request_model/computer_capture.hpp"
#include "platform/image_codec/captured_image.hpp"

namespace wayfern {

inline constexpr double kScanRecognitionEnlargement = 1.5;

// `image` enlarged by `kScanRecognitionEnlargement` with bilinear sampling, in its own pixel layout.
CapturedImage enlargedForRecognition(const CapturedImage& image);

// Texts recognised in the enlarged image, with their bounds in the pixels of the original image.
std::vector<ComputerCaptureOCRText> inOriginalPixels(std::vector<ComputerCaptureOCRText> texts);

}  // namespace wayfern
