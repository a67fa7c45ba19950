#pragma once
// What the tests of the evaluations and the monitor put around them: the real window-order query over a
// simulated desktop, read through a source that makes each call take virtual time (so one reading can
// overtake another), and a recording resolver with the bookkeeping of selections and evaluations, a
// stand-in policy that confirms the visually frontmost wide, opaque window (or the real policy), and an
// owned-window registry.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/companion/mascot_target_resolution/resolver/mascot_target_evaluation_host.hpp"
#include "app/companion/mascot_target_resolution/resolver/mascot_window_ordering_monitor_queries.hpp"
#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

namespace wayfern::testing {

// Each call waits its latency on the virtual clock, then reads from `inner`: the desktop as it is when
// the answer is made. `onRead` runs right before each read.
class DelayedOrderSource final : public OnScreenWindowOrderingSource {
 public:
  DelayedOrderSource(OnScreenWindowOrderingSource& inner, foundation::Clock& clock) : inner_(inner), clock_(clock) {}

  boost::asio::awaitable<std::expected<OnScreenWindowOrderSnapshot, OnScreenWindowOrderingFailure>>
  queryOnScreenOrder(std::chrono::nanoseconds maximumAge, bool requiresFreshQuery) override {
    ++calls_;
    if (requiresFreshQuery) ++freshCalls_;
    auto latency = latency_;
    if (!nextLatencies_.empty()) {
      latency = nextLatencies_.front();
      nextLatencies_.pop_front();
    }
    if (latency > std::chrono::nanoseconds::zero()) co_await clock_.sleepFor(latency);
    if (onRead) onRead(requiresFreshQuery);
    co_return co_await inner_.queryOnScreenOrder(maximumAge, requiresFreshQuery);
  }

  void setLatency(std::chrono::nanoseconds latency) { latency_ = latency; }
  void setNextLatencies(std::deque<std::chrono::nanoseconds> latencies) { nextLatencies_ = std::move(latencies); }
  int calls() const { return calls_; }
  int freshCalls() const { return freshCalls_; }

  std::function<void(bool fresh)> onRead;

 private:
  OnScreenWindowOrderingSource& inner_;
  foundation::Clock& clock_;
  std::chrono::nanoseconds latency_{};
  std::deque<std::chrono::nanoseconds> nextLatencies_;
  int calls_ = 0;
  int freshCalls_ = 0;
};

// This application's windows by number, each an attached surface or not.
class RegisteredOwnWindows final : public MascotOwnedWindowClassificationSource {
 public:
  explicit RegisteredOwnWindows(std::int32_t processID) : processID_(processID) {}
  std::int32_t processID() const override { return processID_; }
  std::expected<std::optional<MascotOwnedAttachedSurfaceKind>, MascotOwnedWindowClassificationUnavailability>
  classify(WindowIdentity identity) override {
    if (identity.processID != processID_) {
      return std::unexpected(MascotOwnedWindowClassificationUnavailability::processMismatch{processID_,
                                                                                            identity.processID});
    }
    auto found = windows_.find(identity.windowID);
    if (found == windows_.end()) {
      return std::unexpected(MascotOwnedWindowClassificationUnavailability::windowNotRegistered{identity});
    }
    return found->second;
  }
  void add(std::uint32_t windowID, std::optional<MascotOwnedAttachedSurfaceKind> kind) { windows_[windowID] = kind; }

 private:
  std::int32_t processID_;
  std::map<std::uint32_t, std::optional<MascotOwnedAttachedSurfaceKind>> windows_;
};

// A decision applied by the resolver: which way, for which request, under which evaluation.
struct AppliedDecision {
  enum class Way { workspace, adopted };
  Way way = Way::workspace;
  MascotWindowEligibilityDecisionSignature signature;
  MascotTargetEvaluationRequest request;
  std::optional<MascotTargetEvaluationContext> context;
  std::vector<WindowEvidence> evidence;
};

class RecordingResolverHost final : public MascotTargetEvaluationHost {
 public:
  static constexpr std::int32_t kOwnProcessID = 4242;
  static constexpr double kMinimumTargetWidth = 276.9230769230769;

  RecordingResolverHost(foundation::Clock& clock)
      : clock_(clock),
        configuration_{{}, kOwnProcessID, 0, kMinimumTargetWidth, MascotFullscreenWindowFrameResolver::create(1).value()},
        ownWindows_(kOwnProcessID) {}

