#pragma once
// The companion panel's presenter as the presentation coordinator holds it; all of it runs on the main
// thread. Implementations check directives and tile exit requests with companion_directive_admission.hpp.
#include <expected>
#include <functional>
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "app/companion/model/presentation/companion_directive_admission.hpp"
#include "app/companion/model/presentation/companion_panel_interaction.hpp"
#include "app/companion/model/presentation/companion_presentation_failure.hpp"
#include "app/companion/model/presentation/companion_presentation_state.hpp"
#include "app/companion/model/target_work/companion_fullscreen_tile_exit_request.hpp"

namespace wayfern {

using CompanionPresentationStep = std::expected<void, CompanionPresentationFailure>;

class CompanionPresenting {
 public:
  virtual ~CompanionPresenting() = default;

  // Where the panel's interactions go; the host composition installs one that forwards to the coordinator.
  virtual void setInteractionHandler(std::function<void(const CompanionPanelInteraction&)> handler) = 0;

  // Shows, moves or hides the owned panel on the desktop; the cursor advances only once it was applied.
  virtual CompanionPresentationStep applyDirective(const CompanionSurfaceDirective& directive) = 0;
  // Shows the panel as a tile beside the full-screen target.
  virtual boost::asio::awaitable<CompanionPresentationStep> applyFullscreenTileDirective(
      CompanionSurfaceDirective directive) = 0;

  // Which state the tile bridge is in.
  virtual CompanionFullscreenTileBridgePhase fullscreenTileBridgePhase() const = 0;
  // Asks the tile bridge to leave its active tile; the system then finishes the exit.
  virtual CompanionPresentationStep requestFullscreenTileExit(const CompanionFullscreenTileExitRequest& request) = 0;
  // Completes the pending system exit and closes the tile.
  virtual boost::asio::awaitable<std::expected<CompanionFullscreenTileExitEvidence, CompanionPresentationFailure>>
  awaitFullscreenTileExit() = 0;
  // Leaves and closes the tile the panel is in; nothing when it is in none.
  virtual boost::asio::awaitable<CompanionPresentationStep> closeFullscreenTile() = 0;

  // Re-applies the visible desktop panel's frame and place in the window order when they no longer match.
  virtual boost::asio::awaitable<CompanionPresentationStep> revalidateDesktopAttachment() = 0;
  // Makes the visible desktop panel key without making it main.
  virtual CompanionPresentationStep makeDesktopPanelKey() = 0;
  virtual CompanionPresentationStep updateTargetApplicationState(CompanionTargetApplicationState state) = 0;
  // The visible panel's content width in `expectedMode`: finite and above 0.
  virtual std::expected<double, CompanionPresentationFailure> visibleContentWidth(
      CompanionPresentationMode expectedMode) const = 0;
  // None without a visible desktop panel.
  virtual std::optional<CompanionDesktopPanelLevel> visibleDesktopPanelLevel() const = 0;

  // Closes and releases the owned panel; refused while a tile is not left yet.
  virtual CompanionPresentationStep dismiss() = 0;
};

}  // namespace wayfern
