// How the resolver applies an eligibility decision: whether the selection goes on or a new one begins,
// what is published, the adoption of another application's visually frontmost window, and the focused
// window of the frontmost application. The focused window never chooses the target; the window order
// the policy confirms does.
#include <set>
#include <utility>

#include "app/companion/mascot_target_resolution/resolver/mascot_target_resolver.hpp"

namespace wayfern {
namespace {

using Decision = MascotWindowEligibilityDecision;
using Failure = MascotTargetResolutionFailure;
using Reason = MascotTargetUnavailableReason;
using Request = MascotTargetEvaluationRequest;
using Outcome = MascotEvaluationOutcome;

bool sameWindow(const WindowIdentity& left, const WindowIdentity& right) {
  return left.windowID == right.windowID && left.processID == right.processID;
}

// At most one item per source, the first, and none of the primary's source: a bundle refuses repeats.
std::vector<WindowEvidence> supportingEvidence(const WindowEvidence& primary, std::vector<WindowEvidence> candidates) {
  std::set<WindowEvidenceSource> taken{primary.source};
  std::vector<WindowEvidence> kept;
  for (auto& item : candidates) {
    if (taken.insert(item.source).second) kept.push_back(std::move(item));
  }
  return kept;
}

}  // namespace

std::vector<WindowEvidence> MascotTargetResolver::decisionEvidence(const MascotFrontmostApplicationContext& application,
                                                                   const OnScreenWindowOrderSnapshot& snapshot,
                                                                   const std::vector<WindowEvidence>& evidence) const {
  std::vector<WindowEvidence> list{application.evidence, snapshot.evidence};
  list.insert(list.end(), evidence.begin(), evidence.end());
  return list;
}

std::optional<MascotTargetEvaluationContext> MascotTargetResolver::resolveWorkspace(
    const MascotWindowEligibilityDecision& decision, const MascotFrontmostApplicationContext& application,
    const OnScreenWindowOrderSnapshot& snapshot, const MascotTargetEvaluationRequest& request,
    const std::vector<WindowEvidence>& evidence) {
  const auto* confirmed = std::get_if<Decision::confirmed>(&decision.value);
  if (!confirmed) return evaluation_.obtainEvaluation(request);
  const auto target = confirmed->candidate.orderingCandidate.identity;
  if (!currentSelection_) {
    failTerminal(Failure::evaluationStateMissingBeforeSelection{request.evaluationTrigger()});
    return std::nullopt;
  }
  if (currentSelection_->frontmostProcessID != application.processID) {
    failTerminal(Failure::selectionFrontmostProcessMismatch{currentSelection_->frontmostProcessID, application.processID});
    return std::nullopt;
  }
  const auto previous = currentSelection_->targetIdentity;
  if (previous && sameWindow(*previous, target)) return evaluation_.obtainEvaluation(request);
  const auto frontmostProcessID = currentSelection_->frontmostProcessID;
  const auto* existing = std::get_if<Request::existing>(&request.value);
  if (!previous) {
    if (!existing) return beginSelection(request.evaluationTrigger(), frontmostProcessID, target);
    // The first evaluation of the selection finds its target.
    if (currentSelection_->outcome == Outcome::evaluating) {
      if (!setSelectionTarget(target, existing->context)) return std::nullopt;
      return existing->context;
    }
    failTerminal(Failure::evaluationStateMissing{existing->context});
    return std::nullopt;
  }
  // The window was replaced: a trigger moves on silently, an announced evaluation says so first.
  if (existing) {
    publishUnavailable(existing->context, Reason::frontmostWindowReplaced{*previous, target},
                       decisionEvidence(application, snapshot, evidence));
    if (!isRunning()) return std::nullopt;
  }
  return beginSelection(request.evaluationTrigger(), frontmostProcessID, target);
}

void MascotTargetResolver::publishDecision(const MascotWindowEligibilityDecision& decision,
                                           const MascotFrontmostApplicationContext& application,
                                           const OnScreenWindowOrderSnapshot& snapshot,
                                           const MascotTargetEvaluationContext& context,
                                           const std::vector<WindowEvidence>& evidence) {
  const auto unavailable = [&](Reason reason) {
    publishUnavailable(context, std::move(reason), decisionEvidence(application, snapshot, evidence));
  };
  std::visit(CaseVisitor{
                 [&](const Decision::frontmostApplicationNotOrderedOnScreen& absent) {
                   unavailable(Reason::frontmostApplicationNotOrderedOnScreen{absent.processID});
                 },
                 [&](const Decision::frontmostApplicationHasNoEligibleWindow& none) {
                   unavailable(Reason::frontmostApplicationHasNoEligibleWindow{none.processID, none.rejections});
                 },
                 [&](const Decision::visualFrontmostHasNoEligibleWindow& none) {
                   unavailable(Reason::visualFrontmostHasNoEligibleWindow{none.rejections});
                 },
                 [&](const Decision::confirmed& confirmed) {
                   const auto& candidate = confirmed.candidate;
                   std::vector<WindowEvidence> supporting{application.evidence};
                   supporting.insert(supporting.end(), evidence.begin(), evidence.end());
                   supporting.push_back(candidate.classificationEvidence);
                   if (candidate.pointerDisplaySelection) {
                     supporting.push_back(candidate.pointerDisplaySelection->pointer.evidence);
                   }
                   MascotResolvedWindowTarget target{
                       context,
                       candidate.orderingCandidate.identity,
                       application.basis,
                       WindowEvidenceBundle(snapshot.evidence, supportingEvidence(snapshot.evidence, std::move(supporting))),
                       candidate.fullscreenWindowFrame,
                       candidate.pointerDisplaySelection};
                   if (transitionOutcome(Outcome::resolved, context)) return;
                   publish(Event::resolved{std::move(target)});
                 },
             },
             decision.value);
}

void MascotTargetResolver::adoptVisualFrontmost(const MascotEligibleWindowCandidate& candidate,
                                                const MascotFrontmostApplicationContext& application,
                                                const OnScreenWindowOrderSnapshot& snapshot,
                                                const MascotTargetEvaluationRequest& request,
                                                const std::vector<WindowEvidence>& evidence) {
  const auto workspaceProcessID = application.processID;
  const auto target = candidate.orderingCandidate.identity;
  const auto selectedProcessID = target.processID;
  const auto context = evaluation_.obtainEvaluation(request);
  if (!context) return;
  publishUnavailable(*context, Reason::workspaceTargetSupersededByVisualFrontmost{workspaceProcessID, selectedProcessID},
                     decisionEvidence(application, snapshot, evidence));
  if (!isRunning()) return;
  forgetFocusAndOrder();
  policy_->resetClassificationScope();
  currentApplication_ = MascotFrontmostApplicationContext{
      selectedProcessID, snapshot.evidence,
      MascotTargetApplicationBasis::windowServerVisualFrontmost{workspaceProcessID, selectedProcessID}};
  const auto adopted = beginSelection(request.evaluationTrigger(), selectedProcessID, target);
  if (!adopted) return;
  const Decision decision = Decision::confirmed{candidate};
  queries_.setMonitorState(MascotOrderingMonitorState::decision{decision.signature()});
  std::vector<WindowEvidence> carried{application.evidence};
  carried.insert(carried.end(), evidence.begin(), evidence.end());
  // Copied: publishing may end the resolver, and the focus connection follows the adopted application.
  const auto adoptedApplication = *currentApplication_;
  publishDecision(decision, adoptedApplication, snapshot, *adopted, carried);
  if (isRunning()) startFocusConnection(selectedProcessID, *adopted);
}

boost::asio::awaitable<void> MascotTargetResolver::applyFocusedWindow(WindowIdentity identity, WindowEvidence evidence,
                                                                      MascotFrontmostApplicationContext application,
                                                                      MascotTargetEvaluationRequest request) {
  if (identity.processID == application.processID) {
    currentFocusedWindow_ = FocusedWindowContext{identity, evidence};
    // Made here, awaited without touching the resolver again.
    auto evaluating = evaluation_.evaluateEventDriven(std::move(application), std::move(request), {});
    co_await std::move(evaluating);
    co_return;
  }
  // The focused window belongs to another process: no order is read, no target chosen.
  currentFocusedWindow_.reset();
  queries_.setMonitorState(MascotOrderingMonitorState::awaitingCandidate{});
  const auto context = evaluation_.obtainEvaluation(request);
  if (!context) co_return;
  MascotTargetConflict conflict = MascotTargetConflict::focusedProcessDoesNotMatchFrontmost{
      application.processID, application.evidence, MascotTargetClaim{identity, evidence}};
  if (transitionOutcome(Outcome::conflicted, *context)) co_return;
  publish(Event::conflicted{*context, std::move(conflict)});
}

}  // namespace wayfern