  // The queries the resolver holds, for the monitor state it resets and sets when adopting.
  void attach(MascotWindowOrderingQueries& queries) { queries_ = &queries; }

  // --- the situation, as the tests set it ---
  void activate(std::int32_t processID) {
    application_ = MascotFrontmostApplicationContext{processID, evidence(WindowEvidenceSource::workspace),
                                                     MascotTargetApplicationBasis::workspace{processID}};
  }
  void clearApplication() { application_.reset(); }
  MascotTargetEvaluationContext beginSelection(MascotTargetEvaluationTrigger trigger, std::optional<std::int32_t> processID,
                                               std::optional<WindowIdentity> target) {
    const MascotSelectionID id{foundation::Uuid::random(), selectionScope_, ++lastSelection_};
    MascotTargetEvaluationContext context{nextEvaluationID(), id, trigger};
    selection_ = MascotSelectionContext{id, processID, target, context, MascotEvaluationOutcome::evaluating};
    events.push_back(MascotTargetResolutionEvent::evaluating{context});
    return context;
  }
  void setRunning(bool running) { running_ = running; }
  RegisteredOwnWindows& ownWindows() { return ownWindows_; }
  // The real policy decides the visual frontmost window from then on, in place of the stand-in.
  void usePolicy(MascotWindowEligibilityPolicy& policy) { policy_ = &policy; }
  MascotWindowEligibilityConfiguration& configuration() { return configuration_; }

  // --- the stand-in policy ---
  // The next decisions fail with these, one each.
  std::deque<MascotWindowEligibilityPolicyFailure> decisionFailures;
  // Each decision takes this much virtual time.
  std::chrono::nanoseconds decisionLatency{};
  int decisions = 0;

  // --- what happened ---
  std::vector<MascotTargetResolutionEvent> events;
  std::vector<AppliedDecision> applied;
  std::vector<std::int32_t> focusConnections;
  std::optional<MascotTargetResolutionFailure> terminalFailure;
  // Runs when the resolver ends, as its finish cancels the monitor.
  std::function<void()> onFinish;

  std::vector<MascotTargetResolutionEvent> eventsOf(std::size_t index) const {
    return {events.begin() + static_cast<std::ptrdiff_t>(index), events.end()};
  }

  // --- MascotTargetEvaluationHost ---
  bool isRunning() const override { return running_; }
  const std::optional<MascotFrontmostApplicationContext>& currentApplication() const override { return application_; }
  const std::optional<MascotSelectionContext>& currentSelection() const override { return selection_; }

  std::optional<MascotTargetEvaluationContext> beginEvaluation(MascotTargetEvaluationTrigger trigger) override {
    if (!selection_) {
      failTerminal(MascotTargetResolutionFailure::evaluationStateMissingBeforeSelection{trigger});
      return std::nullopt;
    }
    MascotTargetEvaluationContext context{nextEvaluationID(), selection_->id, trigger};
    selection_->evaluation = context;
    selection_->outcome = MascotEvaluationOutcome::evaluating;
    events.push_back(MascotTargetResolutionEvent::evaluating{context});
    return context;
  }
  void publishUnavailable(const MascotTargetEvaluationContext& context, MascotTargetUnavailableReason reason,
                          std::vector<WindowEvidence> evidence) override {
    if (transitionOutcome(MascotEvaluationOutcome::unavailable, context)) {
      events.push_back(MascotTargetResolutionEvent::unavailable{context, std::move(reason), std::move(evidence)});
    }
  }
  void publishEvaluationFailed(const MascotTargetEvaluationContext& context, MascotTargetResolutionFailure failure,
                               MascotTargetEvaluationFailureDisposition disposition) override {
    if (transitionOutcome(MascotEvaluationOutcome::failed, context)) {
      events.push_back(MascotTargetResolutionEvent::evaluationFailed{context, std::move(failure), disposition});
    }
  }
  void publishIncident(MascotTargetResolutionEvent incident) override { events.push_back(std::move(incident)); }
  void failTerminal(MascotTargetResolutionFailure failure) override {
    if (!running_) return;
    terminalFailure = std::move(failure);
    running_ = false;
    if (onFinish) onFinish();
  }

