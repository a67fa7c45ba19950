#pragma once
// Why one interaction with the companion panel failed. Never terminal: the coordinator records the last
// one and keeps running.
#include <variant>

#include "app/companion/model/presentation/companion_panel_interaction.hpp"
#include "app/companion/model/presentation/companion_presentation_failure.hpp"
#include "app/companion/model/target_work/companion_target_activation.hpp"
#include "app/companion/model/target_work/companion_target_main_window.hpp"
#include "app/companion/presentation/drag_and_spaces/companion_group_drag_failure.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

// dragStart: the panel could not begin a drag; targetMainWindowReading, activation, presentation: the
// steps of the activation after a click; drag: a group drag failed; presentationNotVisible: a click or
// drag while the companion is not visible; fullscreenTileDragUnsupported: a drag of a full-screen tile;
// snapshotUnavailable: a click or drag with no usable snapshot; closeRequestHandlerMissing: a close was
// due and nobody takes it.
#define COMPANION_INTERACTION_FAILURE_CASES                           \
  ((dragStart, CompanionPanelDragStartFailure))                       \
  ((targetMainWindowReading, CompanionTargetMainWindowReadingFailure)) \
  ((activation, CompanionTargetActivationFailure))                    \
  ((presentation, CompanionPresentationFailure))                      \
  ((drag, CompanionGroupDragFailure))                                 \
  ((presentationNotVisible))                                          \
  ((fullscreenTileDragUnsupported))                                   \
  ((snapshotUnavailable))                                             \
  ((closeRequestHandlerMissing))

class CompanionInteractionFailure {
 public:
  using Payload = std::variant<std::monostate, CompanionPanelDragStartFailure, CompanionTargetMainWindowReadingFailure,
                               CompanionTargetActivationFailure, CompanionPresentationFailure,
                               CompanionGroupDragFailure>;
  FOUNDATION_FAILURE_CASES(CompanionInteractionFailure, COMPANION_INTERACTION_FAILURE_CASES);
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME
};

}  // namespace wayfern
