#include "app/companion/presentation/room_making/companion_room_making_operations.hpp"

namespace wayfern {

namespace {

CompanionTargetWindowGeometryOperation makeOperation(const WindowSnapshot& snapshot, SurfaceID surfaceID,
                                                     const CompanionActivationContext& context,
                                                     const AppKitGlobalRect& expected,
                                                     const AppKitGlobalRect& requested,
                                                     CompanionTargetWindowGeometryIntent intent) {
  return {CompanionTargetWindowOperationID::random(),
          surfaceID,
          context.targetContextID(),
          WindowSnapshotToken::of(snapshot),
          expected,
          requested,
          intent};
}

}  // namespace

CompanionTargetWindowGeometryOperation makeInitialGeometryOperation(const CompanionTargetGeometryAdjustment& adjustment,
                                                                    const WindowSnapshot& snapshot, SurfaceID surfaceID,
                                                                    const CompanionActivationContext& context) {
  const auto intent = adjustment.kind == CompanionTargetGeometryAdjustmentKind::shrinkWidth
                          ? CompanionTargetWindowGeometryIntent::reserveWidth
                          : CompanionTargetWindowGeometryIntent::reservePosition;
  return makeOperation(snapshot, surfaceID, context, adjustment.originalFrame, adjustment.requestedFrame, intent);
}

CompanionTargetWindowGeometryOperation makeRestoreOperation(const CompanionTargetGeometryReservation& reservation,
                                                            CompanionTargetGeometryRestorationComponent component,
                                                            const WindowSnapshot& snapshot, SurfaceID surfaceID,
                                                            const CompanionActivationContext& context) {
  const auto intent = component == CompanionTargetGeometryRestorationComponent::position
                          ? CompanionTargetWindowGeometryIntent::restorePosition
                          : CompanionTargetWindowGeometryIntent::restoreWidth;
  return makeOperation(snapshot, surfaceID, context, reservation.expectedAppliedFrame, reservation.originalFrame,
                       intent);
}

}  // namespace wayfern
