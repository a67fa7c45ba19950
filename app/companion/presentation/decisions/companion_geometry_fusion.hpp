#pragma once
// The target's frame as accessibility and the window server report it, reconciled. The two may differ for
// the same window and arrive at different times: the fusion keeps one pair of frames both agreed on (the
// baseline), projects a newer window-server frame onto the accessibility frame through it, and trusts the
// projection only when the change can be put down to the user's own work on the target: a move or resize
// pulse from accessibility shortly before or after, or a pointer button held on the target.
#include <chrono>
#include <optional>

#include "app/windows/observation_model/global_coordinates.hpp"
#include "app/windows/observation_model/window_evidence.hpp"
#include "app/windows/observation_model/window_fact.hpp"
#include "app/windows/observation_model/window_geometry.hpp"

namespace wayfern {

class CompanionGeometryFusion {
 public:
  using Candidate = WindowFactCandidate<WindowGeometry>;
  using Seconds = std::chrono::duration<double>;

  // What the companion host composes: 2 points, 0.15 s after a pulse, 0.05 s before it.
  static CompanionGeometryFusion composed();
  CompanionGeometryFusion(double reconciliationTolerance, Seconds maximumInteractionPulseAge,
                          Seconds maximumPrePulseFrameAge);

  // Remembers an accessibility move or resize of the target; other sources change nothing. Whether a
  // window-server change was waiting for such an explanation (the caller then looks at the latest
  // snapshot again); the wait ends.
  bool recordInteractionPulse(const WindowEvidence& evidence);
  // A frame that both accessibility and the window server reported becomes the baseline.
  void adoptCorroboratedBaseline(const Candidate& candidate);
  // The target's geometry from a conflicting accessibility and window-server candidate; `fallback` (the
  // geometry last presented) when the window-server change has no explanation.
  WindowGeometry fuse(const Candidate& accessibility, const Candidate& windowServer,
                      const std::optional<WindowGeometry>& fallback);
  // A windowed target's window-server frame off the baseline, projected onto the accessibility frame when
  // the user's work explains it: the window manager's notice of a move, not accessibility's read of it a
  // little later, then moves the companion. None without a baseline, for a frame at the baseline, or for
  // an unexplained change (which then waits for its explanation, as in `fuse`).
  std::optional<WindowGeometry> followWindowServerChange(const Candidate& accessibility, const Candidate& windowServer);

  // Each of min x, min y, width and height differs by at most the tolerance; a NaN never matches.
  bool isWithinReconciliationTolerance(const GeometryRect& first, const GeometryRect& second) const;
  // A pointer held on the target, or window-server evidence from the pre-pulse age before the last pulse
  // to the pulse age after it, both ends included.
  bool isWindowServerChangeAttributable(const Candidate& windowServer) const;

  // Back to no baseline, no pulse and no wait, as after a full-screen tile or a space change.
  void reset();

  // A pointer button went down on the target: window-server changes are the user's until it is released.
  // Whether a window-server change was waiting for such an explanation; the wait ends.
  bool beginTargetPointerInteraction();
  // The button was released, or a space change began or ended.
  void endTargetPointerInteraction();
  bool isTargetPointerInteractionActive() const { return isTargetPointerInteractionActive_; }
  bool isAwaitingInteractionConfirmation() const { return isAwaitingInteractionConfirmation_; }

  struct Baseline {
    AppKitGlobalRect accessibilityFrame;
    AppKitGlobalRect windowServerFrame;
    friend bool operator==(const Baseline&, const Baseline&) = default;
  };
  const std::optional<Baseline>& baseline() const { return baseline_; }
  const std::optional<std::chrono::system_clock::time_point>& lastInteractionPulseAt() const {
    return lastInteractionPulseAt_;
  }

 private:
  double reconciliationTolerance_;
  Seconds maximumInteractionPulseAge_;
  Seconds maximumPrePulseFrameAge_;
  // The window-server change carried onto the baseline's accessibility frame; the pair becomes the
  // baseline where the accessibility frame already agrees.
  WindowGeometry projectAttributed(const Candidate& accessibility, const Candidate& windowServer);

  std::optional<Baseline> baseline_;
  std::optional<std::chrono::system_clock::time_point> lastInteractionPulseAt_;
  bool isAwaitingInteractionConfirmation_ = false;
  bool isTargetPointerInteractionActive_ = false;
};

}  // namespace wayfern
