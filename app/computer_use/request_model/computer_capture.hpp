#pragma once
// What capturing a window produces (the target and its related windows, each with its encoded image and
// recognised text), why capturing fails, and the object the model gets for either.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/computer_use/request_model/computer_bounds.hpp"
#include "app/computer_use/request_model/computer_listing_records.hpp"
#include "app/computer_use/request_model/computer_scroll_window_routing_failure.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(ComputerCaptureImageFormat, png, jpeg)

struct ComputerCaptureOCRText {
  std::string text;
  ComputerWindowLocalBounds bounds;
  double confidence = 0;
  friend bool operator==(const ComputerCaptureOCRText&, const ComputerCaptureOCRText&) = default;
};

struct ComputerCaptureOCROutcome {
  bool failed = false;                         // recognition failed for this image
  std::vector<ComputerCaptureOCRText> texts;   // in recognition order, when recognised
  bool truncated = false;                      // the text list was cut
  friend bool operator==(const ComputerCaptureOCROutcome&, const ComputerCaptureOCROutcome&) = default;
};

struct ComputerCapturedWindow {
  std::uint32_t windowID = 0;
  std::int32_t processID = 0;
  ComputerQuartzGlobalBounds bounds;
  ComputerRelatedWindowKind kind = ComputerRelatedWindowKind::window;
  ComputerWindowRelationship relationship = ComputerWindowRelationship::target;
  std::vector<std::uint8_t> pngData;
  std::string sha256;
  ComputerCaptureOCROutcome ocr;
  ComputerCaptureImageFormat imageFormat = ComputerCaptureImageFormat::png;
  friend bool operator==(const ComputerCapturedWindow&, const ComputerCapturedWindow&) = default;
};

struct ComputerCaptureExecution {
  ComputerCapturedWindow target;
  std::vector<ComputerCapturedWindow> relatedWindows;

  std::uint64_t encodedImageByteCount() const;
  bool hasFailedTextRecognition() const;
  friend bool operator==(const ComputerCaptureExecution&, const ComputerCaptureExecution&) = default;
};

struct ComputerCaptureResult {
  ComputerCaptureExecution execution;
  std::map<std::uint32_t, std::string> imagePaths;  // window number to the written image file

  // {"windows": target first, then the related windows, each with window-local bounds, its image path and
  // its recognised text; "partial": true when recognition failed or text was cut}. All windows share one
  // text budget of 24,000 user-perceived characters and 512 items; `partial` forces the marker.
  foundation::Json jsonValue(bool partial = false) const;
  friend bool operator==(const ComputerCaptureResult&, const ComputerCaptureResult&) = default;
};

struct ComputerCaptureFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, cancelled, windowUnavailable, windowOwnerInvalid, windowRecordInvalid,
                               relatedWindowLimitExceeded, capturePixelBudgetExceeded, windowNotShareable,
                               captureDeadlineExceeded, imageCaptureFailed, captureGeometryUnavailable,
                               imageEncodingFailed, surfaceChanged, artifactWriteFailed,
                               captureArtifactByteLimitExceeded, screenCapturePermissionDenied,
                               relationshipUnavailable, windowClassificationUnavailable, shareableContentUnavailable,
                               artifactDirectoryUnavailable, artifactCleanupFailed, artifactBudgetBusy,
                               artifactDiskSpaceInsufficient, artifactAccountingUnavailable, imagePathUnavailable,
                               captureArtifactCapacityExceeded);
  Case kind = Case::imageCaptureFailed;
  std::uint32_t windowID = 0;
  std::int64_t amount = 0;        // the index, count, pixels or bytes of the case
  std::int64_t milliseconds = 0;  // captureDeadlineExceeded

  static ComputerCaptureFailure of(Case kind, std::uint32_t windowID = 0, std::int64_t amount = 0);
  std::string_view code() const;
  foundation::Json jsonValue() const;
  friend bool operator==(const ComputerCaptureFailure&, const ComputerCaptureFailure&) = default;
};

}  // namespace wayfern
