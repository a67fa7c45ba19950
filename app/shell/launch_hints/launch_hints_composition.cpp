#include "app/shell/launch_hints/launch_hints_composition.hpp"

#include "app/companion/desktop/handoff_hint/macos_fullscreen_mascot_handoff_hint_presenter.hpp"
#include "app/companion/mascot_presentation/coordinator/mascot_presentation_coordinator.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "app/home_settings/mascot_appearance_catalog/mascot_appearance_model.hpp"

namespace wayfern {

LaunchHints::LaunchHints(std::shared_ptr<FullscreenMascotHandoffHintController> fullscreen,
                         std::shared_ptr<MenuBarMascotHintController> menuBar,
                         std::shared_ptr<HintPanelPresenting> menuBarPanel)
    : fullscreen_(std::move(fullscreen)), menuBar_(std::move(menuBar)), menuBarPanel_(std::move(menuBarPanel)) {}

void LaunchHints::iconObservationChanged(const MenuBarStatusItemIconObservation& observation) {
  if (fullscreen_)
    fullscreen_->updateContext(observation.conditionalVisibility, observation.accessibilityAuthorization);
  if (menuBar_) menuBar_->updateIconContent(observation.content);
}

void LaunchHints::companionToggledFromStatusItem() {
  if (!menuBar_) return;
  if (menuBar_->hasPresentationTask() || menuBarPanel_->isPanelVisible()) menuBar_->resolveAndDismiss(true);
}

void LaunchHints::stop() {
  if (fullscreen_) fullscreen_->finish();
  if (menuBar_) menuBar_->resolveAndDismiss(false);
}

LaunchHints composeLaunchHints(LaunchHintInputs inputs) {
  if (!inputs.mascot || !inputs.appearance || !inputs.companionComposed || inputs.clock == nullptr) return {};
  if (!inputs.makePresenter) {
    inputs.makePresenter = [reference = inputs.topLeftReferenceMaxY] {
      return std::make_shared<MacOSFullscreenMascotHandoffHintPresenter>(reference);
    };
  }
  const std::weak_ptr<MascotPresentationCoordinator> mascot = inputs.mascot;
  const auto refreshed = inputs.refreshedAccessibility;

  FullscreenMascotHandoffHintController::Collaborators fullscreen;
  fullscreen.activationSource =
      [mascot]() -> std::expected<MascotCompanionActivationSource, MascotCompanionActivationSourceFailure> {
    if (auto coordinator = mascot.lock()) return coordinator->makeCompanionActivationSource();
    return std::unexpected(MascotCompanionActivationSourceFailure::visibleDirectiveMissing{});
  };
  fullscreen.appearance = [appearance = inputs.appearance] { return appearance->selection().id; };
  fullscreen.settings = inputs.settings;
  fullscreen.locale = inputs.interfaceLanguage;
  fullscreen.currentAccessibilityAuthorization = [refreshed] {
    return refreshed().value_or(SystemPermissionAuthorization::notGranted);
  };
  fullscreen.presenter = inputs.makePresenter();
  fullscreen.colorScheme = inputs.colorScheme;
  fullscreen.figureDirectory = inputs.figureDirectory;

  MenuBarMascotHintController::Collaborators menuBar;
  menuBar.hasActivationSource = [mascot] {
    auto coordinator = mascot.lock();
    return coordinator && coordinator->makeCompanionActivationSource().has_value();
  };
  menuBar.settings = inputs.settings;
  menuBar.anchor = inputs.statusItemAnchor;
  menuBar.locale = inputs.interfaceLanguage;
  menuBar.isEligible = [mascot, refreshed, visible = inputs.mascotPreferenceVisible] {
    auto coordinator = mascot.lock();
    if (!coordinator) return false;
    const auto accessibility = refreshed();
    const auto* hidden = std::get_if<MascotConditionalVisibility::hidden>(&coordinator->conditionalVisibility().value);
    return accessibility == SystemPermissionAuthorization::granted && visible() && hidden != nullptr &&
           hidden->reason == MascotConditionalHiddenReason::topEdgePose;
  };
  menuBar.presenter = inputs.makePresenter();
  menuBar.colorScheme = inputs.colorScheme;
  menuBar.figureDirectory = inputs.figureDirectory;
  menuBar.iconDirectory = inputs.iconDirectory;
  menuBar.logClosed = [] {
    logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::mascotHintClosed, Surface::menuBar);
  };
  auto menuBarPanel = menuBar.presenter;
  return LaunchHints(
      FullscreenMascotHandoffHintController::make(inputs.mainExecutor, *inputs.clock, std::move(fullscreen)),
      MenuBarMascotHintController::make(inputs.mainExecutor, *inputs.clock, std::move(menuBar)),
      std::move(menuBarPanel));
}

}  // namespace wayfern
