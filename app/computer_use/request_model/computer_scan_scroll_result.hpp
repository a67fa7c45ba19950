#pragma once
// What a scan of a scrollable region returns, or why it failed as a whole.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/computer_use/request_model/computer_capture.hpp"
#include "app/computer_use/request_model/computer_inspect_failure.hpp"
#include "app/computer_use/request_model/computer_pointer_routing_failure.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(ComputerScanScrollStopReason, timeout, cancelled, maximumScrollsReached, boundaryReached,
                      movementUnverified, pageUnstable, observationFailed, surfaceChanged, captureFailed)
FOUNDATION_NAMED_ENUM(ComputerScanScrollStatus, read, moved, unchanged, atBoundary, outcomeUnknown)
FOUNDATION_NAMED_ENUM(ComputerScanScrollUnknownReason, notAttempted, movementNotObserved, pageUnstable, observationFailed,
                      surfaceChanged, captureFailed)
FOUNDATION_NAMED_ENUM(ComputerScanScrollBoundary, top, bottom, left, right, none, unknown)

// The model-facing sentence for a boundary reached.
std::string_view atBoundaryDescription(ComputerScanScrollBoundary boundary);

// Inserts each member of `source` into `target`, replacing members of the same name.
void mergeJSONObjectMembers(const foundation::JsonObject& source, foundation::JsonObject& target);

struct ComputerScanScrollPageRecord {
  std::int64_t textOffset = 0;
  std::int64_t textLength = 0;
  std::optional<std::string> imagePath;
  std::string continuity;  // "unknown" marks a join that is not confirmed
  std::int64_t pageNumber = 0;
  friend bool operator==(const ComputerScanScrollPageRecord&, const ComputerScanScrollPageRecord&) = default;
};

struct ComputerScanScrollResult {
  std::int64_t scrollsPerformed = 0;
  std::string text;
  std::optional<std::string> textFile;
  std::optional<std::int64_t> nextOffset;
  std::int64_t totalCharacters = 0;
  ComputerScanScrollStatus status = ComputerScanScrollStatus::read;
  std::optional<ComputerScanScrollBoundary> boundary;
  std::optional<bool> moreContent;
  std::optional<ComputerScanScrollUnknownReason> unknownReason;
  bool textIncomplete = false;  // carried, not rendered
  std::vector<ComputerScanScrollPageRecord> pageRecords;
  std::optional<std::string> observationError;
  ComputerScanScrollStopReason stopReason = ComputerScanScrollStopReason::boundaryReached;
  std::int64_t screens = 0;
  std::vector<foundation::Json> overlapCorrections;
  std::optional<std::string> continuation;
  std::optional<std::string> evidencePath;
  std::int64_t elapsedMilliseconds = 0;
  std::optional<std::string> continuationUnavailable;
  std::optional<foundation::Json> timings;
  std::optional<foundation::Json> visuals;
  std::optional<foundation::Json> coverageMeasurement;
  std::optional<foundation::Json> observationEvidence;
  std::optional<foundation::Json> regionExecution;
  std::optional<std::string> textScope;
  std::vector<foundation::Json> textIssues;  // carried, not rendered

  foundation::Json jsonValue() const;
  friend bool operator==(const ComputerScanScrollResult&, const ComputerScanScrollResult&) = default;
};

struct ComputerScanScrollFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, observationFailed, invalidContinuation, inspection, capture, pointer, interrupted,
                               artifactDirectoryUnavailable, artifactWriteFailed);
  Case kind = Case::artifactWriteFailed;
  std::string code;                                 // observationFailed, invalidContinuation
  std::optional<ComputerInspectFailure> inspection;
  std::optional<ComputerCaptureFailure> capture;
  std::optional<ComputerPointerFailure> pointer;
  std::optional<foundation::Json> progress;         // interrupted: returned as is

  foundation::Json jsonValue() const;
  friend bool operator==(const ComputerScanScrollFailure&, const ComputerScanScrollFailure&) = default;
};

}  // namespace wayfern
