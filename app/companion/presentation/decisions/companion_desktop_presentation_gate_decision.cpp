#include "app/companion/presentation/decisions/companion_desktop_presentation_gate_decision.hpp"

#include <utility>

namespace wayfern {

CompanionDesktopPresentationGateDecision CompanionDesktopPresentationGateDecision::decide(
    CompanionFullscreenTileExitState exitState,
    const std::optional<std::chrono::system_clock::time_point>& windowedGeometryObservedAt) {
  switch (exitState) {
    case CompanionFullscreenTileExitState::inactive:
      return proceed{};
    case CompanionFullscreenTileExitState::active:
      if (windowedGeometryObservedAt) return initiateFromStableWindowedTargetEvidence{*windowedGeometryObservedAt};
      return awaitStableWindowedTargetEvidence{};
    case CompanionFullscreenTileExitState::systemExitPending:
      return beginFullscreenExitResolution{};
  }
  std::unreachable();
}

}  // namespace wayfern
