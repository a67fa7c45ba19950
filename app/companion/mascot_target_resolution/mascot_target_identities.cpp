#include "app/companion/mascot_target_resolution/mascot_target_identities.hpp"

#include <array>
#include <utility>

namespace wayfern {

namespace {

using EvaluationTrigger = MascotTargetEvaluationTrigger;

constexpr std::array<std::pair<EvaluationTrigger, std::string_view>, 8> kTriggerTexts{{
    {EvaluationTrigger::frontmostApplicationChanged, "frontmost-application-changed"},
    {EvaluationTrigger::frontmostApplicationReaffirmed, "frontmost-application-reaffirmed"},
    {EvaluationTrigger::frontmostApplicationTerminated, "frontmost-application-terminated"},
    {EvaluationTrigger::focusedWindowChanged, "focused-window-changed"},
    {EvaluationTrigger::focusedWindowReaffirmed, "focused-window-reaffirmed"},
    {EvaluationTrigger::activeSpaceChanged, "active-space-changed"},
    {EvaluationTrigger::windowOrderingChanged, "window-ordering-changed"},
    {EvaluationTrigger::sourceFailure, "source-failure"},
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
