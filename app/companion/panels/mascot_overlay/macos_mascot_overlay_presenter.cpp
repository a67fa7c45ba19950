#include "app/companion/panels/mascot_overlay/macos_mascot_overlay_presenter.hpp"

#include <gdk/gdk.h>

#include <utility>

#include "app/owned_windows/primary_button_state.hpp"

namespace wayfern {
namespace {

using Failure = MascotOverlayPresentationFailure;
using Requirement = MascotOverlayCollectionBehaviorRequirement;

std::optional<OwnedPanelLevel> panelLevelOf(SurfaceLayerIntent layer) {
  switch (layer) {
    case SurfaceLayerIntent::floatingOverlay:
      return OwnedPanelLevel::floating;
    case SurfaceLayerIntent::fullscreenOverlay:
    case SurfaceLayerIntent::screenEdgeOverlay:
      return OwnedPanelLevel::screenSaver;
    case SurfaceLayerIntent::aboveTarget:
    case SurfaceLayerIntent::belowTargetTransientWindow:
    case SurfaceLayerIntent::normal:
      return std::nullopt;
  }
  return std::nullopt;
}

// The desktop behaviours the overlay must keep, as the X server shows them: on every desktop; above
// every application's windows, full-screen ones included, because no window manager stacks it
// (override-redirect); out of the task bar, the pager and the window cycle.
std::uint64_t collectionBehaviorOf(const OwnedPanelDesktopBehaviour& behaviour) {
  std::uint64_t bits = 0;
  if (behaviour.onEveryDesktop) bits |= collectionBehaviorBit(Requirement::allSpaces);
  if (behaviour.unmanaged) {
    bits |= collectionBehaviorBit(Requirement::allApplications) | collectionBehaviorBit(Requirement::fullscreenAuxiliary);
  }
  if (behaviour.outsideWindowCycle) {
    bits |= collectionBehaviorBit(Requirement::transient) | collectionBehaviorBit(Requirement::ignoredInWindowCycle);
  }
  return bits;
}

bool sameOverlayTarget(const MascotOverlayDirective& displayed, const MascotOverlayDirective& directive) {
  return displayed.target.snapshotToken.observationID == directive.target.snapshotToken.observationID &&
         displayed.target.snapshotToken.identity == directive.target.snapshotToken.identity &&
         displayed.layer == directive.layer;
}

void closePanel(MacOSMascotOverlayPanel& panel) {
  panel.window().orderOut();
  panel.close();
}

}  // namespace

MacOSMascotOverlayPresenter::MacOSMascotOverlayPresenter(MascotOverlayPresenterConfiguration configuration)
    : configuration_(std::move(configuration)),
      commandCursor_{configuration_.surfaceID, std::nullopt},
      self_(std::make_shared<MacOSMascotOverlayPresenter*>(this)) {}

MacOSMascotOverlayPresenter::~MacOSMascotOverlayPresenter() {
  self_.reset();
  if (displayed_) closePanel(*displayed_->panel);
}

std::expected<void, MascotOverlayPresentationFailure> MacOSMascotOverlayPresenter::applyDirective(
    const MascotOverlayDirective& directive) {
  std::optional<MascotOverlayDirective> displayedDirective;
  if (displayed_) displayedDirective = displayed_->directive;
  auto advanced = admitMascotOverlayDirective(commandCursor_, displayedDirective, directive);
  if (!advanced) return std::unexpected(std::move(advanced).error());
  auto applied = directive.visibility.isVisible() ? show(directive) : hide(directive);
  if (!applied) return applied;
  commandCursor_ = std::move(*advanced);
  return {};
}

std::expected<std::unique_ptr<MacOSMascotOverlayPanel>, MascotOverlayPresentationFailure>
MacOSMascotOverlayPresenter::makePanel(const MascotOverlayDirective& directive) {
  const auto level = panelLevelOf(directive.layer);
  if (!level) return std::unexpected(Failure::unsupportedLayer{directive.commandID, directive.layer});
  MascotOverlayRootView rootView = configuration_.makeRootView(
      {configuration_.shadowPadding, directive.layer == SurfaceLayerIntent::screenEdgeOverlay, false});
  auto panel = MacOSMascotOverlayPanel::create(*level, std::move(rootView), directive.layout.frame,
                                               configuration_.topLeftReferenceMaxY, configuration_.registry);
  if (!panel) return std::unexpected(Failure::applicationNotReady{directive.commandID});
  (*panel)->contextMenuTitleProvider = contextMenuTitleProvider_;
  (*panel)->onInteraction = [weak = std::weak_ptr<MacOSMascotOverlayPresenter*>(self_)](MascotOverlayInteraction interaction) {
    const auto presenter = weak.lock();
    if (presenter && (*presenter)->interactionHandler_) (*presenter)->interactionHandler_(interaction);
  };
  return std::move(*panel);
}

void MacOSMascotOverlayPresenter::applyUserVisibility(MacOSMascotOverlayPanel& panel,
                                                      SurfaceInteractionIntent interaction) const {
  panel.window().setIgnoresMouseEvents(!isUserVisible_ || interaction == SurfaceInteractionIntent::passThrough);
  panel.window().setAlpha(isUserVisible_ ? 1 : 0);
}

std::expected<void, MascotOverlayPresentationFailure> MacOSMascotOverlayPresenter::show(
    const MascotOverlayDirective& directive) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return std::unexpected(Failure::applicationNotReady{directive.commandID});
  if (displayed_ && !sameOverlayTarget(displayed_->directive, directive)) {
    closePanel(*displayed_->panel);
    displayed_.reset();
  }
  bool mustOrderFront = false;
  std::unique_ptr<MacOSMascotOverlayPanel> panel;
  if (!displayed_) {
    auto made = makePanel(directive);
    if (!made) return std::unexpected(std::move(made).error());
    panel = std::move(*made);
    applyUserVisibility(*panel, directive.interaction);
    mustOrderFront = true;
  } else {
    panel = std::move(displayed_->panel);
    OwnedPanel& window = panel->window();
    const OwnedPanelReading now = window.read();
    mustOrderFront = !now.isVisible;
    if (const auto level = panelLevelOf(directive.layer)) window.setLevel(*level);
    applyUserVisibility(*panel, directive.interaction);
    const AppKitGlobalRect wanted = window.placedFrame(directive.layout.frame);
    if (now.frame != wanted) {
      const GeometryRect current = now.frame.value_or(AppKitGlobalRect{}).rawValue;
      if (current.width != wanted.rawValue.width || current.height != wanted.rawValue.height) {
        window.setFrame(directive.layout.frame);
      } else {
        const AppKitGlobalPoint origin{{directive.layout.frame.rawValue.x, directive.layout.frame.rawValue.y}};
        // While a drag moves the target, the group move first; the ordinary origin change always follows.
        if (configuration_.frameCommitter != nullptr && now.isVisible && primaryButtonHeld(window.window())) {
          configuration_.frameCommitter->acceleratedMove(window, origin);
        }
        window.setFrameOrigin(origin);
      }
    }
  }
  displayed_ = DisplayedOverlay{std::move(panel), directive};
  if (mustOrderFront) displayed_->panel->window().orderFront();
  if (auto mismatch = verifyShown(*displayed_->panel, directive)) return std::unexpected(std::move(*mismatch));
  return {};
}

