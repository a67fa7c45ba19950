#include "app/companion/presentation/drag_and_spaces/companion_group_drag_context.hpp"

namespace wayfern {
namespace {

// Global y grows upwards and a drag's height downwards.
AppKitGlobalRect translated(const AppKitGlobalRect& frame, CompanionPanelTranslation translation) {
  return {{frame.rawValue.minX() + translation.width, frame.rawValue.minY() - translation.height,
           frame.rawValue.standardizedWidth(), frame.rawValue.standardizedHeight()}};
}

}  // namespace

CompanionGroupDragContext CompanionGroupDragContext::began(const AppKitGlobalRect& targetFrame,
                                                           const AppKitGlobalRect& panelFrame) {
  CompanionGroupDragContext context;
  context.baseFrame = targetFrame;
  context.baseCompanionFrame = panelFrame;
  context.appliedFrame = targetFrame;
  return context;
}

CompanionPanelTranslation CompanionGroupDragContext::presentedTranslation(bool isTargetMoveInFlight) const {
  if (!isTargetMoveInFlight && isLatestTranslationSubmitted() && hasAppliedTargetMovement) {
    return resolvedTranslation;
  }
  return latestTranslation;
}

AppKitGlobalRect CompanionGroupDragContext::dragFrame(bool isTargetMoveInFlight) const {
  return translated(baseCompanionFrame, presentedTranslation(isTargetMoveInFlight));
}

AppKitGlobalRect CompanionGroupDragContext::requestedTargetFrame() const {
  return translated(baseFrame, latestTranslation);
}

CompanionGroupDragContext CompanionGroupDragContext::acknowledging(const AppKitGlobalRect& frame) const {
  CompanionGroupDragContext next = *this;
  next.appliedFrame = frame;
  next.resolvedTranslation = {frame.rawValue.minX() - baseFrame.rawValue.minX(),
                              baseFrame.rawValue.minY() - frame.rawValue.minY()};
  next.hasAppliedTargetMovement = true;
  return next;
}

}  // namespace wayfern
