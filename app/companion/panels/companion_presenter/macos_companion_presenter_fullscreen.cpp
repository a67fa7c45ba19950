#include "app/companion/panels/companion_presenter/macos_companion_presenter.hpp"

namespace wayfern {
namespace {

using Failure = CompanionPresentationFailure;

// No tile space is reachable yet: every tile operation says so.
Failure tilesUnavailable(std::optional<SurfaceCommandID> commandID) {
  return Failure::fullscreenTile{commandID, CompanionFullscreenTileFailure::platformContractUnavailable{}};
}

}  // namespace

boost::asio::awaitable<CompanionPresentationStep> MacOSCompanionPresenter::applyFullscreenTileDirective(
    CompanionSurfaceDirective directive) {
  co_return std::unexpected(tilesUnavailable(directive.commandID));
}

CompanionFullscreenTileBridgePhase MacOSCompanionPresenter::fullscreenTileBridgePhase() const {
  return CompanionFullscreenTileBridgePhase::inactive;
}

CompanionPresentationStep MacOSCompanionPresenter::requestFullscreenTileExit(
    const CompanionFullscreenTileExitRequest& request) {
  std::optional<SurfaceCommandID> ownedCommandID;
  if (owned_) ownedCommandID = owned_->directive.commandID;
  auto phase = requestCompanionFullscreenTileExit(request, *executionGate_, fullscreenTileBridgePhase(), ownedCommandID);
  if (!phase) return std::unexpected(std::move(phase).error());
  return std::unexpected(tilesUnavailable(ownedCommandID));
}

boost::asio::awaitable<std::expected<CompanionFullscreenTileExitEvidence, CompanionPresentationFailure>>
MacOSCompanionPresenter::awaitFullscreenTileExit() {
  co_return std::unexpected(Failure::fullscreenTile{std::nullopt, CompanionFullscreenTileFailure::activeTileMissing{}});
}

boost::asio::awaitable<CompanionPresentationStep> MacOSCompanionPresenter::closeFullscreenTile() {
  co_return CompanionPresentationStep{};
}

void MacOSCompanionPresenter::installFullscreenExitObservers(MacOSCompanionPanel&) {}

std::expected<double, CompanionPresentationFailure> MacOSCompanionPresenter::fullscreenTileContentWidth() const {
  return std::unexpected(tilesUnavailable(owned_ ? std::optional(owned_->directive.commandID) : std::nullopt));
}

// Without tiles, dismissal closes and releases the owned panel.
CompanionPresentationStep MacOSCompanionPresenter::dismiss() {
  if (!owned_) return {};
  const SurfaceCommandID commandID = owned_->directive.commandID;
  auto closed = closePanel(*owned_->panel, commandID);
  if (!closed) return closed;
  for (const auto& removeObserver : fullscreenNotificationObservers_) removeObserver();
  fullscreenNotificationObservers_.clear();
  owned_.reset();
  return {};
}

}  // namespace wayfern
