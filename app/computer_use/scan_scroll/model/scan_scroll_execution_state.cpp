#include "app/computer_use/scan_scroll/model/scan_scroll_execution_state.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace wayfern {
namespace {

using State = MacOSComputerScanScrollExecutionState;

constexpr std::array<std::string_view, 5> kDisplacementEvidenceKinds = {
    "accessibilityScrollPosition", "registeredTranslation", "verifiedInteriorTranslation",
    "accessibilityTextTranslation", "observedTextTranslation"};

// Three decimals, halves away from zero.
double roundedToThousandths(double value) { return std::round(value * 1000) / 1000; }

foundation::JsonArray evidenceIntegerArray(const std::vector<std::int64_t>& values) {
  foundation::JsonArray array;
  for (const auto value : values) array.emplace_back(static_cast<long long>(value));
  return array;
}

}  // namespace

State::MacOSComputerScanScrollExecutionState(const MacOSComputerScanScrollPage& firstPage)
    : possibleGap(firstPage.accessibilityTruncated),
      visualMeasurementApplicable(firstPage.regionPNG.has_value()),
      initialSurfaceIDs(firstPage.surfaceWindowIDs()) {
  if (firstPage.accessibilityTruncated) incompleteObservationPages.push_back(1);
}

void State::recordVerifiedScroll(std::optional<double> visualTranslation, double regionHeight) {
  if (scrollsPerformed != verifiedScrolls + 1 || !visualTranslation || !std::isfinite(*visualTranslation) ||
      !(regionHeight > 0)) {
    return;
  }
  verifiedScrollViewports += std::abs(*visualTranslation) / regionHeight;
  verifiedScrolls += 1;
}

void State::recordMovementEvidence(std::optional<bool> verdict, const std::string& kind) {
  std::string_view status;
  if (verdict == false &&
      std::find(kDisplacementEvidenceKinds.begin(), kDisplacementEvidenceKinds.end(), kind) != kDisplacementEvidenceKinds.end()) {
    observedMovements += 1;
    status = "displacementObserved";
  } else if (verdict == true) {
    status = "unchanged";
  } else if (!verdict) {
    status = "unknown";
  } else {
    status = "contentChanged";
  }
  movementEvidence.push_back(foundation::JsonObject{
      {"attempt", static_cast<long long>(scrollAttempts)},
      {"status", status},
      {"source", kind},
  });
}

foundation::Json State::observationEvidence(bool includesContinuationAnchor) const {
  const auto unobserved = std::max<std::int64_t>(scrollAttempts - static_cast<std::int64_t>(movementEvidence.size()), 0);
  foundation::JsonObject visualRegistration{{"status", visualMeasurementApplicable ? "applicable" : "notApplicable"}};
  if (visualMeasurementApplicable) {
    const double viewports = roundedToThousandths(verifiedScrollViewports);
    visualRegistration.emplace("contiguousRegisteredScrolls", static_cast<long long>(verifiedScrolls));
    visualRegistration.emplace("verifiedScrollViewports", viewports);
    visualRegistration.emplace("verifiedSpanViewports", viewports + 1);
    visualRegistration.emplace("measurementComplete", verifiedScrolls == scrollAttempts);
  } else {
    for (const char* key : {"contiguousRegisteredScrolls", "verifiedScrollViewports", "verifiedSpanViewports",
                            "measurementComplete"}) {
      visualRegistration.emplace(key, nullptr);
    }
  }
  foundation::JsonObject evidence{
      {"includesContinuationAnchor", includesContinuationAnchor},
      {"reducedSteps", static_cast<long long>(reducedSteps)},
      {"scrollPointRecovery", foundation::JsonObject{{"scopeExpanded", false}, {"attempts", pointRecoveryEvidence}}},
      {"actions", foundation::JsonObject{
                      {"attempted", static_cast<long long>(scrollAttempts)},
                      {"deliveryConfirmed", static_cast<long long>(scrollsPerformed)},
                      {"deliveryOutcomeUnknown", static_cast<long long>(std::max<std::int64_t>(scrollAttempts - scrollsPerformed, 0))},
                  }},
      {"movement", foundation::JsonObject{
                       {"displacementsObserved", static_cast<long long>(observedMovements)},
                       {"observations", movementEvidence},
                       {"unobservedAttempts", static_cast<long long>(unobserved)},
                   }},
      {"text", foundation::JsonObject{
                   {"transitions", textTransitions},
                   {"incompleteObservationPages", evidenceIntegerArray(incompleteObservationPages)},
               }},
      {"visualRegistration", std::move(visualRegistration)},
  };
  if (anchorVerification) evidence.emplace("anchorVerification", *anchorVerification);
  if (startEvidence) evidence.emplace("start", *startEvidence);
  return evidence;
}

}  // namespace wayfern
