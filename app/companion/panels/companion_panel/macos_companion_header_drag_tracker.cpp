#include "app/companion/panels/companion_panel/macos_companion_header_drag_tracker.hpp"

namespace wayfern {

void MacOSCompanionHeaderDragTracker::resetDragTracking() {
  if (monitorsInstalled_) monitors_.remove();
  monitorsInstalled_ = false;
  startLocation_.reset();
  startPanelFrame_.reset();
  mouseSessionID_.reset();
  latestTranslation_ = {};
  isDragging_ = false;
}

void MacOSCompanionHeaderDragTracker::finishMouseSequence(std::optional<std::uint64_t> sessionID) {
  if (!sessionID || sessionID != mouseSessionID_) return;
  const bool wasDragging = isDragging_;
  const CompanionPanelTranslation translation = latestTranslation_;
  resetDragTracking();
  if (wasDragging && callbacks_.onDragEnded) callbacks_.onDragEnded(translation);
}

void MacOSCompanionHeaderDragTracker::mouseDown(const std::optional<AppKitGlobalRect>& attachmentFrame) {
  // A previous sequence whose release was lost ends first.
  finishMouseSequence(mouseSessionID_);
  if (!attachmentFrame) {
    resetDragTracking();
    if (callbacks_.onDragStartFailed) callbacks_.onDragStartFailed({CompanionPanelDragStartFailure::panelWindowUnavailable{}});
    return;
  }
  mouseSessionID_ = ++lastSessionID_;
  startLocation_ = pointerLocation_().rawValue;
  startPanelFrame_ = *attachmentFrame;
  latestTranslation_ = {};
  isDragging_ = false;
}

void MacOSCompanionHeaderDragTracker::processDrag() {
  if (!mouseSessionID_ || !startLocation_ || !startPanelFrame_) return;
  const GeometryPoint now = pointerLocation_().rawValue;
  const CompanionPanelTranslation translation{now.x - startLocation_->x, startLocation_->y - now.y};
  const CompanionPanelTranslation previous = latestTranslation_;
  latestTranslation_ = translation;
  if (isDragging_) {
    if (translation != previous && callbacks_.onDragChanged) callbacks_.onDragChanged(translation);
    return;
  }
  if (!monitorsInstalled_) {
    const std::uint64_t sessionID = *mouseSessionID_;
    auto installed = monitors_.install([this, sessionID](bool dragged) { recover(sessionID, dragged); });
    if (!installed) {
      resetDragTracking();
      if (callbacks_.onDragStartFailed) {
        callbacks_.onDragStartFailed({CompanionPanelDragStartFailure::mouseUpRecoveryMonitorUnavailable{installed.error()}});
      }
      return;
    }
    monitorsInstalled_ = true;
  }
  isDragging_ = true;
  const AppKitGlobalRect frame = *startPanelFrame_;
  if (callbacks_.onDragBegan) callbacks_.onDragBegan(frame);
  if (callbacks_.onDragChanged) callbacks_.onDragChanged(translation);
}

void MacOSCompanionHeaderDragTracker::recover(std::uint64_t sessionID, bool dragged) {
  if (dragged) {
    if (mouseSessionID_ == sessionID && isDragging_) processDrag();
  } else {
    finishMouseSequence(sessionID);
  }
}

}  // namespace wayfern
