#include "app/companion/mascot_target_resolution/resolver/mascot_target_evaluation.hpp"

#include <chrono>
#include <utility>

#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include "app/companion/mascot_target_resolution/resolver/mascot_window_ordering_monitor_signature.hpp"
#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {
namespace {

// Evaluations read the window server afresh; the age is then not looked at.
constexpr std::chrono::nanoseconds kFreshReading{0};

// An `existing` request's query serves that evaluation only; a trigger's serves the selection.
MascotWindowOrderingQueryValidationScope scopeFor(const MascotTargetEvaluationRequest& request) {
  if (const auto* existing = std::get_if<MascotTargetEvaluationRequest::existing>(&request.value)) {
    return MascotWindowOrderingQueryValidationScope::evaluation{existing->context.id};
  }
  return MascotWindowOrderingQueryValidationScope::selection{};
}

// Runs `release` when the evaluation leaves by any way, also when its frame is destroyed unresumed.
template <class Release>
class OnLeaving {
 public:
  explicit OnLeaving(Release release) : release_(std::move(release)) {}
  OnLeaving(const OnLeaving&) = delete;
  OnLeaving& operator=(const OnLeaving&) = delete;
  ~OnLeaving() { release_(); }

 private:
  Release release_;
};

bool isCancellation(const boost::system::system_error& error) {
  return error.code() == boost::asio::error::operation_aborted;
}

}  // namespace

MascotTargetEvaluation::MascotTargetEvaluation(MascotTargetEvaluationHost& host, MascotWindowOrderingQueries& queries,
                                               OnScreenWindowOrderingSource& orderSource)
    : host_(host), queries_(queries), orderSource_(orderSource) {}

std::optional<MascotTargetEvaluationContext> MascotTargetEvaluation::obtainEvaluation(
    const MascotTargetEvaluationRequest& request) {
  if (const auto* existing = std::get_if<MascotTargetEvaluationRequest::existing>(&request.value)) {
    return existing->context;
  }
  return host_.beginEvaluation(std::get<MascotTargetEvaluationRequest::trigger>(request.value).cause);
}

bool MascotTargetEvaluation::acceptReading(
    const MascotWindowOrderingQueryContext& query, const MascotTargetEvaluationRequest& request,
    const std::expected<OnScreenWindowOrderSnapshot, OnScreenWindowOrderingFailure>& reading) {
  if (queries_.discardIfStale(query)) return false;
  if (!reading) {
    queries_.setMonitorState(MascotOrderingMonitorState::orderingFailed{reading.error()});
    publishRecoverableFailure(request, MascotTargetResolutionFailure::windowOrdering{reading.error()});
    return false;
  }
  return true;
}

void MascotTargetEvaluation::publishRecoverableFailure(const MascotTargetEvaluationRequest& request,
                                                       MascotTargetResolutionFailure failure) {
  if (auto context = obtainEvaluation(request)) {
    host_.publishEvaluationFailed(*context, std::move(failure), MascotTargetEvaluationFailureDisposition::recoverable);
  }
}

boost::asio::awaitable<void> MascotTargetEvaluation::evaluateActiveSpace(MascotFrontmostApplicationContext application,
                                                                         MascotTargetEvaluationRequest request,
                                                                         WindowEvidence evidence) {
  try {
    co_await runActiveSpace(alive_, std::move(application), std::move(request), std::move(evidence));
  } catch (const boost::system::system_error& error) {
    if (!isCancellation(error)) throw;
  }
}

boost::asio::awaitable<void> MascotTargetEvaluation::runActiveSpace(std::weak_ptr<const bool> alive,
                                                                    MascotFrontmostApplicationContext application,
                                                                    MascotTargetEvaluationRequest request,
                                                                    WindowEvidence evidence) {
  const auto token = foundation::Uuid::random();
  activeSpaceEvaluationID_ = token;
  // A later evaluation that replaced the token clears its own.
  OnLeaving release([this, alive, token] {
    if (!alive.expired() && activeSpaceEvaluationID_ == token) activeSpaceEvaluationID_.reset();
  });

  auto query = queries_.makeOrderingQuery(application.processID, scopeFor(request));
  if (!query) co_return;
  auto reading = co_await orderSource_.queryOnScreenOrder(kFreshReading, true);
  if (alive.expired() || !host_.isRunning()) co_return;
  if (!acceptReading(*query, request, reading)) co_return;
  const auto& snapshot = *reading;

  auto decision = co_await host_.activeSpaceDecision(application.processID, snapshot);
  if (alive.expired() || !host_.isRunning()) co_return;
  if (queries_.discardIfStale(*query)) co_return;
  if (!decision) {
    queries_.setMonitorState(MascotOrderingMonitorState::policyFailed{decision.error()});
    publishRecoverableFailure(request, MascotTargetResolutionFailure::eligibilityPolicy{decision.error()});
    co_return;
  }

  const std::vector<WindowEvidence> given{evidence};
  std::visit(CaseVisitor{
                 [&](const MascotActiveSpaceEligibilityDecision::workspace& workspace) {
                   queries_.setMonitorState(MascotOrderingMonitorState::decision{workspace.decision.signature()});
                   if (auto context = host_.resolveWorkspace(workspace.decision, application, snapshot, request, given)) {
                     host_.publishDecision(workspace.decision, application, snapshot, *context, given);
                   }
                   host_.ensureFocusConnection(application.processID);
                 },
                 [&](const MascotActiveSpaceEligibilityDecision::windowServer& windowServer) {
                   host_.adoptVisualFrontmost(windowServer.candidate, application, snapshot, request, given);
                 },
                 [&](const MascotActiveSpaceEligibilityDecision::unavailable& unavailable) {
                   auto context = obtainEvaluation(request);
                   if (!context) return;
                   host_.publishUnavailable(
                       *context,
                       MascotTargetUnavailableReason::activeSpaceHasNoEligibleWindow{
                           application.processID, unavailable.workspaceDecision.signature(),
                           unavailable.globalRejections},
                       {application.evidence, snapshot.evidence, evidence});
                 },
             },
             decision->value);
}