std::optional<MascotOverlayPresentationFailure> MacOSMascotOverlayPresenter::verifyShown(
    const MacOSMascotOverlayPanel& panel, const MascotOverlayDirective& directive) const {
  const SurfaceCommandID& command = directive.commandID;
  const OwnedPanel& window = panel.window();
  const OwnedPanelReading reading = window.read();
  const AppKitGlobalRect actualFrame = reading.frame.value_or(AppKitGlobalRect{});
  if (actualFrame != window.placedFrame(directive.layout.frame)) {
    return Failure::framePostconditionMismatch{command, directive.layout.frame, actualFrame};
  }
  const auto level = panelLevelOf(directive.layer);
  if (!level) return Failure::unsupportedLayer{command, directive.layer};
  if (reading.level != windowLevelRawValue(*level)) {
    return Failure::layerPostconditionMismatch{command, directive.layer, reading.level};
  }
  const bool expectedIgnoresMouse = !isUserVisible_ || directive.interaction == SurfaceInteractionIntent::passThrough;
  if (reading.ignoresMouseEvents != expectedIgnoresMouse) {
    return Failure::interactionPostconditionMismatch{command, directive.interaction, reading.ignoresMouseEvents};
  }
  const std::uint64_t behaviour = collectionBehaviorOf(reading.behaviour);
  if (const auto missing = firstMissingCollectionBehavior(behaviour)) {
    return Failure::collectionBehaviorPostconditionMismatch{command, *missing, behaviour};
  }
  if (!reading.isVisible) return Failure::visibilityPostconditionMismatch{command, true, false};
  if (reading.hasInputFocus) return Failure::keyWindowViolation{command, true};
  if (reading.isActiveWindow) return Failure::mainWindowViolation{command, true};
  return std::nullopt;
}

std::expected<void, MascotOverlayPresentationFailure> MacOSMascotOverlayPresenter::hide(
    const MascotOverlayDirective& directive) {
  const SurfaceCommandID& command = directive.commandID;
  if (!displayed_) {
    return std::unexpected(
        Failure::attachment{command, SurfaceAttachmentError::targetNotConfigured{AttachedSurfaceKind::mascot}});
  }
  MacOSMascotOverlayPanel& panel = *displayed_->panel;
  closePanel(panel);
  const OwnedPanelReading reading = panel.window().read();
  if (reading.isVisible) return std::unexpected(Failure::visibilityPostconditionMismatch{command, false, true});
  if (reading.hasInputFocus) return std::unexpected(Failure::keyWindowViolation{command, true});
  if (reading.isActiveWindow) return std::unexpected(Failure::mainWindowViolation{command, true});
  displayed_.reset();
  return {};
}

std::expected<void, MascotOverlayPresentationFailure> MacOSMascotOverlayPresenter::removeOverlay() {
  if (!displayed_) return {};
  MacOSMascotOverlayPanel& panel = *displayed_->panel;
  closePanel(panel);
  if (panel.window().read().isVisible) {
    return std::unexpected(Failure::visibilityPostconditionMismatch{displayed_->directive.commandID, false, true});
  }
  displayed_.reset();
  return {};
}

void MacOSMascotOverlayPresenter::setUserVisible(bool isUserVisible) {
  if (isUserVisible == isUserVisible_) return;
  isUserVisible_ = isUserVisible;
  if (displayed_) applyUserVisibility(*displayed_->panel, displayed_->directive.interaction);
}

void MacOSMascotOverlayPresenter::setContextMenuTitleProvider(ContextMenuTitleProvider provider) {
  contextMenuTitleProvider_ = std::move(provider);
  if (displayed_) displayed_->panel->contextMenuTitleProvider = contextMenuTitleProvider_;
}

}  // namespace wayfern
