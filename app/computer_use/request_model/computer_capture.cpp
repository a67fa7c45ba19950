#include "app/computer_use/request_model/computer_capture.hpp"

#include <algorithm>

#include "foundation/text/utf8.hpp"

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

// What one rendered result may still show of recognised text, across all its windows.
struct CaptureTextBudget {
  std::size_t characters = 24'000;
  std::size_t items = 512;
};

foundation::Json capturedWindowJSON(const ComputerCapturedWindow& window, const std::map<std::uint32_t, std::string>& paths,
                                    CaptureTextBudget& budget, bool& cut) {
  foundation::JsonObject object;
  object.emplace("windowId", window.windowID);
  object.emplace("relationship", foundation::caseName(window.relationship));
  object.emplace("kind", foundation::caseName(window.kind));
  // Window-local: the origin is the window's own top-left corner.
  object.emplace("bounds", boundsJSONValue(ComputerWindowLocalBounds{0, 0, window.bounds.width, window.bounds.height}));
  if (const auto path = paths.find(window.windowID); path != paths.end()) object.emplace("imagePath", path->second);
  foundation::JsonArray texts;
  bool windowCut = window.ocr.truncated;
  if (!window.ocr.failed) {
    for (const auto& text : window.ocr.texts) {
      if (budget.items == 0 || (budget.characters == 0 && !text.text.empty())) {
        windowCut = true;
        break;
      }
      --budget.items;
      std::string shown = text.text;
      const auto characters = foundation::text::graphemeCount(shown);
      const bool shortened = characters > budget.characters;
      if (shortened) {
        shown = std::string(foundation::text::prefixOfGraphemes(shown, budget.characters));
        budget.characters = 0;
      } else {
        budget.characters -= characters;
      }
      foundation::JsonObject entry;
      entry.emplace("text", std::move(shown));
      entry.emplace("bounds", boundsJSONValue(text.bounds));
      entry.emplace("confidence", text.confidence);
      texts.emplace_back(std::move(entry));
      if (shortened) {
        windowCut = true;
        break;
      }
    }
  }
  if (!texts.empty()) object.emplace("ocrText", foundation::Json(std::move(texts)));
  if (windowCut) object.emplace("ocrTruncated", true);
  if (window.ocr.failed) object.emplace("ocrError", "ocrFailed");
  cut = cut || windowCut;
  return foundation::Json(std::move(object));
}

}  // namespace

foundation::Json ComputerCaptureResult::jsonValue(bool partial) const {
  CaptureTextBudget budget;
  bool cut = false;
  foundation::JsonArray windows;
  windows.push_back(capturedWindowJSON(execution.target, imagePaths, budget, cut));
  for (const auto& window : execution.relatedWindows) windows.push_back(capturedWindowJSON(window, imagePaths, budget, cut));
  foundation::JsonObject object;
  object.emplace("windows", foundation::Json(std::move(windows)));
  if (partial || cut || execution.hasFailedTextRecognition()) object.emplace("partial", true);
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
