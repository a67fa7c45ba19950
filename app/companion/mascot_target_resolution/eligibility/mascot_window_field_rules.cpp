#include "app/companion/mascot_target_resolution/eligibility/mascot_window_field_rules.hpp"

#include "app/companion/mascot_target_resolution/eligibility/mascot_window_eligibility_policy.hpp"

namespace wayfern {

namespace {

using Reason = MascotWindowIneligibilityReason;

// nullopt for any of this application's windows that is no attached surface (it goes on like any other).
std::optional<Reason> ownedWindowRejection(WindowIdentity identity, MascotOwnedWindowClassificationSource& owned) {
  if (identity.processID != owned.processID()) {
    return Reason::ownedWindowClassificationUnavailable{
        MascotOwnedWindowClassificationUnavailability::processMismatch{owned.processID(), identity.processID}};
  }
  auto kind = owned.classify(identity);
  if (!kind) return Reason::ownedWindowClassificationUnavailable{std::move(kind).error()};
  if (*kind) return Reason::ownedAttachedSurface{**kind};
  return std::nullopt;
}

}  // namespace

std::optional<Reason> fieldRuleRejection(const OnScreenWindowCandidate& candidate,
                                         const MascotWindowEligibilityConfiguration& configuration,
                                         MascotOwnedWindowClassificationSource& owned) {
  const std::int32_t processID = candidate.identity.processID;
  if (configuration.excludedProcessIDs.contains(processID)) return Reason::excludedProcess{processID};
  if (processID == configuration.ownedProcessID) {
    if (auto rejection = ownedWindowRejection(candidate.identity, owned)) return rejection;
  }
  if (!candidate.isOnScreen) return Reason::notOrderedOnScreen{};
  // Written so that a NaN alpha or size fails too.
  if (!(candidate.alpha > 0)) return Reason::transparent{candidate.alpha};
  const double width = candidate.frame.rect.standardizedWidth();
  if (!(width > 0) || !(candidate.frame.rect.standardizedHeight() > 0)) return Reason::emptyBounds{};
  if (width < configuration.minimumTargetWidth) {
    return Reason::narrowerThanLayoutMinimum{width, configuration.minimumTargetWidth};
  }
  return std::nullopt;
}

bool liesOnADisplay(const AppKitGlobalRect& frame, const DesktopTopology& topology) {
  for (const auto& display : topology.displays) {
    const auto shared = frame.rawValue.intersection(display.frame.rawValue);
    if (shared && shared->width > 0 && shared->height > 0) return true;
  }
  return false;
}

}  // namespace wayfern
