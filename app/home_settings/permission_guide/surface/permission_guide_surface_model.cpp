#include "app/home_settings/permission_guide/surface/permission_guide_surface_model.hpp"

#include <utility>

namespace wayfern {
namespace {

using SurfaceModelError = PermissionGuideSurfaceTransitionError;
constexpr AttachedSurfaceKind kGuideSurfaceKind = AttachedSurfaceKind::permissionGuide;

SurfaceModelError guideTargetNotConfigured() {
  return SurfaceModelError::attachment{SurfaceAttachmentError::targetNotConfigured{kGuideSurfaceKind}};
}

}  // namespace

PermissionGuideSurfaceModel::PermissionGuideSurfaceModel(SurfaceID surfaceID)
    : surfaceID_(surfaceID), commandCursor_{surfaceID, std::nullopt} {}

PermissionGuideSurfaceModel::Transition<void> PermissionGuideSurfaceModel::beginTarget(
    const PermissionGuideRequestID& requestID, WindowSnapshot snapshot) {
  PermissionGuideTarget target{requestID, WindowSnapshotToken::of(snapshot)};
  if (targetState_.requestID() == requestID || retiredRequestIDs_.contains(requestID)) {
    return std::unexpected(SurfaceModelError::requestReused{requestID});
  }
  if (auto current = targetState_.requestID()) retiredRequestIDs_.insert(*current);
  enterState(PermissionGuideTargetState::targeted{std::move(target)});
  snapshot_ = std::move(snapshot);
  return {};
}

PermissionGuideSurfaceModel::Transition<void> PermissionGuideSurfaceModel::updateSnapshot(WindowSnapshot snapshot) {
  const auto* targeted = std::get_if<PermissionGuideTargetState::targeted>(&targetState_.value);
  if (!targeted) return std::unexpected(guideTargetNotConfigured());
  const PermissionGuideTarget& current = targeted->target;
  PermissionGuideTarget next{current.requestID, WindowSnapshotToken::of(snapshot)};
  const WindowSnapshotToken& was = current.snapshotToken;
  const WindowSnapshotToken& now = next.snapshotToken;
  if (now.identity != was.identity) {
    return std::unexpected(SurfaceModelError::targetIdentityChanged{current.requestID, was.identity, now.identity});
  }
  if (now.observationID != was.observationID) {
    return std::unexpected(SurfaceModelError::observationScopeChanged{current.requestID, was.identity,
                                                                      was.observationID, now.observationID});
  }
  if (now.revision < was.revision) {
    return std::unexpected(
        SurfaceModelError::snapshotRevisionRegressed{current.requestID, was.identity, was.revision, now.revision});
  }
  targetStateObservers_.assign(targetState_, PermissionGuideTargetState(PermissionGuideTargetState::targeted{next}));
  snapshot_ = std::move(snapshot);
  return {};
}

PermissionGuideSurfaceModel::Transition<PermissionGuideSurfaceModel::IssuedCommand>
PermissionGuideSurfaceModel::nextCommandForAttachedTarget() const {
  const auto* targeted = std::get_if<PermissionGuideTargetState::targeted>(&targetState_.value);
  if (!targeted) return std::unexpected(guideTargetNotConfigured());
  if (!snapshot_) {
    return std::unexpected(
        SurfaceModelError::attachment{SurfaceAttachmentError::snapshotNotConfigured{kGuideSurfaceKind}});
  }
  auto next = commandCursor_.nextCommandID();
  if (!next) return std::unexpected(SurfaceModelError::commandOrder{std::move(next).error()});
  auto [commandID, advancedCursor] = std::move(*next);
  if (commandID.surfaceID != surfaceID_) {
    return std::unexpected(SurfaceModelError::attachment{
        SurfaceAttachmentError::directiveCommandMismatch{kGuideSurfaceKind, surfaceID_, commandID}});
  }
  if (auto attached = checkAttachedSurfaceSnapshot(kGuideSurfaceKind, targeted->target.snapshotToken, *snapshot_);
      !attached) {
    return std::unexpected(SurfaceModelError::attachment{std::move(attached).error()});
  }
  return IssuedCommand{commandID, std::move(advancedCursor), targeted->target};
}

PermissionGuideSurfaceModel::Transition<PermissionGuideSurfaceDirective> PermissionGuideSurfaceModel::present(
    const AppKitGlobalRect& frame) {
  auto command = nextCommandForAttachedTarget();
  if (!command) return std::unexpected(std::move(command).error());
  PermissionGuideSurfaceDirective directive{surfaceID_,
                                            command->commandID,
                                            command->target,
                                            SurfaceVisibility::visible{},
                                            SurfaceLayout{frame},
                                            SurfaceLayerIntent::floatingOverlay,
                                            SurfaceInteractionIntent::interactiveWithoutApplicationActivation};
  issue(directive, std::move(command->advancedCursor));
  return directive;
}

PermissionGuideSurfaceModel::Transition<std::optional<PermissionGuideSurfaceDirective>>
PermissionGuideSurfaceModel::hide(SurfaceHiddenReason reason) {
  if (!directive_ || !directive_->visibility.isVisible()) return std::nullopt;
  auto command = nextCommandForAttachedTarget();
  if (!command) return std::unexpected(std::move(command).error());
  PermissionGuideSurfaceDirective directive{
      surfaceID_,         command->commandID, command->target,        SurfaceVisibility::hidden{reason},
      directive_->layout, directive_->layer,  directive_->interaction};
  issue(directive, std::move(command->advancedCursor));
  return directive;
}

void PermissionGuideSurfaceModel::issue(PermissionGuideSurfaceDirective directive,
                                        SurfaceCommandCursor advancedCursor) {
  commandCursor_ = std::move(advancedCursor);
  directiveObservers_.assign(directive_, std::optional(std::move(directive)));
}

PermissionGuideSurfaceModel::Transition<void> PermissionGuideSurfaceModel::fail(
    const PermissionGuideRequestID& requestID, PermissionGuideSurfaceIssue issue) {
  const auto* targeted = std::get_if<PermissionGuideTargetState::targeted>(&targetState_.value);
  if (!targeted) {
    return std::unexpected(
        SurfaceModelError::eventNotExpected{PermissionGuideTransitionEvent::failure, requestID, targetState_.phase()});
  }
  if (targeted->target.requestID != requestID) {
    return std::unexpected(SurfaceModelError::requestMismatch{PermissionGuideTransitionEvent::failure,
                                                              targeted->target.requestID, requestID});
  }
  enterState(PermissionGuideTargetState::failed{requestID, std::move(issue)});
  return {};
}

PermissionGuideSurfaceModel::Transition<void> PermissionGuideSurfaceModel::end(
    const PermissionGuideRequestID& requestID) {
  const auto current = targetState_.requestID();
  if (!current) {
    return std::unexpected(SurfaceModelError::eventNotExpected{PermissionGuideTransitionEvent::end, requestID,
                                                               PermissionGuideTargetPhase::inactive});
  }
  if (*current != requestID) {
    return std::unexpected(
        SurfaceModelError::requestMismatch{PermissionGuideTransitionEvent::end, *current, requestID});
  }
  retiredRequestIDs_.insert(requestID);
  enterState(PermissionGuideTargetState::inactive{});
  return {};
}

void PermissionGuideSurfaceModel::enterState(PermissionGuideTargetState state) {
  directiveObservers_.assign(directive_, std::optional<PermissionGuideSurfaceDirective>());
  snapshot_.reset();
  targetStateObservers_.assign(targetState_, std::move(state));
}

std::uint64_t PermissionGuideSurfaceModel::addTargetStateObserver(std::function<void()> observer) {
  return targetStateObservers_.add(std::move(observer));
}

std::uint64_t PermissionGuideSurfaceModel::addDirectiveObserver(std::function<void()> observer) {
  return directiveObservers_.add(std::move(observer));
}

}  // namespace wayfern