  // The selection goes on with the same target; a new target begins a selection for a trigger and is
  // recorded on an `existing` evaluation that is still evaluating.
  std::optional<MascotTargetEvaluationContext> resolveWorkspace(const MascotWindowEligibilityDecision& decision,
                                                                const MascotFrontmostApplicationContext&,
                                                                const OnScreenWindowOrderSnapshot&,
                                                                const MascotTargetEvaluationRequest& request,
                                                                const std::vector<WindowEvidence>&) override {
    resolvedRequest_ = request;
    const auto* confirmed = std::get_if<MascotWindowEligibilityDecision::confirmed>(&decision.value);
    if (confirmed && selection_ && selection_->targetIdentity != confirmed->candidate.orderingCandidate.identity) {
      const auto target = confirmed->candidate.orderingCandidate.identity;
      if (const auto* existing = std::get_if<MascotTargetEvaluationRequest::existing>(&request.value)) {
        if (!selection_->targetIdentity && selection_->outcome == MascotEvaluationOutcome::evaluating) {
          selection_->targetIdentity = target;
          return existing->context;
        }
      }
      return beginSelection(request.evaluationTrigger(), selection_->frontmostProcessID, target);
    }
    return obtain(request);
  }
  void publishDecision(const MascotWindowEligibilityDecision& decision, const MascotFrontmostApplicationContext&,
                       const OnScreenWindowOrderSnapshot&, const MascotTargetEvaluationContext& context,
                       const std::vector<WindowEvidence>& evidence) override {
    applied.push_back({AppliedDecision::Way::workspace, decision.signature(),
                       resolvedRequest_.value_or(MascotTargetEvaluationRequest::trigger{}), context, evidence});
    transitionOutcome(std::holds_alternative<MascotWindowEligibilityDecision::confirmed>(decision.value)
                          ? MascotEvaluationOutcome::resolved
                          : MascotEvaluationOutcome::unavailable,
                      context);
  }
  void adoptVisualFrontmost(const MascotEligibleWindowCandidate& candidate, const MascotFrontmostApplicationContext&,
                            const OnScreenWindowOrderSnapshot&, const MascotTargetEvaluationRequest& request,
                            const std::vector<WindowEvidence>& evidence) override {
    const auto target = candidate.orderingCandidate.identity;
    activate(target.processID);
    const auto context = beginSelection(request.evaluationTrigger(), target.processID, target);
    const MascotWindowEligibilityDecision decision = MascotWindowEligibilityDecision::confirmed{candidate};
    if (queries_) queries_->setMonitorState(MascotOrderingMonitorState::decision{decision.signature()});
    applied.push_back({AppliedDecision::Way::adopted, decision.signature(), request, context, evidence});
    transitionOutcome(MascotEvaluationOutcome::resolved, context);
  }
  void ensureFocusConnection(std::int32_t processID) override { focusConnections.push_back(processID); }

  boost::asio::awaitable<std::expected<MascotWindowEligibilityDecision, MascotWindowEligibilityPolicyFailure>>
  visualFrontmostDecision(std::int32_t processID, const OnScreenWindowOrderSnapshot& snapshot) override {
    if (policy_) {
      ++decisions;
      co_return co_await policy_->visualFrontmostDecision(processID, snapshot);
    }
    // The snapshot is read before the wait: the caller's frame holds it.
    auto decision = frontmostEligible(snapshot, std::nullopt);
    co_await decide();
    if (auto failure = nextFailure()) co_return std::unexpected(std::move(*failure));
    co_return decision;
  }
  boost::asio::awaitable<std::expected<MascotActiveSpaceEligibilityDecision, MascotWindowEligibilityPolicyFailure>>
  activeSpaceDecision(std::int32_t processID, const OnScreenWindowOrderSnapshot& snapshot) override {
    auto own = frontmostEligible(snapshot, processID);
    auto visual = frontmostEligible(snapshot, std::nullopt);
    co_await decide();
    if (auto failure = nextFailure()) co_return std::unexpected(std::move(*failure));
    const auto* winner = std::get_if<MascotWindowEligibilityDecision::confirmed>(&visual.value);
    if (!winner) co_return MascotActiveSpaceEligibilityDecision::unavailable{own, {}};
    if (winner->candidate.orderingCandidate.identity.processID != processID) {
      co_return MascotActiveSpaceEligibilityDecision::windowServer{winner->candidate, own};
    }
    co_return MascotActiveSpaceEligibilityDecision::workspace{own};
  }
  const MascotWindowEligibilityConfiguration& eligibilityConfiguration() const override {
    return policy_ ? policy_->configuration() : configuration_;
  }
  MascotOwnedWindowClassificationSource& ownedWindowClassification() override { return ownWindows_; }

