#include "app/companion/mascot_target_resolution/mascot_target_identities.hpp"

#include <array>
#include <utility>

namespace wayfern {

namespace {

using Trigger = MascotTargetEvaluationTrigger;

constexpr std::array<std::pair<Trigger, std::string_view>, 8> kTriggerTexts{{
    {Trigger::frontmostApplicationChanged, "frontmost-application-changed"},
    {Trigger::frontmostApplicationReaffirmed, "frontmost-application-reaffirmed"},
    {Trigger::frontmostApplicationTerminated, "frontmost-application-terminated"},
    {Trigger::focusedWindowChanged, "focused-window-changed"},
    {Trigger::focusedWindowReaffirmed, "focused-window-reaffirmed"},
    {Trigger::activeSpaceChanged, "active-space-changed"},
    {Trigger::windowOrderingChanged, "window-ordering-changed"},
    {Trigger::sourceFailure, "source-failure"},
}};

}  // namespace

std::string_view rawValueOf(MascotTargetEvaluationTrigger trigger) {
  for (const auto& [candidate, text] : kTriggerTexts) {
    if (candidate == trigger) return text;
  }
  std::unreachable();
}

std::optional<MascotTargetEvaluationTrigger> mascotTargetEvaluationTrigger(std::string_view rawValue) {
  for (const auto& [trigger, text] : kTriggerTexts) {
    if (text == rawValue) return trigger;
  }
  return std::nullopt;
}

bool isValidEvaluationSuccessor(const MascotTargetEvaluationID& current, const MascotTargetEvaluationID& next) {
  if (next.scopeID != current.scopeID || next.sequence < current.sequence) return false;
  const bool sameRawValue = next.rawValue == current.rawValue;
  return next.sequence == current.sequence ? sameRawValue : !sameRawValue;
}

}  // namespace wayfern
