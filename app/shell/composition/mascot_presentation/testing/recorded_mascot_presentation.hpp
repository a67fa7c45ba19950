#pragma once
// For tests and benchmarks: the mascot's presentation composed over a desktop of their own, wearing one
// appearance, with none of this process's windows attached, its overlay presenter recording the
// directives it is given.
#include <unistd.h>

#include <functional>
#include <memory>

#include "app/companion/mascot_overlay/presenting/testing/recording_mascot_overlay_presenter.hpp"
#include "app/companion/mascot_target_resolution/eligibility/testing/scripted_owned_window_source.hpp"
#include "app/shell/composition/mascot_presentation/mascot_presentation_composition.hpp"

namespace wayfern::testing {

struct RecordedMascotPresentation {
  std::shared_ptr<MascotPresentationCoordinator> coordinator;
  std::shared_ptr<RecordingMascotOverlayPresenter> presenter;
};

inline std::expected<RecordedMascotPresentation, MascotTargetCompositionFailure> composeRecordedMascotPresentation(
    MascotPresentationDesktop desktop, std::function<SystemPermissionAuthorization()> accessibilityAuthorization) {
  auto presenter = std::make_shared<std::shared_ptr<RecordingMascotOverlayPresenter>>();
  auto coordinator = composeMascotPresentation(
      std::move(desktop), {.appearance = std::make_shared<MascotAppearanceModel>(
                               MascotAppearanceDescriptor{*MascotAppearanceID::make("sprout"), std::nullopt}),
                           .makeOverlayPresenter =
                               [presenter](SurfaceID surfaceID, double) {
                                 *presenter = std::make_shared<RecordingMascotOverlayPresenter>(std::move(surfaceID));
                                 return *presenter;
                               },
                           .ownedWindows = std::make_shared<ScriptedOwnedWindowSource>(::getpid()),
                           .accessibilityAuthorization = std::move(accessibilityAuthorization)});
  if (!coordinator) return std::unexpected(coordinator.error());
  return RecordedMascotPresentation{*coordinator, *presenter};
}

}  // namespace wayfern::testing