  static WindowEvidence evidence(WindowEvidenceSource source) {
    return WindowEvidence::fresh(source, WindowEvidenceReliability::authoritative, std::chrono::system_clock::now());
  }

 private:
  MascotTargetEvaluationID nextEvaluationID() {
    return {foundation::Uuid::random(), evaluationScope_, ++lastEvaluation_};
  }
  std::optional<MascotTargetEvaluationContext> obtain(const MascotTargetEvaluationRequest& request) {
    if (const auto* existing = std::get_if<MascotTargetEvaluationRequest::existing>(&request.value)) {
      return existing->context;
    }
    return beginEvaluation(request.evaluationTrigger());
  }
  // False, and the resolver ended, when the context is not the selection's current evaluation.
  bool transitionOutcome(MascotEvaluationOutcome outcome, const MascotTargetEvaluationContext& context) {
    if (!selection_ || selection_->evaluation != context) {
      failTerminal(MascotTargetResolutionFailure::evaluationStateMismatch{
          selection_ ? selection_->evaluation.id : MascotTargetEvaluationID{}, context.id});
      return false;
    }
    selection_->outcome = outcome;
    return true;
  }
  boost::asio::awaitable<void> decide() {
    ++decisions;
    if (decisionLatency > std::chrono::nanoseconds::zero()) co_await clock_.sleepFor(decisionLatency);
  }
  std::optional<MascotWindowEligibilityPolicyFailure> nextFailure() {
    if (decisionFailures.empty()) return std::nullopt;
    auto failure = std::move(decisionFailures.front());
    decisionFailures.pop_front();
    return failure;
  }
  // The first window of `processID` (of any process without one) that is on screen, opaque enough and
  // wide enough, not excluded and none of our attached surfaces.
  MascotWindowEligibilityDecision frontmostEligible(const OnScreenWindowOrderSnapshot& snapshot,
                                                    std::optional<std::int32_t> processID) {
    for (const auto& candidate : snapshot.candidates) {
      if (processID && candidate.identity.processID != *processID) continue;
      if (configuration_.excludedProcessIDs.contains(candidate.identity.processID)) continue;
      if (candidate.identity.processID == kOwnProcessID) {
        auto kind = ownWindows_.classify(candidate.identity);
        if (!kind || kind->has_value()) continue;
      }
      if (!candidate.isOnScreen || !(candidate.alpha > 0) ||
          candidate.frame.rect.standardizedWidth() < kMinimumTargetWidth) {
        continue;
      }
      return MascotWindowEligibilityDecision::confirmed{MascotEligibleWindowCandidate{
          candidate, evidence(WindowEvidenceSource::accessibility),
          configuration_.fullscreenWindowFrameResolver.resolve(candidate, snapshot, 1080), std::nullopt}};
    }
    if (processID) return MascotWindowEligibilityDecision::frontmostApplicationHasNoEligibleWindow{*processID, {}};
    return MascotWindowEligibilityDecision::visualFrontmostHasNoEligibleWindow{};
  }

  foundation::Clock& clock_;
  bool running_ = true;
  MascotWindowEligibilityConfiguration configuration_;
  RegisteredOwnWindows ownWindows_;
  MascotWindowOrderingQueries* queries_ = nullptr;
  MascotWindowEligibilityPolicy* policy_ = nullptr;
  foundation::Uuid selectionScope_ = foundation::Uuid::random();
  foundation::Uuid evaluationScope_ = foundation::Uuid::random();
  std::uint64_t lastSelection_ = 0;
  std::uint64_t lastEvaluation_ = 0;
  std::optional<MascotFrontmostApplicationContext> application_;
  std::optional<MascotSelectionContext> selection_;
  // The request of the decision resolved last, which is published next.
  std::optional<MascotTargetEvaluationRequest> resolvedRequest_;
};

}  // namespace wayfern::testing
