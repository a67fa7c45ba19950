#include "app/companion/surface/companion_surface_model.hpp"

#include "app/shared_values/surface_attachment_error.hpp"

namespace wayfern {

namespace {

using SurfaceError = CompanionSurfaceTransitionError;
constexpr AttachedSurfaceKind kCompanionSurface = AttachedSurfaceKind::companion;

std::expected<CompanionWindowTarget, CompanionSurfaceTransitionError> targetOf(
    const CompanionActivationContext& context, const WindowSnapshot& snapshot) {
  auto target = CompanionWindowTarget::fromSnapshot(context, snapshot);
  if (!target) return std::unexpected(SurfaceError::target{target.error()});
  return std::move(*target);
}

// The same case as `state`, for `target`; hidden keeps its reason.
CompanionSurfaceState carriedOver(const CompanionSurfaceState& state, const CompanionWindowTarget& target) {
  return std::visit(CaseVisitor{
                        [](const CompanionSurfaceState::inactive&) -> CompanionSurfaceState {
                          return CompanionSurfaceState::inactive{};
                        },
                        [&](const CompanionSurfaceState::bound&) -> CompanionSurfaceState {
                          return CompanionSurfaceState::bound{target};
                        },
                        [&](const CompanionSurfaceState::visible&) -> CompanionSurfaceState {
                          return CompanionSurfaceState::visible{target};
                        },
                        [&](const CompanionSurfaceState::hidden& hidden) -> CompanionSurfaceState {
                          return CompanionSurfaceState::hidden{target, hidden.reason};
                        },
                    },
                    state.value);
}

}  // namespace

CompanionSurfaceModel::CompanionSurfaceModel(SurfaceID surfaceID)
    : surfaceID_(surfaceID), commandCursor_{surfaceID, std::nullopt} {}

void CompanionSurfaceModel::setState(CompanionSurfaceState state) {
  observers_.assign(state_, std::move(state), CompanionSurfaceField::state);
}

std::expected<CompanionSurfaceModel::CurrentTarget, CompanionSurfaceTransitionError>
CompanionSurfaceModel::currentTarget() const {
  if (!activationContext_ || !snapshot_) return std::unexpected(SurfaceError::activationNotConfigured{});
  auto target = targetOf(*activationContext_, *snapshot_);
  if (!target) return std::unexpected(std::move(target).error());
  return CurrentTarget{std::move(*target), *snapshot_};
}

CompanionSurfaceModel::Refusal CompanionSurfaceModel::configureActivation(const CompanionActivationContext& context,
                                                                          const WindowSnapshot& snapshot) {
  // Only a stored context counts, whatever the state.
  if (activationContext_) return std::unexpected(SurfaceError::activationAlreadyConfigured{context});
  auto target = targetOf(context, snapshot);
  if (!target) return std::unexpected(std::move(target).error());
  activationContext_ = context;
  snapshot_ = snapshot;
  setState(CompanionSurfaceState::bound{std::move(*target)});
  return {};
}

CompanionSurfaceModel::Refusal CompanionSurfaceModel::updateSnapshot(const WindowSnapshot& snapshot) {
  if (!activationContext_ || !snapshot_) return std::unexpected(SurfaceError::activationNotConfigured{});
  if (snapshot.identity != snapshot_->identity) {
    return std::unexpected(SurfaceError::identityChanged{snapshot_->identity, snapshot.identity});
  }
  if (snapshot.observationID != snapshot_->observationID) {
    return std::unexpected(SurfaceError::observationChanged{snapshot_->observationID, snapshot.observationID});
  }
  if (snapshot.revision < snapshot_->revision) {
    return std::unexpected(SurfaceError::revisionDecreased{snapshot_->revision, snapshot.revision});
  }
  auto target = targetOf(*activationContext_, snapshot);
  if (!target) return std::unexpected(std::move(target).error());
  snapshot_ = snapshot;
  setState(carriedOver(state_, *target));
  return {};
}

std::expected<std::pair<SurfaceCommandID, SurfaceCommandCursor>, CompanionSurfaceTransitionError>
CompanionSurfaceModel::nextCommand(const CurrentTarget& current) const {
  auto next = commandCursor_.nextCommandID();
  if (!next) return std::unexpected(SurfaceError::commandOrder{next.error()});
  if (next->first.surfaceID != surfaceID_) {
    return std::unexpected(SurfaceError::attachment{
        SurfaceAttachmentError::directiveCommandMismatch{kCompanionSurface, surfaceID_, next->first}});
  }
  if (auto attached = checkAttachedSurfaceSnapshot(kCompanionSurface, current.target.snapshotToken, current.snapshot);
      !attached) {
    return std::unexpected(SurfaceError::attachment{attached.error()});
  }
  return std::move(*next);
}

void CompanionSurfaceModel::commit(SurfaceCommandCursor cursor, CompanionSurfaceDirective directive,
                                   CompanionSurfaceState state) {
  commandCursor_ = std::move(cursor);
  directive_ = std::move(directive);
  observers_.notify(CompanionSurfaceField::directive);
  setState(std::move(state));
}

std::expected<CompanionSurfaceDirective, CompanionSurfaceTransitionError> CompanionSurfaceModel::present(
    const AppKitGlobalRect& frame) {
  auto current = currentTarget();
  if (!current) return std::unexpected(std::move(current).error());
  auto next = nextCommand(*current);
  if (!next) return std::unexpected(std::move(next).error());
  CompanionSurfaceDirective directive{surfaceID_,
                                      next->first,
                                      current->target,
                                      SurfaceVisibility::visible{},
                                      SurfaceLayout{frame},
                                      SurfaceLayerIntent::aboveTarget,
                                      SurfaceInteractionIntent::interactiveWithApplicationActivation};
  commit(std::move(next->second), directive, CompanionSurfaceState::visible{current->target});
  return directive;
}

std::expected<std::optional<CompanionSurfaceDirective>, CompanionSurfaceTransitionError> CompanionSurfaceModel::hide(
    SurfaceHiddenReason reason) {
  if (!directive_ || !directive_->visibility.isVisible()) return std::nullopt;
  auto current = currentTarget();
  if (!current) return std::unexpected(std::move(current).error());
  auto next = nextCommand(*current);
  if (!next) return std::unexpected(std::move(next).error());
  CompanionSurfaceDirective directive = *directive_;
  directive.commandID = next->first;
  directive.target = current->target;
  directive.visibility = SurfaceVisibility::hidden{reason};
  commit(std::move(next->second), directive, CompanionSurfaceState::hidden{current->target, reason});
  return directive;
}

CompanionSurfaceModel::Refusal CompanionSurfaceModel::deactivate() {
  if (directive_ && directive_->visibility.isVisible()) {
    return std::unexpected(SurfaceError::visibleDirectiveMissing{});
  }
  activationContext_.reset();
  snapshot_.reset();
  if (directive_) {
    directive_.reset();
    observers_.notify(CompanionSurfaceField::directive);
  }
  setState(CompanionSurfaceState::inactive{});
  return {};
}

}  // namespace wayfern
