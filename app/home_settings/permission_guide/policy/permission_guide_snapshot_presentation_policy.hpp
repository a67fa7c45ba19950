#pragma once
// Turns one snapshot of the settings window, and whether the settings application is active, into the
// guide's decision. The facts are read in a fixed order (lifecycle, space phase, visibility, geometry)
// and the first that decides ends it; the full-screen fact plays no part. Pure; any thread.
#include <expected>
#include <span>

#include "app/home_settings/permission_guide/policy/permission_guide_snapshot_presentation_decision.hpp"
#include "app/home_settings/permission_guide/policy/permission_guide_snapshot_presentation_failure.hpp"
#include "app/windows/observation_model/window_snapshot.hpp"

namespace wayfern {

struct PermissionGuideSnapshotPresentationPolicy {
  std::expected<PermissionGuideSnapshotPresentationDecision, PermissionGuideSnapshotPresentationFailure> decision(
      const WindowSnapshot& snapshot, bool isTargetApplicationActive) const;

  // Of conflicting geometries, the one candidate with window-server evidence, else the one candidate
  // (among all) with authoritative evidence; otherwise a `factConflict` of kind geometry for `identity`.
  std::expected<WindowGeometry, PermissionGuideSnapshotPresentationFailure> resolveConflictedGeometry(
      std::span<const WindowFactCandidate<WindowGeometry>> candidates, const WindowIdentity& identity) const;

  friend bool operator==(const PermissionGuideSnapshotPresentationPolicy&,
                         const PermissionGuideSnapshotPresentationPolicy&) = default;
};

}  // namespace wayfern
