#pragma once
// Readable expectations over eligibility results for tests: rejections as (window, reason) pairs and the
// confirmed window of a decision.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app/companion/mascot_target_resolution/mascot_window_eligibility_results.hpp"

namespace wayfern::testing {

inline MascotRejectedWindowCandidate rejected(std::uint32_t windowID, std::int32_t processID,
                                              MascotWindowIneligibilityReason reason) {
  return {{windowID, processID}, std::move(reason)};
}

// The window a decision confirms; nullopt for every other case.
inline std::optional<WindowIdentity> confirmedWindow(const MascotWindowEligibilityDecision& decision) {
  const auto* confirmed = std::get_if<MascotWindowEligibilityDecision::confirmed>(&decision.value);
  if (confirmed == nullptr) return std::nullopt;
  return confirmed->candidate.orderingCandidate.identity;
}

// nullptr when the decision confirms no window.
inline const MascotEligibleWindowCandidate* confirmedCandidate(const MascotWindowEligibilityDecision& decision) {
  const auto* confirmed = std::get_if<MascotWindowEligibilityDecision::confirmed>(&decision.value);
  return confirmed == nullptr ? nullptr : &confirmed->candidate;
}

}  // namespace wayfern::testing
