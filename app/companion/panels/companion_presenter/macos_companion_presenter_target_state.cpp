#include <cmath>

#include "app/companion/panels/companion_presenter/macos_companion_presenter.hpp"

namespace wayfern {
namespace {

using Failure = CompanionPresentationFailure;
using State = CompanionTargetApplicationState;

bool levelFits(CompanionDesktopPanelLevel level, bool floats) {
  return floats ? level == CompanionDesktopPanelLevel::floating : level == CompanionDesktopPanelLevel::normal;
}

}  // namespace

CompanionPresentationStep MacOSCompanionPresenter::updateTargetApplicationState(CompanionTargetApplicationState state) {
  const auto floats = [this] { return target_.applicationState == State::active && !target_.isOccluded; };
  const bool floatedBefore = floats();
  const std::optional<CompanionDesktopPanelLevel> levelBefore = desktopPanelLevel();
  target_.applicationState = state;
  if (!owned_ || !owned_->panel->window().read().isVisible) return {};
  MacOSCompanionPanel& panel = *owned_->panel;
  panel.shadowAppearanceState()->setTargetApplicationIsActive(state == State::active);
  if (!levelBefore) return {};
  if (floats() == floatedBefore && levelFits(*levelBefore, floats())) return {};
  auto levelled = applyLevelAndAppearance(panel, owned_->directive);
  if (!levelled) return std::unexpected(std::move(levelled).error());
  return {};
}

std::optional<CompanionDesktopPanelLevel> MacOSCompanionPresenter::visibleDesktopPanelLevel() const {
  return desktopPanelLevel();
}

std::optional<CompanionDesktopPanelLevel> MacOSCompanionPresenter::desktopPanelLevel() const {
  if (!owned_) return std::nullopt;
  const MacOSCompanionPanel& panel = *owned_->panel;
  if (panel.shadowAppearanceState()->presentationMode() == CompanionPresentationMode::fullscreenTile) return std::nullopt;
  const OwnedPanelReading reading = panel.window().read();
  if (!reading.isVisible) return std::nullopt;
  switch (reading.level) {
    case platform::kNormalWindowLevel:
      return CompanionDesktopPanelLevel::normal;
    case platform::kFloatingWindowLevel:
      return CompanionDesktopPanelLevel::floating;
    default:
      return CompanionDesktopPanelLevel::other;
  }
}

CompanionPresentationStep MacOSCompanionPresenter::makeDesktopPanelKey() { return focusPanelForDesktopInteraction(); }

// The panel takes the X input focus on its own window (the target's application stays the active one),
// and its content the keyboard within it.
CompanionPresentationStep MacOSCompanionPresenter::focusPanelForDesktopInteraction() {
  if (!owned_) return std::unexpected(Failure::desktopInteractionPanelMissing{});
  MacOSCompanionPanel& panel = *owned_->panel;
  const std::int64_t windowNumber = panel.window().windowID();
  if (!panel.window().read().isVisible) return std::unexpected(Failure::desktopInteractionPanelNotVisible{windowNumber});
  const CompanionPresentationMode mode = panel.shadowAppearanceState()->presentationMode();
  if (mode == CompanionPresentationMode::fullscreenTile) return std::unexpected(Failure::desktopInteractionModeMismatch{mode});
  {
    SuppressedKeyRequest request(panel.keyActivationGate());
    panel.makeKey();
  }
  panel.chrome().giveKeyboardToContent();
  const OwnedPanelReading reading = panel.window().read();
  const bool isKey = panel.isKeyWindow() && reading.hasInputFocus;
  if (!isKey || reading.isActiveWindow) {
    return std::unexpected(Failure::desktopKeyFocusPostconditionMismatch{windowNumber, isKey, reading.isActiveWindow});
  }
  return {};
}

std::expected<double, CompanionPresentationFailure> MacOSCompanionPresenter::visibleContentWidth(
    CompanionPresentationMode expectedMode) const {
  if (!owned_) return std::unexpected(Failure::contentWidthPanelMissing{expectedMode});
  const MacOSCompanionPanel& panel = *owned_->panel;
  const CompanionPresentationMode mode = panel.shadowAppearanceState()->presentationMode();
  if (mode != expectedMode) return std::unexpected(Failure::contentWidthModeMismatch{expectedMode, mode});
  double width = 0;
  if (mode == CompanionPresentationMode::fullscreenTile) {
    auto tileWidth = fullscreenTileContentWidth();
    if (!tileWidth) return tileWidth;
    width = *tileWidth;
  } else {
    const MacOSCompanionPanelVisualMetrics& metrics = MacOSCompanionPanelVisualMetrics::standard();
    const AppKitGlobalRect frame = panel.displayViewport()
                                       ? AppKitGlobalRect{panel.displayViewport()->logicalFrame}
                                       : panel.window().read().frame.value_or(AppKitGlobalRect{});
    width = frame.rawValue.width - metrics.shadowLeft - metrics.shadowRight;
  }
  if (!std::isfinite(width) || !(width > 0)) return std::unexpected(Failure::visibleContentWidthInvalid{mode, width});
  return width;
}

}  // namespace wayfern
