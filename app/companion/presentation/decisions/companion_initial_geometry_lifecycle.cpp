#include "app/companion/presentation/decisions/companion_initial_geometry_lifecycle.hpp"

#include <utility>

namespace wayfern {

namespace {

using LifecycleDecision = CompanionInitialGeometryDecision;
using LifecycleAction = CompanionInitialGeometryTransitionAction;
using LifecycleFailure = CompanionInitialGeometryTransitionFailure;
using LifecycleStage = CompanionInitialGeometryStage;

// Where an operation or a completion of `stage` may start from.
LifecycleDecision startOf(LifecycleStage stage) {
  if (stage == LifecycleStage::initial) return LifecycleDecision::notEvaluated{};
  return LifecycleDecision::evaluatingRemainingMove{};
}

// After the operation of `stage` took effect: only an initial width shrink leaves a move to evaluate.
LifecycleDecision resolvedDecision(LifecycleStage stage, CompanionTargetGeometryAdjustmentKind kind) {
  if (stage == LifecycleStage::initial && kind == CompanionTargetGeometryAdjustmentKind::shrinkWidth) {
    return LifecycleDecision::evaluatingRemainingMove{};
  }
  return LifecycleDecision::completed{};
}

CompanionInitialGeometryLifecycle::Transition refuse(LifecycleAction action, const LifecycleDecision& actual) {
  return std::unexpected(LifecycleFailure::unexpectedDecision{std::move(action), actual});
}

}  // namespace

CompanionInitialGeometryLifecycle::Transition CompanionInitialGeometryLifecycle::beginOperation(
    LifecycleStage stage, const CompanionTargetWindowOperationID& operationID) {
  if (decision_ != startOf(stage)) return refuse(LifecycleAction::beginOperation{stage}, decision_);
  decision_ = LifecycleDecision::executing{stage, operationID};
  return {};
}

CompanionInitialGeometryLifecycle::Transition CompanionInitialGeometryLifecycle::resolveOperation(
    LifecycleStage stage, const CompanionTargetWindowOperationID& operationID, CompanionTargetGeometryAdjustmentKind kind) {
  if (decision_ != LifecycleDecision{LifecycleDecision::executing{stage, operationID}}) {
    return refuse(LifecycleAction::resolveOperation{stage}, decision_);
  }
  decision_ = resolvedDecision(stage, kind);
  return {};
}

CompanionInitialGeometryLifecycle::Transition CompanionInitialGeometryLifecycle::beginObservation(
    LifecycleStage stage, const CompanionTargetWindowOperationID& operationID) {
  if (decision_ != LifecycleDecision{LifecycleDecision::executing{stage, operationID}}) {
    return refuse(LifecycleAction::beginObservation{stage}, decision_);
  }
  decision_ = LifecycleDecision::awaitingObservation{stage, operationID};
  return {};
}

CompanionInitialGeometryLifecycle::Transition CompanionInitialGeometryLifecycle::commitObservation(
    LifecycleStage stage, const CompanionTargetWindowOperationID& acknowledgedOperationID,
    CompanionTargetGeometryAdjustmentKind kind) {
  if (decision_ != LifecycleDecision{LifecycleDecision::awaitingObservation{stage, acknowledgedOperationID}}) {
    return refuse(LifecycleAction::commitObservation{stage}, decision_);
  }
  decision_ = resolvedDecision(stage, kind);
  return {};
}

CompanionInitialGeometryLifecycle::Transition CompanionInitialGeometryLifecycle::completeWithoutOperation(LifecycleStage stage) {
  if (decision_ != startOf(stage)) return refuse(LifecycleAction::completeWithoutOperation{stage}, decision_);
  decision_ = LifecycleDecision::completed{};
  return {};
}

std::expected<bool, CompanionInitialGeometryTransitionFailure>
CompanionInitialGeometryLifecycle::isSettledWithoutPendingObservation() const {
  return std::visit(
      CaseVisitor{
          [](const LifecycleDecision::executing&) -> std::expected<bool, LifecycleFailure> { return false; },
          [](const LifecycleDecision::evaluatingRemainingMove&) -> std::expected<bool, LifecycleFailure> { return false; },
          [&](const LifecycleDecision::awaitingObservation&) -> std::expected<bool, LifecycleFailure> {
            return std::unexpected(LifecycleFailure::pendingObservationMissing{decision_});
          },
          [](const LifecycleDecision::notEvaluated&) -> std::expected<bool, LifecycleFailure> { return true; },
          [](const LifecycleDecision::completed&) -> std::expected<bool, LifecycleFailure> { return true; },
      },
      decision_.value);
}

std::optional<CompanionInitialGeometryStage> CompanionInitialGeometryLifecycle::placementStage() const {
  if (std::holds_alternative<LifecycleDecision::notEvaluated>(decision_.value)) return LifecycleStage::initial;
  return std::nullopt;
}

}  // namespace wayfern
