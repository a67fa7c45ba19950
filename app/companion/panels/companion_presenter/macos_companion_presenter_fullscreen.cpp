#include <memory>
#include <utility>

#include "app/companion/fullscreen_tiles/macos_fullscreen_tile_bridge.hpp"
#include "app/companion/panels/companion_presenter/companion_fullscreen_tile_failure_mapping.hpp"
#include "app/companion/panels/companion_presenter/macos_companion_presenter.hpp"

namespace wayfern {
namespace {

using Failure = CompanionPresentationFailure;

}  // namespace

// The tile operations suspend while the bridge waits; the bridge and the panel's tile side are held by
// the operation meanwhile, and whatever the presenter did is looked at again afterwards.
struct MacOSCompanionPresenterFullscreen {
  using Step = CompanionPresentationStep;

  static std::optional<SurfaceCommandID> ownedCommandID(const MacOSCompanionPresenter& presenter) {
    if (!presenter.owned_) return std::nullopt;
    return presenter.owned_->directive.commandID;
  }

  static std::unexpected<Failure> tileFailure(std::optional<SurfaceCommandID> commandID,
                                              const MacOSFullscreenTileBridgeFailure& failure) {
    return std::unexpected(Failure{Failure::fullscreenTile{std::move(commandID), companionFullscreenTileFailureOf(failure)}});
  }

  static std::unexpected<Failure> activeTileMissing(std::optional<SurfaceCommandID> commandID) {
    return tileFailure(std::move(commandID), MacOSFullscreenTileBridgeFailure::activeTileMissing());
  }

  // Without a bridge or a tile side of the panel no tile can be had.
  static bool tilesReachable(const MacOSCompanionPresenter& presenter) {
    return presenter.services_.fullscreenTileBridge && presenter.fullscreenTilePanel_;
  }

  static bool holdsTile(CompanionFullscreenTileBridgePhase phase) {
    return phase == CompanionFullscreenTileBridgePhase::entering || phase == CompanionFullscreenTileBridgePhase::active ||
           phase == CompanionFullscreenTileBridgePhase::closing;
  }

  // The panel leaves the screen as soon as the system starts leaving full screen; the coordinator learns
  // of it through the interaction channel and decides how the tile ends.
  static void reportExitBegan(MacOSCompanionPresenter& presenter) {
    if (presenter.owned_) presenter.owned_->panel->orderOut();
    if (presenter.interactionHandler_) presenter.interactionHandler_(CompanionPanelInteraction::fullscreenTileExitBegan{});
  }

  // While the panel enters its tile the bridge keeps the exit, and the entry reports it once it is done.
  static void willExitFullScreen(MacOSCompanionPresenter& presenter) {
    MacOSFullscreenTileBridge& bridge = *presenter.services_.fullscreenTileBridge;
    switch (bridge.state().phase()) {
      case CompanionFullscreenTileBridgePhase::active:
        bridge.noteSystemExitBegan();
        break;
      case CompanionFullscreenTileBridgePhase::systemExitPending:
        break;
      case CompanionFullscreenTileBridgePhase::entering:
        bridge.noteSystemExitBegan();
        return;
      case CompanionFullscreenTileBridgePhase::closing:
      case CompanionFullscreenTileBridgePhase::inactive:
        return;
    }
    reportExitBegan(presenter);
  }

  static void didExitFullScreen(MacOSCompanionPresenter& presenter) {
    MacOSFullscreenTileBridge& bridge = *presenter.services_.fullscreenTileBridge;
    const CompanionFullscreenTileBridgePhase phase = bridge.state().phase();
    if (phase == CompanionFullscreenTileBridgePhase::inactive) return;
    if (phase == CompanionFullscreenTileBridgePhase::entering) {
      bridge.noteDidExitFullScreen();
      return;
    }
    // Noted in every other state; only an active or pending tile moves the panel and tells the coordinator.
    bridge.noteDidExitFullScreen();
    if (phase != CompanionFullscreenTileBridgePhase::closing) reportExitBegan(presenter);
  }

