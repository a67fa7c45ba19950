#pragma once
// The mascot overlay presenter as the presentation coordinator drives it. The coordinator hands it one
// directive at a time, numbered by the mascot surface's command cursor; the presenter owns the overlay
// panel and reports what the person does with it through the interaction handler the application shell
// installs. Main context only.
#include <expected>
#include <functional>
#include <string>

#include "app/home_settings/mascot_preferences/overlay_visibility/mascot_overlay_user_visibility.hpp"
#include "app/companion/mascot_target_resolution/mascot_overlay_presentation_failure.hpp"
#include "app/companion/mascot_target_resolution/mascot_presentation_target.hpp"
#include "app/shared_values/surface_directive.hpp"

namespace wayfern {

using MascotOverlayDirective = SurfaceDirective<MascotPresentationTarget>;

class MascotOverlayPresenting : public MascotOverlayUserVisibility {
 public:
  using InteractionHandler = std::function<void(MascotOverlayInteraction)>;
  // The text of the context menu's one item, asked for each time the menu opens.
  using ContextMenuTitleProvider = std::function<std::string()>;

  // Shows or hides the panel as the directive says. On success the command becomes the last accepted
  // one; a failure names the directive's command and leaves the cursor where it was (the panel may
  // have changed when the failure is a postcondition).
  virtual std::expected<void, MascotOverlayPresentationFailure> applyDirective(
      const MascotOverlayDirective& directive) = 0;
  // Orders a shown panel out, drops its callbacks and forgets it; nothing without a panel. Fails with
  // `visibilityPostconditionMismatch` when the panel still shows, and then keeps it.
  virtual std::expected<void, MascotOverlayPresentationFailure> removeOverlay() = 0;
  virtual void setContextMenuTitleProvider(ContextMenuTitleProvider provider) = 0;
  virtual void setInteractionHandler(InteractionHandler handler) = 0;
};

// What a presenter checks before it touches its panel, in this order: the directive's command belongs to
// the directive's surface and that surface is the presenter's (`attachment`); the cursor accepts the
// command (`commandOrder`); a usable frame, a supported layer and interaction; for a visible directive
// while an overlay is displayed, progress over the displayed directive (the same selection, a valid
// successor evaluation, the same window and observation, a revision not lower, and a higher revision or
// evaluation sequence); for a hidden one, a displayed overlay whose target the directive names exactly.
// The result is the cursor having accepted the command, to be kept once the panel passed its own checks.
std::expected<SurfaceCommandCursor, MascotOverlayPresentationFailure> admitMascotOverlayDirective(
    const SurfaceCommandCursor& cursor, const std::optional<MascotOverlayDirective>& displayed,
    const MascotOverlayDirective& directive);

}  // namespace wayfern
