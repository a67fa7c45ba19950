#pragma once
// What the user does to the companion panel, as the panel reports it to the presenter's interaction handler
// and the presenter passes it on to the presentation coordinator.
#include <variant>

#include "app/windows/observation_model/global_coordinates.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

// The pointer's total displacement since a drag began: width positive to the right, height positive
// downwards.
struct CompanionPanelTranslation {
  double width = 0;
  double height = 0;
  friend bool operator==(const CompanionPanelTranslation&, const CompanionPanelTranslation&) = default;
};

// local: events sent to this application; global: events sent to other applications. A drag installs both.
FOUNDATION_NAMED_ENUM(CompanionMouseUpRecoveryMonitorKind, local, global);

// Which of the two monitors that let pointer events through the panel's shadow margin did not register.
FOUNDATION_NAMED_ENUM(CompanionPanelPointerMonitorRegistrationFailure, local, global);

struct CompanionPanelDragStartFailure {
  OBSERVATION_CASE(mouseUpRecoveryMonitorUnavailable, CompanionMouseUpRecoveryMonitorKind kind;);
  OBSERVATION_CASE(panelWindowUnavailable, );
  OBSERVATION_CASES(CompanionPanelDragStartFailure, mouseUpRecoveryMonitorUnavailable, panelWindowUnavailable);
};

struct CompanionPanelInteraction {
  OBSERVATION_CASE(dragBegan, AppKitGlobalRect panelFrame;);
  // Reported only when the translation differs from the previous one.
  OBSERVATION_CASE(dragChanged, CompanionPanelTranslation translation;);
  OBSERVATION_CASE(dragEnded, CompanionPanelTranslation finalTranslation;);
  OBSERVATION_CASE(dragStartFailed, CompanionPanelDragStartFailure failure;);
  OBSERVATION_CASE(clicked, );
  OBSERVATION_CASE(becameKey, );
  OBSERVATION_CASE(closeRequested, );
  OBSERVATION_CASE(fullscreenTileExitBegan, );
  OBSERVATION_CASES(CompanionPanelInteraction, dragBegan, dragChanged, dragEnded, dragStartFailed, clicked, becameKey,
                    closeRequested, fullscreenTileExitBegan);
};

}  // namespace wayfern
