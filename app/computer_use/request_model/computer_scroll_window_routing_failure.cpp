#include "app/computer_use/request_model/computer_scroll_window_routing_failure.hpp"

#include <fmt/format.h>

namespace wayfern {

using RoutingFailure = ComputerScrollWindowRoutingFailure;

RoutingFailure RoutingFailure::of(Case kind) {
  RoutingFailure failure;
  failure.kind = kind;
  return failure;
}

RoutingFailure RoutingFailure::inputCancelledAfter(bool eventSubmitted) {
  auto failure = of(Case::inputCancelled);
  failure.eventSubmitted = eventSubmitted;
  return failure;
}

RoutingFailure RoutingFailure::accessibility(Case kind, AccessibilityFailureCode code) {
  auto failure = of(kind);
  failure.accessibilityCode = code;
  return failure;
}

RoutingFailure RoutingFailure::postconditionFailed(ComputerFocusTheftEvidence evidence) {
  auto failure = of(Case::focusStealPreventionPostconditionFailed);
  failure.focusTheft = std::move(evidence);
  return failure;
}

std::string_view RoutingFailure::code() const {
  return kind == Case::inputCancelled ? "cancelled" : foundation::caseName(kind);
}

std::string RoutingFailure::describe() const {
  switch (kind) {
    case Case::syntheticFocusScopeBusy:
      return fmt::format("background input failed ({}): window {} of the process already holds the focus lease", code(),
                         activeWindowID);
    case Case::syntheticFocusEventCreationFailed:
      // With a status: the desktop refused to activate the window the focus was to go to.
      if (statusCode != 0) return fmt::format("the desktop refused to activate window {} (status {})", activeWindowID, statusCode);
      return fmt::format("background input failed ({})", code());
    case Case::focusStealPreventionPostconditionFailed:
      return fmt::format("background input failed ({}): process {} came to the front", code(), focusTheft.targetProcessID);
    default:
      if (statusCode != 0) return fmt::format("background input failed ({}, status {})", code(), statusCode);
      return fmt::format("background input failed ({})", code());
  }
}

bool RoutingFailure::isOutcomeUnknown() const {
  switch (kind) {
    case Case::inputCancelled: return eventSubmitted;
    case Case::focusStealPreventionPostconditionFailed:
    case Case::focusStealPreventionCancelled:
    case Case::focusStealPreventionDisabled:
    case Case::focusStealPreventionCompetingInputObserved: return true;
    default: return false;
  }
}

namespace {

template <class Integer>
foundation::Json integerArray(const std::vector<Integer>& values) {
  foundation::JsonArray array;
  array.reserve(values.size());
  for (const auto value : values) array.emplace_back(static_cast<std::int64_t>(value));
  return foundation::Json(std::move(array));
}

void appendFocusTheft(const ComputerFocusTheftEvidence& evidence, foundation::JsonObject& object) {
  object.insert_or_assign("targetProcessId", evidence.targetProcessID);
  object.insert_or_assign("observedNotificationCount", evidence.observedNotificationCount);
  object.insert_or_assign("observedSubtypes", integerArray(evidence.observedSubtypes));
  object.insert_or_assign("observedTargetProcessIds", integerArray(evidence.observedTargetProcessIDs));
  object.insert_or_assign("observedSubjectProcessIds", integerArray(evidence.observedSubjectProcessIDs));
  object.insert_or_assign("suppressedNotificationCount", evidence.suppressedNotificationCount);
  object.insert_or_assign("observedFocusTheftIds", integerArray(evidence.observedFocusTheftIDs));
  object.insert_or_assign("focusReleaseStatuses", integerArray(evidence.focusReleaseStatuses));
  object.insert_or_assign("releasedFocusTheftCount", evidence.releasedFocusTheftCount);
}

}  // namespace

foundation::Json RoutingFailure::jsonValue() const {
  foundation::JsonObject object{{"error", code()}};
  if (kind == Case::focusStealPreventionPostconditionFailed) appendFocusTheft(focusTheft, object);
  return foundation::Json(std::move(object));
}

void RoutingFailure::appendEvidence(foundation::JsonObject& object) const {
  switch (kind) {
    case Case::accessibilityTargetReadFailed:
    case Case::accessibilityFocusWriteFailed:
      object.insert_or_assign("code", accessibilityErrorName(accessibilityCode));
      break;
    case Case::accessibilityTargetAmbiguous: object.insert_or_assign("candidateCount", count); break;
    case Case::syntheticFocusProcessInspectionFailed: object.insert_or_assign("code", statusCode); break;
    case Case::syntheticFocusScopeBusy: object.insert_or_assign("activeWindowId", activeWindowID); break;
    case Case::focusStealPreventionPostconditionFailed: appendFocusTheft(focusTheft, object); break;
    default: break;
  }
}

}  // namespace wayfern
