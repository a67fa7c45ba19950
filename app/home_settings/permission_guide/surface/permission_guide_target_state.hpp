#pragma once
// What the guide's surface is attached to: one request at one settings window snapshot, a request that
// failed, or nothing.
#include <optional>
#include <variant>

#include "app/home_settings/permission_guide_request/permission_guide_target.hpp"
#include "app/home_settings/permission_guide/surface/permission_guide_surface_issue.hpp"
#include "app/home_settings/permission_guide/surface/permission_guide_surface_transition_error.hpp"
#include "app/windows/observation_model/observation_cases.hpp"

namespace wayfern {

struct PermissionGuideTargetState {
  OBSERVATION_CASE(targeted, PermissionGuideTarget target;);
  OBSERVATION_CASE(failed, PermissionGuideRequestID requestID; PermissionGuideSurfaceIssue issue;);
  OBSERVATION_CASE(inactive, );
  OBSERVATION_CASES(PermissionGuideTargetState, targeted, failed, inactive);

  // The targeted or failed request; none while inactive.
  std::optional<PermissionGuideRequestID> requestID() const {
    if (const auto* current = std::get_if<targeted>(&value)) return current->target.requestID;
    if (const auto* current = std::get_if<failed>(&value)) return current->requestID;
    return std::nullopt;
  }
  PermissionGuideTargetPhase phase() const {
    if (std::holds_alternative<targeted>(value)) return PermissionGuideTargetPhase::targeted;
    if (std::holds_alternative<failed>(value)) return PermissionGuideTargetPhase::failed;
    return PermissionGuideTargetPhase::inactive;
  }
};

}  // namespace wayfern
