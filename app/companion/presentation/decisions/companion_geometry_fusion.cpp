#include "app/companion/presentation/decisions/companion_geometry_fusion.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/companion/presentation/decisions/companion_geometry_evidence.hpp"

namespace wayfern {

namespace {

using TimePoint = std::chrono::system_clock::time_point;

// The frame of `geometry` replaced; the display members stay those of the candidate it came from.
WindowGeometry withFrame(WindowGeometry geometry, const AppKitGlobalRect& frame) {
  geometry.frame = frame;
  return geometry;
}

}  // namespace

CompanionGeometryFusion CompanionGeometryFusion::composed() {
  return CompanionGeometryFusion(2.0, Seconds(0.15), Seconds(0.05));
}

CompanionGeometryFusion::CompanionGeometryFusion(double reconciliationTolerance, Seconds maximumInteractionPulseAge,
                                                 Seconds maximumPrePulseFrameAge)
    : reconciliationTolerance_(reconciliationTolerance),
      maximumInteractionPulseAge_(maximumInteractionPulseAge),
      maximumPrePulseFrameAge_(maximumPrePulseFrameAge) {}

bool CompanionGeometryFusion::recordInteractionPulse(const WindowEvidence& evidence) {
  if (evidence.source != WindowEvidenceSource::accessibility) return false;
  lastInteractionPulseAt_ = std::max(evidence.observedAt, lastInteractionPulseAt_.value_or(TimePoint::min()));
  return std::exchange(isAwaitingInteractionConfirmation_, false);
}

void CompanionGeometryFusion::adoptCorroboratedBaseline(const Candidate& candidate) {
  if (!hasGeometryEvidenceFrom(candidate, WindowEvidenceSource::accessibility) ||
      !hasGeometryEvidenceFrom(candidate, WindowEvidenceSource::windowServer)) {
    return;
  }
  baseline_ = Baseline{candidate.value.frame, candidate.value.frame};
  isAwaitingInteractionConfirmation_ = false;
}

bool CompanionGeometryFusion::isWithinReconciliationTolerance(const GeometryRect& first,
                                                              const GeometryRect& second) const {
  // `!(difference > tolerance)` would let a NaN match.
  const auto matches = [this](double a, double b) { return std::abs(a - b) <= reconciliationTolerance_; };
  return matches(first.minX(), second.minX()) && matches(first.minY(), second.minY()) &&
         matches(first.standardizedWidth(), second.standardizedWidth()) &&
         matches(first.standardizedHeight(), second.standardizedHeight());
}

bool CompanionGeometryFusion::isWindowServerChangeAttributable(const Candidate& windowServer) const {
  if (isTargetPointerInteractionActive_) return true;
  if (!lastInteractionPulseAt_) return false;
  const std::optional<TimePoint> observedAt =
      newestGeometryEvidenceAt(windowServer, WindowEvidenceSource::windowServer);
  if (!observedAt) return false;
  const Seconds distance = *observedAt - *lastInteractionPulseAt_;
  return -maximumPrePulseFrameAge_ <= distance && distance <= maximumInteractionPulseAge_;
}

WindowGeometry CompanionGeometryFusion::fuse(const Candidate& accessibility, const Candidate& windowServer,
                                             const std::optional<WindowGeometry>& fallback) {
  const AppKitGlobalRect& accessibilityFrame = accessibility.value.frame;
  const AppKitGlobalRect& windowServerFrame = windowServer.value.frame;
  if (!baseline_) {
    baseline_ = Baseline{accessibilityFrame, windowServerFrame};
    isAwaitingInteractionConfirmation_ = false;
    return accessibility.value;
  }
  if (isWithinReconciliationTolerance(windowServerFrame.rawValue, baseline_->windowServerFrame.rawValue)) {
    isAwaitingInteractionConfirmation_ = false;
    return withFrame(windowServer.value, baseline_->accessibilityFrame);
  }
  if (isWindowServerChangeAttributable(windowServer)) return projectAttributed(accessibility, windowServer);
  isAwaitingInteractionConfirmation_ = true;
  return fallback.value_or(accessibility.value);
}

std::optional<WindowGeometry> CompanionGeometryFusion::followWindowServerChange(const Candidate& accessibility,
                                                                                const Candidate& windowServer) {
  if (!baseline_ ||
      isWithinReconciliationTolerance(windowServer.value.frame.rawValue, baseline_->windowServerFrame.rawValue)) {
    return std::nullopt;
  }
  if (!isWindowServerChangeAttributable(windowServer)) {
    isAwaitingInteractionConfirmation_ = true;
    return std::nullopt;
  }
  return projectAttributed(accessibility, windowServer);
}

WindowGeometry CompanionGeometryFusion::projectAttributed(const Candidate& accessibility, const Candidate& windowServer) {
  isAwaitingInteractionConfirmation_ = false;
  const GeometryRect& base = baseline_->accessibilityFrame.rawValue;
  const GeometryRect& baseServer = baseline_->windowServerFrame.rawValue;
  const GeometryRect& server = windowServer.value.frame.rawValue;
  const AppKitGlobalRect projected{{base.minX() + server.minX() - baseServer.minX(),
                                    base.minY() + server.minY() - baseServer.minY(),
                                    base.standardizedWidth() + server.standardizedWidth() - baseServer.standardizedWidth(),
                                    base.standardizedHeight() + server.standardizedHeight() -
                                        baseServer.standardizedHeight()}};
  if (isWithinReconciliationTolerance(projected.rawValue, accessibility.value.frame.rawValue)) {
    baseline_ = Baseline{accessibility.value.frame, windowServer.value.frame};
  }
  return withFrame(windowServer.value, projected);
}

void CompanionGeometryFusion::reset() {
  baseline_.reset();
  lastInteractionPulseAt_.reset();
  isAwaitingInteractionConfirmation_ = false;
  isTargetPointerInteractionActive_ = false;
}

bool CompanionGeometryFusion::beginTargetPointerInteraction() {
  isTargetPointerInteractionActive_ = true;
  return std::exchange(isAwaitingInteractionConfirmation_, false);
}

void CompanionGeometryFusion::endTargetPointerInteraction() { isTargetPointerInteractionActive_ = false; }

}  // namespace wayfern
