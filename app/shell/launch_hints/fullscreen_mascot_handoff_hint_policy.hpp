#pragma once
// When the full-screen hand-off hint is wanted: the mascot stands aside because its window is full
// screen, and Accessibility is granted. Every other context is not.
#include "app/companion/mascot_presentation/mascot_conditional_visibility.hpp"
#include "app/shared_values/system_permission.hpp"

namespace wayfern {

struct FullscreenMascotHandoffHintContext {
  MascotConditionalVisibility visibility = MascotConditionalVisibility::visible{};
  SystemPermissionAuthorization accessibilityAuthorization = SystemPermissionAuthorization::notGranted;
  friend bool operator==(const FullscreenMascotHandoffHintContext&,
                         const FullscreenMascotHandoffHintContext&) = default;
};

struct FullscreenMascotHandoffHintPolicy {
  bool wants(const FullscreenMascotHandoffHintContext& context) const {
    const auto* hidden = std::get_if<MascotConditionalVisibility::hidden>(&context.visibility.value);
    return hidden != nullptr && hidden->reason == MascotConditionalHiddenReason::fullscreen &&
           context.accessibilityAuthorization == SystemPermissionAuthorization::granted;
  }
};

}  // namespace wayfern
