#include "app/computer_use/request_model/computer_capture.hpp"

#include <algorithm>

namespace wayfern {

std::uint64_t ComputerCaptureExecution::encodedImageByteCount() const {
  std::uint64_t total = target.pngData.size();
  for (const auto& window : relatedWindows) total += window.pngData.size();
  return total;
}

bool ComputerCaptureExecution::hasFailedTextRecognition() const {
  return target.ocr.failed ||
         std::any_of(relatedWindows.begin(), relatedWindows.end(), [](const auto& window) { return window.ocr.failed; });
}

namespace {

foundation::Json capturedWindowJSON(const ComputerCapturedWindow& window, const std::map<std::uint32_t, std::string>& paths) {
  foundation::JsonObject object;
  object.emplace("windowId", window.windowID);
  object.emplace("relationship", foundation::caseName(window.relationship));
  object.emplace("kind", foundation::caseName(window.kind));
  object.emplace("bounds", boundsJSONValue(window.bounds));
  if (const auto path = paths.find(window.windowID); path != paths.end()) object.emplace("imagePath", path->second);
  foundation::JsonArray texts;
  for (const auto& text : window.ocr.texts) {
    foundation::JsonObject entry;
    entry.emplace("text", text.text);
    entry.emplace("bounds", boundsJSONValue(text.bounds));
    entry.emplace("confidence", text.confidence);
    texts.emplace_back(std::move(entry));
  }
  object.emplace("ocrText", foundation::Json(std::move(texts)));
  if (window.ocr.truncated) object.emplace("ocrTruncated", true);
  if (window.ocr.failed) object.emplace("ocrError", "ocrFailed");
  return foundation::Json(std::move(object));
}

}  // namespace

foundation::Json ComputerCaptureResult::jsonValue(bool partial) const {
  foundation::JsonArray windows;
  windows.push_back(capturedWindowJSON(execution.target, imagePaths));
  for (const auto& window : execution.relatedWindows) windows.push_back(capturedWindowJSON(window, imagePaths));
  foundation::JsonObject object;
  object.emplace("windows", foundation::Json(std::move(windows)));
  if (partial || execution.hasFailedTextRecognition()) object.emplace("partial", true);
  return foundation::Json(std::move(object));
}

ComputerCaptureFailure ComputerCaptureFailure::of(Case kind, std::uint32_t windowID, std::int64_t amount) {
  ComputerCaptureFailure failure;
  failure.kind = kind;
  failure.windowID = windowID;
  failure.amount = amount;
  return failure;
}

std::string_view ComputerCaptureFailure::code() const {
  switch (kind) {
    case Case::surfaceChanged: return "captureChanged";
    case Case::artifactWriteFailed: return "captureArtifactWriteFailed";
    case Case::artifactDirectoryUnavailable: return "captureArtifactDirectoryUnavailable";
    case Case::artifactCleanupFailed: return "captureArtifactCleanupFailed";
    default: return foundation::caseName(kind);
  }
}

foundation::Json ComputerCaptureFailure::jsonValue() const {
  foundation::JsonObject object{{"error", code()}};
  switch (kind) {
    case Case::cancelled:
    case Case::windowUnavailable:
    case Case::windowOwnerInvalid:
    case Case::windowNotShareable:
    case Case::imageCaptureFailed:
    case Case::captureGeometryUnavailable:
    case Case::imageEncodingFailed:
    case Case::surfaceChanged:
    case Case::artifactWriteFailed: object.emplace("windowId", windowID); break;
    case Case::captureDeadlineExceeded:
      object.emplace("windowId", windowID);
      object.emplace("deadlineMilliseconds", milliseconds);
      break;
    case Case::windowRecordInvalid: object.emplace("recordIndex", amount); break;
    case Case::relatedWindowLimitExceeded: object.emplace("count", amount); break;
    case Case::capturePixelBudgetExceeded: object.emplace("pixels", amount); break;
    case Case::captureArtifactByteLimitExceeded: object.emplace("bytes", amount); break;
    default: break;
  }
  return foundation::Json(std::move(object));
}

}  // namespace wayfern
