#pragma once
// The running account of one scan: pages accepted, scrolls tried and delivered, why it stopped, and the
// evidence lists that explain every attempt. A value: the scan owns the one copy and passes it in-out.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/computer_use/request_model/computer_keyboard_request.hpp"
#include "app/computer_use/request_model/computer_scan_scroll_result.hpp"
#include "app/computer_use/scan_scroll/model/scan_scroll_page.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

struct MacOSComputerScanScrollExecutionState {
  std::int64_t pages = 1;  // the first page included
  std::int64_t scrollsPerformed = 0;
  std::int64_t scrollAttempts = 0;
  ComputerScanScrollStopReason stopReason = ComputerScanScrollStopReason::maximumScrollsReached;
  bool possibleGap = false;  // text may be missing between pages
  std::optional<foundation::Json> partialFailure;
  double verifiedScrollViewports = 0;  // over the contiguous registered scrolls
  std::int64_t verifiedScrolls = 0;
  std::int64_t reducedSteps = 0;
  std::int64_t confirmedUnchangedObservations = 0;
  std::int64_t observedMovements = 0;
  std::vector<foundation::Json> movementEvidence;
  std::vector<foundation::Json> textTransitions;
  std::vector<std::int64_t> incompleteObservationPages;
  bool visualMeasurementApplicable = false;
  std::optional<foundation::Json> anchorVerification;
  std::optional<foundation::Json> startEvidence;
  std::int64_t positioningScrolls = 0;  // count against the scan's maximum scrolls
  std::optional<ComputerPointerPoint> scrollPoint;
  std::optional<ComputerPointerPoint> confirmedScrollPoint;
  std::vector<foundation::Json> pointRecoveryEvidence;
  std::set<std::uint32_t> initialSurfaceIDs;

  explicit MacOSComputerScanScrollExecutionState(const MacOSComputerScanScrollPage& firstPage);

  // Adds one registered scroll of `visualTranslation` points to the viewport measure, only while every
  // delivered scroll so far was registered.
  void recordVerifiedScroll(std::optional<double> visualTranslation, double regionHeight);
  // Judges one attempt from `unchangedVerdict` and the evidence kind behind it.
  void recordMovementEvidence(std::optional<bool> verdict, const std::string& kind);
  foundation::Json observationEvidence(bool includesContinuationAnchor) const;
  friend bool operator==(const MacOSComputerScanScrollExecutionState&, const MacOSComputerScanScrollExecutionState&) = default;
};

}  // namespace wayfern
