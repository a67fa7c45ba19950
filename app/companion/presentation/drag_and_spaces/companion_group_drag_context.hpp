#pragma once
// A drag of the companion panel's header, which moves the panel and its target window as one group: the
// panel follows the pointer at once, the target follows through one move at a time.
// Translations grow downwards, global frames upwards.
#include "app/companion/model/presentation/companion_panel_interaction.hpp"
#include "app/windows/observation_model/global_coordinates.hpp"

namespace wayfern {

struct CompanionGroupDragContext {
  AppKitGlobalRect baseFrame;           // the target's frame when the drag began
  AppKitGlobalRect baseCompanionFrame;  // the panel's frame when the drag began, as the panel reported it
  AppKitGlobalRect appliedFrame;        // the target frame last acknowledged by the window operator
  CompanionPanelTranslation latestTranslation;
  CompanionPanelTranslation submittedTranslation;  // carried by the last target move submitted
  CompanionPanelTranslation resolvedTranslation;   // how far the target really moved, from `appliedFrame`
  bool hasAppliedTargetMovement = false;
  bool hasEnded = false;  // the last report was the end of the drag

  static CompanionGroupDragContext began(const AppKitGlobalRect& targetFrame, const AppKitGlobalRect& panelFrame);

  // Every translation reported so far has gone to the target (compared exactly).
  bool isLatestTranslationSubmitted() const { return latestTranslation == submittedTranslation; }

  // Where the panel goes: after the last acknowledged move, with nothing newer waiting, by how far the
  // target really moved, so the two stay aligned when the window manager placed the target elsewhere;
  // otherwise with the pointer.
  CompanionPanelTranslation presentedTranslation(bool isTargetMoveInFlight) const;
  AppKitGlobalRect dragFrame(bool isTargetMoveInFlight) const;

  // The target's frame for the newest translation.
  AppKitGlobalRect requestedTargetFrame() const;

  // After the operator acknowledged `frame`: the applied frame and the translation it amounts to.
  CompanionGroupDragContext acknowledging(const AppKitGlobalRect& frame) const;

  friend bool operator==(const CompanionGroupDragContext&, const CompanionGroupDragContext&) = default;
};

}  // namespace wayfern
