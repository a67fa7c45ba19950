#include <gdk/gdk.h>

#include <utility>

#include "app/owned_windows/primary_button_state.hpp"
#include "app/companion/panels/companion_presenter/companion_panel_framing.hpp"
#include "app/companion/panels/companion_presenter/macos_companion_presenter.hpp"

namespace wayfern {
namespace {

using Failure = CompanionPresentationFailure;

bool isVisible(const MacOSCompanionPanel& panel) { return panel.window().read().isVisible; }

}  // namespace

std::expected<std::optional<CompanionDisplayViewport>, CompanionPresentationFailure>
MacOSCompanionPresenter::resolveDisplayViewport(const CompanionSurfaceDirective& directive,
                                                CompanionPresentationMode mode) const {
  if (mode == CompanionPresentationMode::fullscreenTile) return std::nullopt;
  const auto displayID = services_.managedDisplaySource->managedDisplayID(directive.target.snapshotToken.identity);
  if (!displayID) return std::unexpected(Failure::managedDisplay{displayID.error()});
  const auto topology = services_.topologyProvider->currentTopology();
  if (!topology) return std::unexpected(Failure::displayTopology{topology.error()});
  for (const DisplayGeometry& display : topology->displays) {
    if (display.displayID == *displayID) {
      return CompanionDisplayViewport{directive.layout.frame.rawValue, display.frame.rawValue};
    }
  }
  return std::unexpected(Failure::managedDisplay{WindowManagedDisplayFailure::displayNotInTopology{*displayID}});
}

CompanionPresentationStep MacOSCompanionPresenter::showPanel(const CompanionSurfaceDirective& directive,
                                                             CompanionPresentationMode mode) {
  const SurfaceCommandID& commandID = directive.commandID;
  if (gdk_display_get_default() == nullptr) return std::unexpected(Failure::applicationNotReady{commandID});
  if (!interactionHandler_) return std::unexpected(Failure::interactionHandlerMissing{commandID});
  auto viewport = resolveDisplayViewport(directive, mode);
  if (!viewport) return std::unexpected(std::move(viewport).error());
  const bool onDisplay = !isParked(*viewport);

  std::unique_ptr<MacOSCompanionPanel> made;
  if (!owned_) {
    auto panel = makePanel(directive, mode, *viewport);
    if (!panel) return std::unexpected(std::move(panel).error());
    made = std::move(*panel);
    if (auto levelled = applyLevelAndAppearance(*made, directive); !levelled) {
      return std::unexpected(std::move(levelled).error());
    }
    if (onDisplay) {
      made->orderFront();
      if (auto ordered = orderPanel(*made, directive); !ordered) return ordered;
    }
  } else {
    MacOSCompanionPanel& panel = *owned_->panel;
    if (panel.shadowAppearanceState()->presentationMode() != mode) {
      if (mode == CompanionPresentationMode::desktopAttachment) {
        panel.restoreDesktopAttachmentMode();
      } else {
        panel.enterFullscreenTileMode();
      }
    }
    const bool wasVisible = isVisible(panel);
    applyPanelFrame(*viewport, panel, directive.layout.frame);
    // A panel already visible keeps its level and place here; re-assertion checks them.
    if (!wasVisible && onDisplay) {
      panel.orderFront();
      if (auto ordered = orderPanel(panel, directive); !ordered) return ordered;
    }
  }
  if (made) {
    owned_ = OwnedPanel{std::move(made), directive};
  } else {
    owned_->directive = directive;
  }
  MacOSCompanionPanel& panel = *owned_->panel;
  panel.updatePassthrough();
  return verifyPresentation(panel, directive);
}

std::expected<std::unique_ptr<MacOSCompanionPanel>, CompanionPresentationFailure> MacOSCompanionPresenter::makePanel(
    const CompanionSurfaceDirective& directive, CompanionPresentationMode mode,
    const std::optional<CompanionDisplayViewport>& viewport) {
  const MacOSCompanionPanelVisualMetrics& metrics = MacOSCompanionPanelVisualMetrics::standard();
  auto panel = MacOSCompanionPanel::create(
      {companionWindowFrameOf(viewport, directive.layout.frame),
       passthroughInsetsOf(metrics),
       {views_.header, views_.content, views_.overlay},
       [weak = std::weak_ptr<MacOSCompanionPresenter*>(self_)](const CompanionPanelInteraction& interaction) {
         if (const auto presenter = weak.lock()) (*presenter)->relay(interaction);
       },
       &metrics,
       services_.topLeftReferenceMaxY,
       services_.registry});
  // The display exists (showPanel checked it): what failed is this application's own connection to it.
  if (!panel) return std::unexpected(Failure::applicationNotReady{directive.commandID});
  MacOSCompanionPanel& made = **panel;
  if (mode == CompanionPresentationMode::fullscreenTile) made.enterFullscreenTileMode();
  applyPanelFrame(viewport, made, directive.layout.frame);
  installInteractionRelay(made);
  installChooserListener(made);
  installFullscreenExitObservers(made);
  return std::move(*panel);
}

void MacOSCompanionPresenter::applyPanelFrame(const std::optional<CompanionDisplayViewport>& viewport,
                                              MacOSCompanionPanel& panel, const AppKitGlobalRect& frame) const {
  const GeometryRect target = companionWindowFrameOf(viewport, frame).rawValue;
  const OwnedPanelReading now = panel.window().read();
  const GeometryRect current = now.frame.value_or(AppKitGlobalRect{}).rawValue;
  const bool needsLayout =
      companionPanelNeedsLayout(now.isVisible, current, target, panel.displayViewport(), viewport);
  panel.setDisplayViewport(viewport);
  if (isParked(viewport)) {
    // Ordered out under the closing guard; an ordered-out window takes no pointer.
    panel.orderOut();
    return;
  }
  switch (companionPanelFrameChange(current, target)) {
    case CompanionPanelFrameChange::none:
      break;
    case CompanionPanelFrameChange::frame:
      panel.setFrame(AppKitGlobalRect{target});
      break;
    case CompanionPanelFrameChange::origin: {
      const AppKitGlobalPoint origin{{target.x, target.y}};
      // While a drag moves the target, the group move first; the ordinary origin change always follows.
      if (services_.frameCommitter != nullptr && now.isVisible &&
          panel.shadowAppearanceState()->presentationMode() == CompanionPresentationMode::desktopAttachment &&
          primaryButtonHeld(panel.window().window())) {
        services_.frameCommitter->acceleratedMove(panel.window(), origin);
      }
      panel.setFrame(AppKitGlobalRect{GeometryRect{target.x, target.y, current.width, current.height}});
      break;
    }
  }
  // GTK lays out on its next frame; the allocation is asked for now.
  if (needsLayout) gtk_widget_queue_allocate(GTK_WIDGET(panel.window().window()));
}

bool MacOSCompanionPresenter::panelFloats() const {
  return target_.applicationState == CompanionTargetApplicationState::active && !target_.isOccluded &&
         !chooserOverPanel_;
}

std::expected<bool, CompanionPresentationFailure> MacOSCompanionPresenter::applyLevelAndAppearance(
    MacOSCompanionPanel& panel, const CompanionSurfaceDirective& directive) {
  const bool active = target_.applicationState == CompanionTargetApplicationState::active;
  const bool floats = panelFloats();
  if (auto levelled = setPanelLevel(panel, floats ? platform::kFloatingWindowLevel : platform::kNormalWindowLevel, directive);
      !levelled) {
    return std::unexpected(std::move(levelled).error());
  }
  panel.shadowAppearanceState()->setTargetApplicationIsActive(active);
  return floats;
}

CompanionPresentationStep MacOSCompanionPresenter::setPanelLevel(MacOSCompanionPanel& panel, std::int64_t level,
                                                                 const CompanionSurfaceDirective& directive) const {
  if (level == platform::kFloatingWindowLevel) {
    panel.window().setLevel(OwnedPanelLevel::floating);
  } else if (auto ordered = services_.windowOrderer.orderAbove(panel, directive.target.snapshotToken.identity.windowID);
             !ordered) {
    // X11 takes the normal level only directly above a window: the target's.
    return std::unexpected(Failure::windowOrdering{directive.commandID, std::move(ordered).error()});
  }
  const std::int64_t actual = panel.window().read().level;
  if (actual != level) return std::unexpected(Failure::windowLevelPostconditionMismatch{directive.commandID, level, actual});
  return {};
}

CompanionPresentationStep MacOSCompanionPresenter::orderPanel(MacOSCompanionPanel& panel,
                                                              const CompanionSurfaceDirective& directive) {
  if (fullscreenTileBridgePhase() != CompanionFullscreenTileBridgePhase::inactive) {
    return setPanelLevel(panel, platform::kNormalWindowLevel, directive);
  }
  auto floats = applyLevelAndAppearance(panel, directive);
  if (!floats) return std::unexpected(std::move(floats).error());
  if (*floats || isParked(panel.displayViewport())) return {};
  auto ordered = services_.windowOrderer.orderAbove(panel, directive.target.snapshotToken.identity.windowID);
  if (!ordered) return std::unexpected(Failure::windowOrdering{directive.commandID, std::move(ordered).error()});
  return {};
}

CompanionPresentationStep MacOSCompanionPresenter::verifyPresentation(const MacOSCompanionPanel& panel,
                                                                      const CompanionSurfaceDirective& directive) const {
  const SurfaceCommandID& commandID = directive.commandID;
  const OwnedPanelReading reading = panel.window().read();
  const AppKitGlobalRect windowFrame = reading.frame.value_or(AppKitGlobalRect{});
  const AppKitGlobalRect logicalFrame =
      panel.displayViewport() ? AppKitGlobalRect{panel.displayViewport()->logicalFrame} : windowFrame;
  if (!rectsMatchWithinOnePoint(logicalFrame.rawValue, directive.layout.frame.rawValue)) {
    return std::unexpected(Failure::framePostconditionMismatch{commandID, directive.layout.frame, logicalFrame});
  }
  if (isParked(panel.displayViewport())) {
    if (reading.isVisible) return std::unexpected(Failure::visibilityPostconditionMismatch{commandID, false, true});
    return {};
  }
  const AppKitGlobalRect expectedWindowFrame = companionWindowFrameOf(panel.displayViewport(), directive.layout.frame);
  if (!rectsMatchWithinOnePoint(windowFrame.rawValue, expectedWindowFrame.rawValue)) {
    return std::unexpected(Failure::framePostconditionMismatch{commandID, expectedWindowFrame, windowFrame});
  }
  if (!reading.isVisible) return std::unexpected(Failure::visibilityPostconditionMismatch{commandID, true, false});
  // Main on X11: the window manager's active window. Our panels never hold it.
  if (reading.isActiveWindow || directive.target.snapshotToken.identity.windowID == panel.window().windowID()) {
    return std::unexpected(Failure::panelBecameMainOrTargetWasLost{commandID});
  }
  return {};
}

bool MacOSCompanionPresenter::isPresentingCommand(const MacOSCompanionPanel& panel, const SurfaceCommandID& commandID,
                                                  CompanionTargetApplicationState state) const {
  return fullscreenTileBridgePhase() == CompanionFullscreenTileBridgePhase::inactive && owned_ &&
         owned_->panel.get() == &panel && owned_->directive.commandID == commandID &&
         target_.applicationState == state && isVisible(panel) &&
         panel.shadowAppearanceState()->presentationMode() == CompanionPresentationMode::desktopAttachment;
}

}  // namespace wayfern
