#pragma once
// The evaluations of the target resolver: read the window order afresh, ask the eligibility policy, check
// that a new target stands in a settled order, and hand the decision to the resolver. Inputs go on while
// an evaluation waits, so after every wait it re-checks that the resolver runs and that its query still
// fits the situation; a stale answer publishes nothing but, where it is reported, the discard incident.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/companion/mascot_target_resolution/mascot_target_identities.hpp"
#include "app/companion/mascot_target_resolution/mascot_window_eligibility_results.hpp"
#include "app/companion/mascot_target_resolution/resolver/mascot_target_evaluation_host.hpp"
#include "app/companion/mascot_target_resolution/resolver/mascot_window_ordering_monitor_queries.hpp"
#include "app/windows/observation_model/on_screen_window_order.hpp"
#include "app/windows/observation_model/window_evidence.hpp"
#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

// Main thread only. Owned by the resolver, beside the queries it stamps its readings with; both and
// `orderSource` outlive it. An evaluation still waiting when this goes ends at its next resumption
// without touching anything.
class MascotTargetEvaluation {
 public:
  MascotTargetEvaluation(MascotTargetEvaluationHost& host, MascotWindowOrderingQueries& queries,
                         OnScreenWindowOrderingSource& orderSource);
  MascotTargetEvaluation(const MascotTargetEvaluation&) = delete;
  MascotTargetEvaluation& operator=(const MascotTargetEvaluation&) = delete;

  // After a change of the active space with a known, not excluded frontmost application. While it runs,
  // focus events are dropped and monitor ticks skipped (`activeSpaceEvaluationInFlight`).
  boost::asio::awaitable<void> evaluateActiveSpace(MascotFrontmostApplicationContext application,
                                                   MascotTargetEvaluationRequest request, WindowEvidence evidence);
  // For an activation, a reaffirmed application or a focused-window event. Ends without publishing as
  // soon as the awaiting task is cancelled. While its query is the newest, monitor ticks are skipped.
  boost::asio::awaitable<void> evaluateEventDriven(MascotFrontmostApplicationContext application,
                                                   MascotTargetEvaluationRequest request,
                                                   std::vector<WindowEvidence> evidence);

  // `existing` gives its context; `trigger` begins an evaluation (published as `evaluating`), none when
  // that ended the resolver.
  std::optional<MascotTargetEvaluationContext> obtainEvaluation(const MascotTargetEvaluationRequest& request);

  // A decision other than `confirmed`, or one confirming the selection's target, is settled without a
  // second reading; otherwise a fresh reading must give the same visual order signature as `snapshot`.
  boost::asio::awaitable<std::expected<bool, OnScreenWindowOrderingFailure>> isWindowOrderSettled(
      MascotWindowEligibilityDecision decision, OnScreenWindowOrderSnapshot snapshot);

  // Applies a decision found in a settled order: records its signature, then adopts another
  // application's visually frontmost window or applies the decision to `application`.
  void applySettledDecision(const MascotWindowEligibilityDecision& decision,
                            const MascotFrontmostApplicationContext& application,
                            const OnScreenWindowOrderSnapshot& snapshot, const MascotTargetEvaluationRequest& request,
                            const std::vector<WindowEvidence>& evidence);

  bool activeSpaceEvaluationInFlight() const { return activeSpaceEvaluationID_.has_value(); }
  const std::optional<MascotWindowOrderingQueryID>& eventDrivenOrderingQueryID() const {
    return eventDrivenOrderingQueryID_;
  }

 private:
  boost::asio::awaitable<void> runActiveSpace(std::weak_ptr<const bool> alive,
                                              MascotFrontmostApplicationContext application,
                                              MascotTargetEvaluationRequest request, WindowEvidence evidence);
  boost::asio::awaitable<void> runEventDriven(std::weak_ptr<const bool> alive,
                                              MascotFrontmostApplicationContext application,
                                              MascotTargetEvaluationRequest request,
                                              std::vector<WindowEvidence> evidence);
  // Whether the evaluation goes on with its reading: a stale query is reported, a failed reading
  // recorded and published.
  bool acceptReading(const MascotWindowOrderingQueryContext& query, const MascotTargetEvaluationRequest& request,
                     const std::expected<OnScreenWindowOrderSnapshot, OnScreenWindowOrderingFailure>& reading);
  void publishRecoverableFailure(const MascotTargetEvaluationRequest& request, MascotTargetResolutionFailure failure);

  MascotTargetEvaluationHost& host_;
  MascotWindowOrderingQueries& queries_;
  OnScreenWindowOrderingSource& orderSource_;
  std::optional<foundation::Uuid> activeSpaceEvaluationID_;
  std::optional<MascotWindowOrderingQueryID> eventDrivenOrderingQueryID_;
  // Let go with this object; a resumed evaluation that finds it gone touches nothing.
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace wayfern
