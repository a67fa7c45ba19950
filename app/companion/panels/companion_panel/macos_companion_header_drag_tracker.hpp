#pragma once
// MacOSCompanionHeaderDragTracker: the logic of the companion header's drag surface. One mouse sequence
// (press, drags, release) of the header becomes drag began (the panel's attachment frame at the press),
// drag changed and drag ended (the pointer's translation since the press, read from the pointer's
// current location, not the event's), or drag start failed. The first drag event starts the drag; equal
// translations are reported once. While dragging, mouse-up recovery monitors see the sequence's events
// wherever they go; each sequence has its own number, so late or duplicate events of an earlier one
// change nothing. Main thread only.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>

#include "app/companion/model/presentation/companion_panel_interaction.hpp"
#include "app/windows/observation_model/global_coordinates.hpp"

namespace wayfern {

// The monitors installed for one drag: they hand each left-button drag or release of the sequence to
// `deliver` (true for a drag), whichever window or application it reaches.
class CompanionMouseUpRecoveryMonitors {
 public:
  virtual ~CompanionMouseUpRecoveryMonitors() = default;
  // Which monitor could not be added; none stays installed then.
  virtual std::expected<void, CompanionMouseUpRecoveryMonitorKind> install(std::function<void(bool dragged)> deliver) = 0;
  // Removes what is installed; nothing when nothing is.
  virtual void remove() = 0;
};

struct CompanionHeaderDragCallbacks {
  std::function<void(const AppKitGlobalRect& panelFrame)> onDragBegan;
  std::function<void(const CompanionPanelTranslation&)> onDragChanged;
  std::function<void(const CompanionPanelTranslation&)> onDragEnded;
  std::function<void(const CompanionPanelDragStartFailure&)> onDragStartFailed;
};

class MacOSCompanionHeaderDragTracker {
 public:
  // `pointerLocation`: the pointer now, bottom-left global.
  MacOSCompanionHeaderDragTracker(std::function<AppKitGlobalPoint()> pointerLocation,
                                  CompanionMouseUpRecoveryMonitors& monitors)
      : pointerLocation_(std::move(pointerLocation)), monitors_(monitors) {}
  ~MacOSCompanionHeaderDragTracker() { resetDragTracking(); }
  MacOSCompanionHeaderDragTracker(const MacOSCompanionHeaderDragTracker&) = delete;
  MacOSCompanionHeaderDragTracker& operator=(const MacOSCompanionHeaderDragTracker&) = delete;

  // Replaces the four callbacks; a sequence in progress goes on with the new ones.
  void setCallbacks(CompanionHeaderDragCallbacks callbacks) { callbacks_ = std::move(callbacks); }

  // A left press on the header. `attachmentFrame`: the panel's attachment frame, or none when the
  // header is in no panel window.
  void mouseDown(const std::optional<AppKitGlobalRect>& attachmentFrame);
  void mouseDragged() { processDrag(); }
  void mouseUp() { finishMouseSequence(mouseSessionID_); }
  // The header leaves its window (the panel closes or is taken off the screen).
  void leftWindow() { finishMouseSequence(mouseSessionID_); }

  bool isDragging() const { return isDragging_; }
  std::optional<std::uint64_t> mouseSessionID() const { return mouseSessionID_; }

 private:
  void resetDragTracking();
  void finishMouseSequence(std::optional<std::uint64_t> sessionID);
  void processDrag();
  void recover(std::uint64_t sessionID, bool dragged);

  std::function<AppKitGlobalPoint()> pointerLocation_;
  CompanionMouseUpRecoveryMonitors& monitors_;
  CompanionHeaderDragCallbacks callbacks_;
  std::optional<GeometryPoint> startLocation_;
  std::optional<AppKitGlobalRect> startPanelFrame_;
  std::optional<std::uint64_t> mouseSessionID_;
  std::uint64_t lastSessionID_ = 0;
  bool monitorsInstalled_ = false;
  CompanionPanelTranslation latestTranslation_;
  bool isDragging_ = false;
};

}  // namespace wayfern
