#pragma once
// What the target evaluations and the window-ordering monitor see of the target resolver that owns them:
// the situation (frontmost application, selection), its bookkeeping and publishing, the application of a
// decision, the focus connection and the eligibility policy. The resolver implements it; the evaluations,
// the monitor and its queries hold it by reference and are owned by it.
#include <cstdint>
#include <expected>
#include <optional>
#include <variant>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/companion/mascot_target_resolution/eligibility/mascot_owned_window_classification_source.hpp"
#include "app/companion/mascot_target_resolution/eligibility/mascot_window_eligibility_policy.hpp"
#include "app/companion/mascot_target_resolution/mascot_target_identities.hpp"
#include "app/companion/mascot_target_resolution/mascot_target_resolution_event.hpp"
#include "app/companion/mascot_target_resolution/mascot_target_resolution_failure.hpp"
#include "app/companion/mascot_target_resolution/mascot_target_unavailable_reason.hpp"
#include "app/companion/mascot_target_resolution/mascot_window_eligibility_results.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/on_screen_window_order.hpp"
#include "app/windows/observation_model/window_evidence.hpp"
#include "app/windows/observation_model/window_identity.hpp"

namespace wayfern {

// The application the resolver follows, and why it is the one.
struct MascotFrontmostApplicationContext {
  std::int32_t processID = 0;
  WindowEvidence evidence;
  MascotTargetApplicationBasis basis = MascotTargetApplicationBasis::workspace{};
};

// How the selection's current evaluation ended so far.
enum class MascotEvaluationOutcome { evaluating, resolved, unavailable, conflicted, failed };

struct MascotSelectionContext {
  MascotSelectionID id;
  std::optional<std::int32_t> frontmostProcessID;
  std::optional<WindowIdentity> targetIdentity;  // the window this selection is about
  MascotTargetEvaluationContext evaluation;      // the evaluation most recently begun in it
  MascotEvaluationOutcome outcome = MascotEvaluationOutcome::evaluating;
};

// What an evaluation is run for.
struct MascotTargetEvaluationRequest {
  // Begun before the evaluation ran (its `evaluating` is published): the outcome is for this context.
  OBSERVATION_CASE(existing, MascotTargetEvaluationContext context;);
  // Nothing begun yet: an evaluation with this trigger is begun only when something is to be published.
  OBSERVATION_CASE(trigger, MascotTargetEvaluationTrigger cause{};);
  OBSERVATION_CASES(MascotTargetEvaluationRequest, existing, trigger);

  // The trigger of the request, for `existing` its context's.
  MascotTargetEvaluationTrigger evaluationTrigger() const;
};

class MascotTargetEvaluationHost {
 public:
  virtual ~MascotTargetEvaluationHost() = default;

  // --- the situation ---
  virtual bool isRunning() const = 0;
  virtual const std::optional<MascotFrontmostApplicationContext>& currentApplication() const = 0;
  virtual const std::optional<MascotSelectionContext>& currentSelection() const = 0;

  // --- bookkeeping and publishing ---
  // A new evaluation in the current selection, published as `evaluating`; none when that ended the
  // resolver.
  virtual std::optional<MascotTargetEvaluationContext> beginEvaluation(MascotTargetEvaluationTrigger trigger) = 0;
  virtual void publishUnavailable(const MascotTargetEvaluationContext& context, MascotTargetUnavailableReason reason,
                                  std::vector<WindowEvidence> evidence) = 0;
  virtual void publishEvaluationFailed(const MascotTargetEvaluationContext& context,
                                       MascotTargetResolutionFailure failure,
                                       MascotTargetEvaluationFailureDisposition disposition) = 0;
  // An incident, which changes no outcome.
  virtual void publishIncident(MascotTargetResolutionEvent incident) = 0;
  // Ends the resolver with a terminal failure.
  virtual void failTerminal(MascotTargetResolutionFailure failure) = 0;

  // --- applying a decision ---
  // The context the decision is to be published under; none when the resolver has ended.
  virtual std::optional<MascotTargetEvaluationContext> resolveWorkspace(
      const MascotWindowEligibilityDecision& decision, const MascotFrontmostApplicationContext& application,
      const OnScreenWindowOrderSnapshot& snapshot, const MascotTargetEvaluationRequest& request,
      const std::vector<WindowEvidence>& evidence) = 0;
  virtual void publishDecision(const MascotWindowEligibilityDecision& decision,
                               const MascotFrontmostApplicationContext& application,
                               const OnScreenWindowOrderSnapshot& snapshot,
                               const MascotTargetEvaluationContext& context,
                               const std::vector<WindowEvidence>& evidence) = 0;
  // `candidate` belongs to another application than `application`.
  virtual void adoptVisualFrontmost(const MascotEligibleWindowCandidate& candidate,
                                    const MascotFrontmostApplicationContext& application,
                                    const OnScreenWindowOrderSnapshot& snapshot,
                                    const MascotTargetEvaluationRequest& request,
                                    const std::vector<WindowEvidence>& evidence) = 0;
  virtual void ensureFocusConnection(std::int32_t processID) = 0;

  // --- the eligibility policy ---
  virtual boost::asio::awaitable<std::expected<MascotWindowEligibilityDecision, MascotWindowEligibilityPolicyFailure>>
  visualFrontmostDecision(std::int32_t processID, const OnScreenWindowOrderSnapshot& snapshot) = 0;
  virtual boost::asio::awaitable<
      std::expected<MascotActiveSpaceEligibilityDecision, MascotWindowEligibilityPolicyFailure>>
  activeSpaceDecision(std::int32_t processID, const OnScreenWindowOrderSnapshot& snapshot) = 0;
  // The policy's rules and the owned-window classification, for the visual order signature.
  virtual const MascotWindowEligibilityConfiguration& eligibilityConfiguration() const = 0;
  virtual MascotOwnedWindowClassificationSource& ownedWindowClassification() = 0;
};

}  // namespace wayfern