boost::asio::awaitable<void> MascotTargetEvaluation::evaluateEventDriven(MascotFrontmostApplicationContext application,
                                                                         MascotTargetEvaluationRequest request,
                                                                         std::vector<WindowEvidence> evidence) {
  try {
    co_await runEventDriven(alive_, std::move(application), std::move(request), std::move(evidence));
  } catch (const boost::system::system_error& error) {
    if (!isCancellation(error)) throw;
  }
}

boost::asio::awaitable<void> MascotTargetEvaluation::runEventDriven(std::weak_ptr<const bool> alive,
                                                                    MascotFrontmostApplicationContext application,
                                                                    MascotTargetEvaluationRequest request,
                                                                    std::vector<WindowEvidence> evidence) {
  auto query = queries_.makeOrderingQuery(application.processID, scopeFor(request));
  if (!query) co_return;
  eventDrivenOrderingQueryID_ = query->id;
  // A later event-driven evaluation that made its own query clears that one.
  OnLeaving release([this, alive, id = query->id] {
    if (!alive.expired() && eventDrivenOrderingQueryID_ == id) eventDrivenOrderingQueryID_.reset();
  });
  const auto cancellation = co_await boost::asio::this_coro::cancellation_state;
  // Whether the evaluation may still act after a wait.
  auto current = [&] { return !alive.expired() && !foundation::isCancelled(cancellation) && host_.isRunning(); };

  auto reading = co_await orderSource_.queryOnScreenOrder(kFreshReading, true);
  if (!current()) co_return;
  if (!acceptReading(*query, request, reading)) co_return;
  const auto& snapshot = *reading;

  auto decision = co_await host_.visualFrontmostDecision(application.processID, snapshot);
  if (!current()) co_return;
  if (!decision) {
    // Published without looking at the query, so a stale `existing` request ends the resolver there.
    queries_.setMonitorState(MascotOrderingMonitorState::policyFailed{decision.error()});
    publishRecoverableFailure(request, MascotTargetResolutionFailure::eligibilityPolicy{decision.error()});
    co_return;
  }
  if (queries_.discardIfStale(*query)) co_return;

  auto settled = co_await isWindowOrderSettled(*decision, snapshot);
  if (!current() || queries_.validateOrderingQuery(*query)) co_return;
  if (!settled) {
    publishRecoverableFailure(request, MascotTargetResolutionFailure::windowOrdering{settled.error()});
    co_return;
  }
  if (!*settled) co_return;
  applySettledDecision(*decision, application, snapshot, request, evidence);
}

void MascotTargetEvaluation::applySettledDecision(const MascotWindowEligibilityDecision& decision,
                                                  const MascotFrontmostApplicationContext& application,
                                                  const OnScreenWindowOrderSnapshot& snapshot,
                                                  const MascotTargetEvaluationRequest& request,
                                                  const std::vector<WindowEvidence>& evidence) {
  queries_.setMonitorState(MascotOrderingMonitorState::decision{decision.signature()});
  if (const auto* confirmed = std::get_if<MascotWindowEligibilityDecision::confirmed>(&decision.value);
      confirmed && confirmed->candidate.orderingCandidate.identity.processID != application.processID) {
    host_.adoptVisualFrontmost(confirmed->candidate, application, snapshot, request, evidence);
    return;
  }
  if (auto context = host_.resolveWorkspace(decision, application, snapshot, request, evidence)) {
    host_.publishDecision(decision, application, snapshot, *context, evidence);
  }
}

boost::asio::awaitable<std::expected<bool, OnScreenWindowOrderingFailure>> MascotTargetEvaluation::isWindowOrderSettled(
    MascotWindowEligibilityDecision decision, OnScreenWindowOrderSnapshot snapshot) {
  const auto* confirmed = std::get_if<MascotWindowEligibilityDecision::confirmed>(&decision.value);
  if (!confirmed) co_return true;
  const auto& selection = host_.currentSelection();
  if (selection && selection->targetIdentity == confirmed->candidate.orderingCandidate.identity) co_return true;
  std::weak_ptr<const bool> alive = alive_;
  auto second = co_await orderSource_.queryOnScreenOrder(kFreshReading, true);
  if (!second) co_return std::unexpected(second.error());
  if (alive.expired()) co_return false;
  const auto& rules = host_.eligibilityConfiguration();
  auto& ownedWindows = host_.ownedWindowClassification();
  co_return visualOrderSignature(snapshot, rules, ownedWindows) == visualOrderSignature(*second, rules, ownedWindows);
}

}  // namespace wayfern
