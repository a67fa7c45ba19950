#include "app/computer_use/scan_scroll/loop/scan_scroll_support.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace wayfern {

std::pair<std::int32_t, std::int32_t> wheelStep(ComputerSearchDirection direction, double distance) {
  constexpr double kLargest = std::numeric_limits<std::int32_t>::max();
  const double rounded = std::isnan(distance) ? 1 : std::round(distance);
  const auto n = static_cast<std::int32_t>(std::clamp(rounded, 1.0, kLargest));
  switch (direction) {
    case ComputerSearchDirection::up: return {0, -n};
    case ComputerSearchDirection::down: return {0, n};
    case ComputerSearchDirection::left: return {-n, 0};
    case ComputerSearchDirection::right: return {n, 0};
  }
  return {0, n};
}

ComputerScanScrollFailure positioningInterruption(std::string_view error, const std::optional<foundation::Json>& cause,
                                                  std::int64_t positioningAttempts, std::int64_t positioningScrolls) {
  ComputerScanScrollFailure failure;
  failure.kind = ComputerScanScrollFailure::Case::interrupted;
  failure.progress = foundation::JsonObject{
      {"error", std::string(error)},
      {"phase", "positioning"},
      {"positioningAttempts", positioningAttempts},
      {"positioningScrolls", positioningScrolls},
      {"collectionScrolls", 0},
      {"decisionRequired", true},
      {"cause", cause.value_or(foundation::Json(nullptr))},
      {"existingObservationsInvalidated", false},
      {"availableNextSteps", foundation::JsonArray{"reuseExistingObservation", "chooseAnotherObservedBoundary", "readCurrentRegion"}},
  };
  return failure;
}

ComputerScanScrollFailure withStartSummary(ComputerScanScrollFailure failure, std::int64_t positioningScrolls) {
  if (positioningScrolls <= 0) return failure;
  auto rendering = failure.jsonValue();
  auto* object = rendering.ifObject();
  if (object == nullptr) return failure;
  std::string message = "Reached the requested start after " + std::to_string(positioningScrolls) + " positioning scroll" +
                        (positioningScrolls == 1 ? "" : "s") + "; collection then stopped.";
  if (const auto* reason = rendering.findString("reason"); reason != nullptr && !reason->empty()) message += " " + *reason;
  (*object)["reason"] = std::move(message);
  ComputerScanScrollFailure reworded;
  reworded.kind = ComputerScanScrollFailure::Case::interrupted;
  reworded.progress = std::move(rendering);
  return reworded;
}

foundation::Json savedPageSummary(const foundation::Json& object) {
  const auto* members = object.ifObject();
  if (members == nullptr) return object;
  auto copy = *members;
  copy.erase("text");
  return copy;
}

}  // namespace wayfern