  // Cleans up a failed entry by closing the tile for the panel then owned.
  static boost::asio::awaitable<Step> failEntry(MacOSCompanionPresenter& presenter, const SurfaceCommandID& commandID,
                                                const MacOSFullscreenTileBridgeFailure& entryFailure) {
    const CompanionFullscreenTileFailure entry = companionFullscreenTileFailureOf(entryFailure);
    if (!presenter.owned_ || !tilesReachable(presenter)) {
      co_return std::unexpected(Failure{Failure::fullscreenTile{commandID, entry}});
    }
    const auto alive = std::weak_ptr(presenter.self_);
    const auto bridge = presenter.services_.fullscreenTileBridge;
    const auto tilePanel = presenter.fullscreenTilePanel_;
    const auto cleaned = co_await bridge->close(*tilePanel);
    if (!cleaned && !alive.expired()) {
      co_return std::unexpected(Failure{
          Failure::fullscreenTileEntryCleanup{commandID, entry, companionFullscreenTileFailureOf(cleaned.error())}});
    }
    co_return std::unexpected(Failure{Failure::fullscreenTile{commandID, entry}});
  }
};

boost::asio::awaitable<CompanionPresentationStep> MacOSCompanionPresenter::applyFullscreenTileDirective(
    CompanionSurfaceDirective directive) {
  using Fullscreen = MacOSCompanionPresenterFullscreen;
  std::optional<CompanionWindowTarget> shownTarget;
  if (owned_) shownTarget = owned_->directive.target;
  auto advanced = admitCompanionDirective(directive, surfaceID_, *executionGate_, commandCursor_, shownTarget);
  if (!advanced) co_return std::unexpected(std::move(advanced).error());
  const SurfaceCommandID commandID = directive.commandID;

  // Already in a tile: the owned panel only takes the new directive; nothing moves.
  if (Fullscreen::holdsTile(fullscreenTileBridgePhase())) {
    if (!owned_ || !owned_->panel->window().read().isVisible) {
      co_return std::unexpected(Failure{Failure::visiblePanelMissing{commandID}});
    }
    owned_->directive = std::move(directive);
    commandCursor_ = std::move(*advanced);
    co_return CompanionPresentationStep{};
  }

  if (auto shown = showPanel(directive, CompanionPresentationMode::fullscreenTile); !shown) co_return shown;
  if (!owned_) co_return std::unexpected(Failure{Failure::visiblePanelMissing{commandID}});
  if (!Fullscreen::tilesReachable(*this)) {
    co_return std::unexpected(Failure{
        Failure::fullscreenTile{commandID, CompanionFullscreenTileFailure::platformContractUnavailable{}}});
  }
  const auto alive = std::weak_ptr(self_);
  const auto bridge = services_.fullscreenTileBridge;
  const auto tilePanel = fullscreenTilePanel_;
  const auto entered = co_await bridge->enter(*tilePanel, directive.target.snapshotToken.identity.windowID,
                                              directive.layout.frame.rawValue.width);
  if (alive.expired()) co_return Fullscreen::tileFailure(commandID, MacOSFullscreenTileBridgeFailure::cancelled());
  if (!entered) co_return co_await Fullscreen::failEntry(*this, commandID, entered.error());
  commandCursor_ = std::move(*advanced);
  // The system took the target out of full screen meanwhile: the coordinator hears of it now.
  if (fullscreenTileBridgePhase() == CompanionFullscreenTileBridgePhase::systemExitPending) {
    Fullscreen::reportExitBegan(*this);
  }
  co_return CompanionPresentationStep{};
}

CompanionFullscreenTileBridgePhase MacOSCompanionPresenter::fullscreenTileBridgePhase() const {
  if (!services_.fullscreenTileBridge) return CompanionFullscreenTileBridgePhase::inactive;
  return services_.fullscreenTileBridge->state().phase();
}

CompanionPresentationStep MacOSCompanionPresenter::requestFullscreenTileExit(
    const CompanionFullscreenTileExitRequest& request) {
  auto phase = requestCompanionFullscreenTileExit(request, *executionGate_, fullscreenTileBridgePhase(),
                                                  MacOSCompanionPresenterFullscreen::ownedCommandID(*this));
  if (!phase) return std::unexpected(std::move(phase).error());
  if (fullscreenTileBridgePhase() == CompanionFullscreenTileBridgePhase::active) {
    services_.fullscreenTileBridge->noteSystemExitBegan();
  }
  return {};
}

boost::asio::awaitable<std::expected<CompanionFullscreenTileExitEvidence, CompanionPresentationFailure>>
MacOSCompanionPresenter::awaitFullscreenTileExit() {
  using Fullscreen = MacOSCompanionPresenterFullscreen;
  if (!owned_) co_return Fullscreen::activeTileMissing(commandCursor_.lastAcceptedCommandID);
  const SurfaceCommandID commandID = owned_->directive.commandID;
  if (!Fullscreen::tilesReachable(*this)) co_return Fullscreen::activeTileMissing(commandID);
  const auto bridge = services_.fullscreenTileBridge;
  const auto tilePanel = fullscreenTilePanel_;
  const auto retained = co_await bridge->completeSystemExit(*tilePanel);
  if (!retained) co_return Fullscreen::tileFailure(commandID, retained.error());
  co_return *retained ? CompanionFullscreenTileExitEvidence::parentFullscreenSpaceRetained
                      : CompanionFullscreenTileExitEvidence::parentFullscreenSpaceRemoved;
}

boost::asio::awaitable<CompanionPresentationStep> MacOSCompanionPresenter::closeFullscreenTile() {
  using Fullscreen = MacOSCompanionPresenterFullscreen;
  if (!owned_ || !Fullscreen::tilesReachable(*this)) co_return CompanionPresentationStep{};
  const auto alive = std::weak_ptr(self_);
  const auto bridge = services_.fullscreenTileBridge;
  const auto tilePanel = fullscreenTilePanel_;
  FullscreenTileResult<> closed;
  switch (bridge->state().phase()) {
    case CompanionFullscreenTileBridgePhase::inactive:
      co_return CompanionPresentationStep{};
    case CompanionFullscreenTileBridgePhase::systemExitPending: {
      const auto finished = co_await bridge->completeSystemExit(*tilePanel);
      if (!finished) closed = std::unexpected(finished.error());
      break;
    }
    case CompanionFullscreenTileBridgePhase::entering:
    case CompanionFullscreenTileBridgePhase::active:
    case CompanionFullscreenTileBridgePhase::closing:
      closed = co_await bridge->close(*tilePanel);
      break;
  }
  if (closed) co_return CompanionPresentationStep{};
  // The command of the panel owned when the failure came, if any.
  co_return Fullscreen::tileFailure(alive.expired() ? std::nullopt : Fullscreen::ownedCommandID(*this), closed.error());
}

void MacOSCompanionPresenter::installFullscreenExitObservers(MacOSCompanionPanel& panel) {
  if (!services_.fullscreenTilePanelOf || !services_.fullscreenTileBridge) return;
  removeFullscreenExitObservers();
  fullscreenTilePanel_ = services_.fullscreenTilePanelOf(panel);
  if (!fullscreenTilePanel_) return;
  // Bound to that panel: reported only while the presenter exists and the panel is still the owned one
  // (or about to become it, while the presenter makes it).
  const auto forPanel = [weak = std::weak_ptr(self_), &panel](void (*notice)(MacOSCompanionPresenter&)) {
    return [weak, &panel, notice] {
      const auto presenter = weak.lock();
      if (!presenter) return;
      MacOSCompanionPresenter& self = **presenter;
      if (self.owned_ && self.owned_->panel.get() != &panel) return;
      notice(self);
    };
  };
  FullscreenTilePanel& tilePanel = *fullscreenTilePanel_;
  tilePanel.onWillExitFullScreen = forPanel(&MacOSCompanionPresenterFullscreen::willExitFullScreen);
  tilePanel.onDidExitFullScreen = forPanel(&MacOSCompanionPresenterFullscreen::didExitFullScreen);
  fullscreenNotificationObservers_.push_back([&tilePanel] { tilePanel.onWillExitFullScreen = nullptr; });
  fullscreenNotificationObservers_.push_back([&tilePanel] { tilePanel.onDidExitFullScreen = nullptr; });
}

void MacOSCompanionPresenter::removeFullscreenExitObservers() {
  for (const auto& removeObserver : fullscreenNotificationObservers_) removeObserver();
  fullscreenNotificationObservers_.clear();
}

std::expected<double, CompanionPresentationFailure> MacOSCompanionPresenter::fullscreenTileContentWidth() const {
  using Fullscreen = MacOSCompanionPresenterFullscreen;
  if (!Fullscreen::tilesReachable(*this)) {
    return std::unexpected(Failure{Failure::fullscreenTile{Fullscreen::ownedCommandID(*this),
                                                           CompanionFullscreenTileFailure::platformContractUnavailable{}}});
  }
  const auto frame = services_.fullscreenTileBridge->tileFrame(*fullscreenTilePanel_);
  if (!frame) return Fullscreen::tileFailure(Fullscreen::ownedCommandID(*this), frame.error());
  return frame->rawValue.width;
}

// The tile must be left first; dismissal ends the panel's ownership and the interaction handler.
CompanionPresentationStep MacOSCompanionPresenter::dismiss() {
  using Fullscreen = MacOSCompanionPresenterFullscreen;
  if (fullscreenTileBridgePhase() != CompanionFullscreenTileBridgePhase::inactive) {
    return Fullscreen::activeTileMissing(Fullscreen::ownedCommandID(*this));
  }
  if (!owned_) return {};
  if (auto closed = closePanel(*owned_->panel, owned_->directive.commandID); !closed) return closed;
  owned_.reset();
  interactionHandler_ = nullptr;
  removeFullscreenExitObservers();
  fullscreenTilePanel_.reset();
  return {};
}

}  // namespace wayfern
