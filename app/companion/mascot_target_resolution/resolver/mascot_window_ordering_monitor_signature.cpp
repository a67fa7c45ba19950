#include "app/companion/mascot_target_resolution/resolver/mascot_window_ordering_monitor_signature.hpp"

namespace wayfern {
namespace {

// Only our own windows that the application knows and that are no attached surface count.
bool isPlainOwnWindow(MascotOwnedWindowClassificationSource& ownedWindows, WindowIdentity identity) {
  auto classification = ownedWindows.classify(identity);
  return classification && !classification->has_value();
}

}  // namespace

std::vector<WindowIdentity> visualOrderSignature(const OnScreenWindowOrderSnapshot& snapshot,
                                                 const MascotWindowEligibilityConfiguration& rules,
                                                 MascotOwnedWindowClassificationSource& ownedWindows) {
  std::vector<WindowIdentity> signature;
  for (const auto& candidate : snapshot.candidates) {
    const auto processID = candidate.identity.processID;
    if (rules.excludedProcessIDs.contains(processID)) continue;
    if (processID == rules.ownedProcessID && !isPlainOwnWindow(ownedWindows, candidate.identity)) continue;
    const double width = candidate.frame.rect.standardizedWidth();
    const double height = candidate.frame.rect.standardizedHeight();
    if (!candidate.isOnScreen || !(candidate.alpha > 0) || !(width > 0) || !(height > 0) ||
        !(width >= rules.minimumTargetWidth)) {
      continue;
    }
    signature.push_back(candidate.identity);
  }
  return signature;
}

}  // namespace wayfern
