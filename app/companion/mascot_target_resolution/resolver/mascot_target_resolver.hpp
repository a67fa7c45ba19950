#pragma once
// MascotTargetResolver: which window of which application the mascot attaches to. It follows application
// activations and terminations, active-space changes and, per frontmost process, the focused window; a
// monitor polls the on-screen window order. Each input opens a new selection (another application or
// situation) or a new evaluation in the current one, an evaluation asks the eligibility policy about the
// window order, and the decision is applied here. Every step is reported on one event stream, which
// ends exactly when the resolver ends; letting the stream go stops the resolver.
//
// Main executor only, and so are all its tasks, which hold it weakly and re-check after every wait that
// it still runs and that their work is still current. Stale work is told by stamps, never by time.
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_state.hpp>

#include "app/companion/mascot_target_resolution/eligibility/mascot_owned_window_classification_source.hpp"
#include "app/companion/mascot_target_resolution/eligibility/mascot_window_eligibility_policy.hpp"
#include "app/companion/mascot_target_resolution/resolver/mascot_focus_connection.hpp"
#include "app/companion/mascot_target_resolution/resolver/mascot_target_evaluation.hpp"
#include "app/companion/mascot_target_resolution/resolver/mascot_target_evaluation_host.hpp"
#include "app/companion/mascot_target_resolution/resolver/mascot_target_resolving.hpp"
#include "app/companion/mascot_target_resolution/resolver/mascot_window_ordering_monitor.hpp"
#include "app/companion/mascot_target_resolution/resolver/mascot_window_ordering_monitor_queries.hpp"
#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/owned_task.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

// New sources for every resolver, except the window order, which the application shares.
struct MascotTargetResolverSources {
  std::shared_ptr<ApplicationActivationSource> applicationSource;
  std::shared_ptr<FocusedWindowDiscoverySource> focusedWindowSource;
  std::shared_ptr<DesktopSpaceChangeSource> desktopSpaceSource;
  std::shared_ptr<OnScreenWindowOrderingSource> windowOrderingSource;
};

struct MascotTargetResolverOptions {
  MascotWindowOrderingCadence orderingCadence;
  std::chrono::nanoseconds focusSubscriptionDeadline = kMascotFocusSubscriptionDeadline;
  // Where the identifier sequences stand at construction: 0 for a new resolver. Tests start near the end.
  std::uint64_t lastSelectionSequence = 0;
  std::uint64_t lastEvaluationSequence = 0;
  std::uint64_t lastWindowOrderingQuerySequence = 0;
};

