#pragma once
// Every way a presentation step of the companion panel's presenter can fail; commandID names the
// directive being applied.
#include <cstdint>
#include <optional>
#include <variant>

#include "app/companion/model/gate/companion_attachment_execution_gate_failure.hpp"
#include "app/companion/model/presentation/companion_fullscreen_tile_failure.hpp"
#include "app/companion/model/presentation/companion_panel_interaction.hpp"
#include "app/companion/model/presentation/companion_presentation_state.hpp"
#include "app/companion/model/presentation/companion_presentation_target_progression.hpp"
#include "app/companion/model/presentation/companion_window_ordering_failure.hpp"
#include "app/shared_values/surface_attachment_error.hpp"
#include "app/shared_values/surface_command.hpp"
#include "app/shared_values/surface_directive.hpp"
#include "app/windows/observation_model/desktop_topology.hpp"
#include "app/windows/observation_model/global_coordinates.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_observation_source_error.hpp"

namespace wayfern {

struct CompanionPresentationFailure {
  OBSERVATION_CASE(managedDisplay, WindowManagedDisplayFailure failure;);
  OBSERVATION_CASE(displayTopology, DisplayTopologyError error;);
  OBSERVATION_CASE(executionGate, SurfaceCommandID commandID; CompanionAttachmentExecutionGateFailure failure;);
  OBSERVATION_CASE(commandOrder, SurfaceCommandOrderError error;);
  OBSERVATION_CASE(attachment, SurfaceCommandID commandID; SurfaceAttachmentError failure;);
  OBSERVATION_CASE(targetProgression, SurfaceCommandID commandID; CompanionPresentationTargetProgressionFailure failure;);
  OBSERVATION_CASE(unsupportedLayer, SurfaceCommandID commandID; SurfaceLayerIntent actual = SurfaceLayerIntent::normal;);
  OBSERVATION_CASE(unsupportedInteraction, SurfaceCommandID commandID;);
  OBSERVATION_CASE(applicationNotReady, SurfaceCommandID commandID;);
  OBSERVATION_CASE(interactionHandlerMissing, SurfaceCommandID commandID;);
  OBSERVATION_CASE(pointerPassthroughMonitorRegistration, SurfaceCommandID commandID;
                   CompanionPanelPointerMonitorRegistrationFailure failure =
                       CompanionPanelPointerMonitorRegistrationFailure::local;);
  OBSERVATION_CASE(visiblePanelMissing, SurfaceCommandID commandID;);
  OBSERVATION_CASE(windowOrdering, SurfaceCommandID commandID; CompanionWindowOrderingFailure failure;);
  OBSERVATION_CASE(framePostconditionMismatch, SurfaceCommandID commandID; AppKitGlobalRect expected;
                   AppKitGlobalRect actual;);
  OBSERVATION_CASE(visibilityPostconditionMismatch, SurfaceCommandID commandID; bool expected = false;
                   bool actual = false;);
  OBSERVATION_CASE(windowLevelPostconditionMismatch, SurfaceCommandID commandID; std::int64_t expected = 0;
                   std::int64_t actual = 0;);
  OBSERVATION_CASE(panelBecameMainOrTargetWasLost, SurfaceCommandID commandID;);
  OBSERVATION_CASE(desktopInteractionPanelNotVisible, std::int64_t windowNumber = 0;);
  OBSERVATION_CASE(desktopInteractionModeMismatch, CompanionPresentationMode actual = CompanionPresentationMode::fullscreenTile;);
  OBSERVATION_CASE(contentWidthPanelMissing,
                   CompanionPresentationMode expectedMode = CompanionPresentationMode::desktopAttachment;);
  OBSERVATION_CASE(contentWidthModeMismatch, CompanionPresentationMode expected = CompanionPresentationMode::desktopAttachment;
                   CompanionPresentationMode actual = CompanionPresentationMode::fullscreenTile;);
  OBSERVATION_CASE(visibleContentWidthInvalid, CompanionPresentationMode mode = CompanionPresentationMode::desktopAttachment;
                   double actual = 0;);
  OBSERVATION_CASE(desktopAttachmentBlockedByFullscreenTile, SurfaceCommandID commandID;
                   CompanionFullscreenTileExitState exitState = CompanionFullscreenTileExitState::active;);
  OBSERVATION_CASE(fullscreenTileExitExecutionGate, CompanionAttachmentExecutionGateFailure failure;);
  OBSERVATION_CASE(desktopKeyFocusPostconditionMismatch, std::int64_t windowNumber = 0; bool isKeyWindow = false;
                   bool isMainWindow = false;);
  // commandID: none when no directive is involved.
  OBSERVATION_CASE(fullscreenTile, std::optional<SurfaceCommandID> commandID; CompanionFullscreenTileFailure failure;);
  OBSERVATION_CASE(fullscreenTileEntryCleanup, SurfaceCommandID commandID; CompanionFullscreenTileFailure entryFailure;
                   CompanionFullscreenTileFailure cleanupFailure;);
  OBSERVATION_CASE(desktopInteractionPanelMissing, );
  OBSERVATION_CASES_OUT_OF_LINE(CompanionPresentationFailure, managedDisplay, displayTopology, executionGate,
                                commandOrder, attachment, targetProgression, unsupportedLayer, unsupportedInteraction,
                                applicationNotReady, interactionHandlerMissing, pointerPassthroughMonitorRegistration,
                                visiblePanelMissing, windowOrdering, framePostconditionMismatch,
                                visibilityPostconditionMismatch, windowLevelPostconditionMismatch,
                                panelBecameMainOrTargetWasLost, desktopInteractionPanelNotVisible,
                                desktopInteractionModeMismatch, contentWidthPanelMissing, contentWidthModeMismatch,
                                visibleContentWidthInvalid, desktopAttachmentBlockedByFullscreenTile,
                                fullscreenTileExitExecutionGate, desktopKeyFocusPostconditionMismatch, fullscreenTile,
                                fullscreenTileEntryCleanup, desktopInteractionPanelMissing);
};

// Whether the failure is the window server's answer for a target window that no longer exists: the panel
// could not be ordered above it, or the server could tell no display for it (on X11 a window gone gives
// no geometry to place). Its close, or its process's end, is then on its way from the observation.
bool presentationFoundTheTargetGone(const CompanionPresentationFailure& failure);
// Whether the failure is a tile asked for a target no longer in full screen: the snapshot that asked for
// it came before the window left full screen (on a slow machine the person may leave it while the tile is
// still being made), and the observation's next one shows the window as it is now.
bool presentationFoundTheTargetWindowed(const CompanionPresentationFailure& failure);

}  // namespace wayfern
