#pragma once
// recognizeText: the only path from a captured image to its text lines. One engine request per call,
// with the engine in its accurate mode, language correction and automatic language detection, one
// candidate a line and the caller's minimum text height (a fraction of the image height). The engine
// blocks, so it runs on the blocking pool; the caller resumes where it was. An engine failure is
// returned unchanged and no partial list with it; an image without text gives an empty list.
#include <expected>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "platform/image_codec/captured_image.hpp"
#include "app/computer_use/request_model/computer_capture.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "platform/text_recognition/text_recognizer.hpp"

namespace wayfern {

// The minimum text heights of the callers.
inline constexpr float kWindowCaptureMinimumTextHeight = 0.03125f;
inline constexpr float kScanPageMinimumTextHeight = 0.003f;

// `image` stays alive and unchanged until the call ends.
boost::asio::awaitable<std::expected<std::vector<ComputerCaptureOCRText>, std::string>> recognizeText(
    platform::TextRecognizer& recognizer, foundation::BlockingExecutor& blocking, const CapturedImage& image,
    float minimumTextHeight);

}  // namespace wayfern