class MascotTargetResolver final : public MascotTargetResolving,
                                   public MascotTargetEvaluationHost,
                                   public std::enable_shared_from_this<MascotTargetResolver> {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(State, idle, running, finished);

  struct FocusedWindowContext {
    WindowIdentity identity;
    WindowEvidence evidence;
  };

  // `ownedWindows` is the one the policy was made with: the visual order signature asks it too.
  static std::shared_ptr<MascotTargetResolver> make(boost::asio::any_io_executor mainExecutor,
                                                    foundation::Clock& clock, MascotTargetResolverSources sources,
                                                    std::unique_ptr<MascotWindowEligibilityPolicy> policy,
                                                    std::shared_ptr<MascotOwnedWindowClassificationSource> ownedWindows,
                                                    MascotTargetResolverOptions options = {});
  ~MascotTargetResolver() override;
  MascotTargetResolver(const MascotTargetResolver&) = delete;
  MascotTargetResolver& operator=(const MascotTargetResolver&) = delete;

  // --- MascotTargetResolving ---
  // Subscribes to activations, then to space changes, then starts the ordering monitor. A failure tears
  // the resolver down first; a cancelled caller stops it and still gets the (ended) stream.
  boost::asio::awaitable<std::expected<MascotTargetResolutionEventStream, MascotTargetResolutionFailure>> start()
      override;
  // Only while running: every task is cancelled, the focus connection ends and the stream finishes.
  // Selections, the application and the sequences keep their values.
  void stop() override;

  // --- the situation, as tests and the evaluations read it ---
  State state() const { return state_; }
  bool isRunning() const override { return state_ == State::running; }
  const std::optional<MascotFrontmostApplicationContext>& currentApplication() const override {
    return currentApplication_;
  }
  const std::optional<MascotSelectionContext>& currentSelection() const override { return currentSelection_; }
  const std::optional<FocusedWindowContext>& currentFocusedWindow() const { return currentFocusedWindow_; }
  const std::optional<MascotFocusConnection>& focusConnection() const { return focusConnection_; }
  bool focusConnectionPending() const { return pendingFocusConnectionID_.has_value(); }
  const MascotWindowOrderingQueries& orderingQueries() const { return queries_; }
  const MascotTargetEvaluation& evaluation() const { return evaluation_; }

  // --- bookkeeping: none means the resolver has ended (a terminal failure was published) ---
  std::optional<MascotTargetEvaluationContext> beginSelection(MascotTargetEvaluationTrigger trigger,
                                                              std::optional<std::int32_t> frontmostProcessID,
                                                              std::optional<WindowIdentity> targetIdentity);
  std::optional<MascotTargetEvaluationContext> beginEvaluation(MascotTargetEvaluationTrigger trigger) override;
  // False when the context is not the selection's current evaluation: the resolver has then ended.
  bool setSelectionTarget(WindowIdentity identity, const MascotTargetEvaluationContext& context);
  // True (stale) when the context is not the selection's current evaluation: the resolver has then ended.
  bool transitionOutcome(MascotEvaluationOutcome outcome, const MascotTargetEvaluationContext& context);
  void publishUnavailable(const MascotTargetEvaluationContext& context, MascotTargetUnavailableReason reason,
                          std::vector<WindowEvidence> evidence) override;
  void publishEvaluationFailed(const MascotTargetEvaluationContext& context, MascotTargetResolutionFailure failure,
                               MascotTargetEvaluationFailureDisposition disposition) override;
  void publishIncident(MascotTargetResolutionEvent incident) override;
  void failTerminal(MascotTargetResolutionFailure failure) override;

  // --- decisions ---
  std::optional<MascotTargetEvaluationContext> resolveWorkspace(const MascotWindowEligibilityDecision& decision,
                                                                const MascotFrontmostApplicationContext& application,
                                                                const OnScreenWindowOrderSnapshot& snapshot,
                                                                const MascotTargetEvaluationRequest& request,
                                                                const std::vector<WindowEvidence>& evidence) override;
  void publishDecision(const MascotWindowEligibilityDecision& decision,
                       const MascotFrontmostApplicationContext& application, const OnScreenWindowOrderSnapshot& snapshot,
                       const MascotTargetEvaluationContext& context,
                       const std::vector<WindowEvidence>& evidence) override;
  void adoptVisualFrontmost(const MascotEligibleWindowCandidate& candidate,
                            const MascotFrontmostApplicationContext& application,
                            const OnScreenWindowOrderSnapshot& snapshot, const MascotTargetEvaluationRequest& request,
                            const std::vector<WindowEvidence>& evidence) override;
  // Sets the focused window and evaluates, or publishes `conflicted` for a window of another process.
  boost::asio::awaitable<void> applyFocusedWindow(WindowIdentity identity, WindowEvidence evidence,
                                                  MascotFrontmostApplicationContext application,
                                                  MascotTargetEvaluationRequest request);

  // --- focus connections ---
  void ensureFocusConnection(std::int32_t processID) override;
  void startFocusConnection(std::int32_t processID, const MascotTargetEvaluationContext& context);
  void cancelFocusConnection();

  // --- the eligibility policy, for the evaluations ---
  boost::asio::awaitable<std::expected<MascotWindowEligibilityDecision, MascotWindowEligibilityPolicyFailure>>
  visualFrontmostDecision(std::int32_t processID, const OnScreenWindowOrderSnapshot& snapshot) override;
  boost::asio::awaitable<std::expected<MascotActiveSpaceEligibilityDecision, MascotWindowEligibilityPolicyFailure>>
  activeSpaceDecision(std::int32_t processID, const OnScreenWindowOrderSnapshot& snapshot) override;
  const MascotWindowEligibilityConfiguration& eligibilityConfiguration() const override {
    return policy_->configuration();
  }
  MascotOwnedWindowClassificationSource& ownedWindowClassification() override { return *ownedWindows_; }

 private:
  using Weak = std::weak_ptr<MascotTargetResolver>;
  using Event = MascotTargetResolutionEvent;

  MascotTargetResolver(boost::asio::any_io_executor mainExecutor, foundation::Clock& clock,
                       MascotTargetResolverSources sources, std::unique_ptr<MascotWindowEligibilityPolicy> policy,
                       std::shared_ptr<MascotOwnedWindowClassificationSource> ownedWindows,
                       MascotTargetResolverOptions options);

  // Start and stop.
  void tearDown();
  void cancelTasks();
  void publish(Event event);
  void publishTerminal(const MascotTargetEvaluationContext& context, MascotTargetResolutionFailure failure);
  void finishWithFailure(MascotTargetResolutionFailure failure);
  foundation::OwnedTask<void> spawn(boost::asio::awaitable<void> body);
  // The resolver, for a task that may act after a wait: not cancelled, and the resolver still exists.
  static std::shared_ptr<MascotTargetResolver> unlessCancelled(const Weak& weak,
                                                               const boost::asio::cancellation_state& task);

  // Application and space input.
  static boost::asio::awaitable<void> runApplicationInput(Weak weak,
                                                          ObservationStream<ApplicationActivationEvent> stream);
  static boost::asio::awaitable<void> runSpaceInput(Weak weak, ObservationStream<DesktopSpaceChangeEvent> stream);
  static boost::asio::awaitable<void> runActivationEvaluation(Weak weak, MascotFrontmostApplicationContext application,
                                                              MascotTargetEvaluationContext context);
  void handleActivation(const ApplicationActivationEvent& event);
  void handleActivated(std::int32_t processID, const WindowEvidence& evidence);
  void handleTerminated(std::int32_t processID, const WindowEvidence& evidence);
  // The active-space evaluation to await before the next space event, if any.
  std::optional<boost::asio::awaitable<void>> handleSpaceChange(const DesktopSpaceChangeEvent& event);
  // The frontmost application changed or was lost: nothing of the old one's focus or order counts.
  void forgetFocusAndOrder();
  void adoptApplication(std::int32_t processID, WindowEvidence evidence, MascotTargetApplicationBasis basis);

  // Focus connections.
  static boost::asio::awaitable<void> connectFocus(Weak weak, foundation::Uuid connectionID, std::int32_t processID,
                                                   MascotTargetEvaluationContext context);
  static boost::asio::awaitable<void> readFocusEvents(Weak weak, foundation::Uuid connectionID,
                                                      std::int32_t processID,
                                                      ObservationStream<FocusedWindowDiscoveryEvent> stream);
  bool isConnectionStillCurrent(const foundation::Uuid& connectionID, std::int32_t processID, bool cancelled) const;
  std::optional<boost::asio::awaitable<void>> handleFocusedWindowEvent(const foundation::Uuid& connectionID,
                                                                       std::int32_t processID,
                                                                       const FocusedWindowDiscoveryEvent& event);
  std::optional<boost::asio::awaitable<void>> handleFocusEvent(const foundation::Uuid& connectionID,
                                                               std::int32_t processID,
                                                               const FocusedWindowDiscoveryEvent& event);
  void handleFocusStreamEnd(const foundation::Uuid& connectionID, std::int32_t processID);
  void dropFocusConnectionAfter(const foundation::Uuid& connectionID, std::int32_t processID,
                                MascotFocusedWindowSourceFailure failure);
  MascotFocusConnection* validateFocusConnection(const foundation::Uuid& connectionID, std::int32_t processID);
  std::optional<MascotTargetEvaluationRequest> firstFocusEventRequest(const MascotFocusConnection& connection,
                                                                      MascotTargetEvaluationTrigger trigger);
  MascotTargetEvaluationTrigger focusEventTrigger(const FocusedWindowDiscoveryEvent& event) const;
  void publishFocusIncident(const foundation::Uuid& connectionID, std::int32_t processID,
                            MascotFocusedWindowSourceFailure failure);
  void cancelFocusConnection(const foundation::Uuid& connectionID);

  // Decisions.
  std::vector<WindowEvidence> decisionEvidence(const MascotFrontmostApplicationContext& application,
                                               const OnScreenWindowOrderSnapshot& snapshot,
                                               const std::vector<WindowEvidence>& evidence) const;

  boost::asio::any_io_executor executor_;
  foundation::Clock& clock_;
  const MascotTargetResolverSources sources_;
  const std::unique_ptr<MascotWindowEligibilityPolicy> policy_;
  const std::shared_ptr<MascotOwnedWindowClassificationSource> ownedWindows_;
  const MascotTargetResolverOptions options_;
  const foundation::Uuid selectionScopeID_ = foundation::Uuid::random();
  const foundation::Uuid evaluationScopeID_ = foundation::Uuid::random();
  State state_ = State::idle;
  std::uint64_t lastSelectionSequence_;
  std::uint64_t lastEvaluationSequence_;
  MascotWindowOrderingQueries queries_;
  MascotTargetEvaluation evaluation_;
  MascotWindowOrderingMonitor monitor_;
  std::optional<MascotFrontmostApplicationContext> currentApplication_;
  std::optional<FocusedWindowContext> currentFocusedWindow_;
  std::optional<MascotSelectionContext> currentSelection_;
  std::optional<foundation::Uuid> pendingFocusConnectionID_;
  std::optional<foundation::OwnedTask<void>> pendingFocusConnectionTask_;
  std::optional<MascotFocusConnection> focusConnection_;
  std::optional<foundation::OwnedTask<void>> applicationTask_;
  std::optional<foundation::OwnedTask<void>> activationEvaluationTask_;
  std::optional<foundation::OwnedTask<void>> desktopSpaceTask_;
  std::weak_ptr<MascotTargetResolutionEventStream::element_type> continuation_;
};

}  // namespace wayfern
