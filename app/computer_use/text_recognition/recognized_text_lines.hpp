#pragma once
// Recognised lines as the computer-use records carry them: boxes in pixels of the image (origin at its
// top-left corner, y downwards, 2 decimals), confidences to 4 decimals, and in reading order.
#include <cstdint>
#include <span>
#include <vector>

#include "app/computer_use/request_model/computer_capture.hpp"
#include "platform/text_recognition/text_recognizer.hpp"

namespace wayfern {

// Lines whose row starts within this many pixels of the row's first line share its row.
inline constexpr double kRecognizedTextRowTolerance = 4.0;

// One record per observation with a non-empty best candidate, in the engine's order.
std::vector<ComputerCaptureOCRText> recognizedTextRecords(std::span<const platform::TextObservation> observations,
                                                          std::uint32_t imageWidth, std::uint32_t imageHeight);

// Rows from top to bottom, each from left to right: a row holds the lines, taken by rising y, whose y
// lies within the tolerance of the row's first line; within a row by x, then y, then the given order.
std::vector<ComputerCaptureOCRText> orderRecognizedTextLines(std::vector<ComputerCaptureOCRText> lines);

}  // namespace wayfern
