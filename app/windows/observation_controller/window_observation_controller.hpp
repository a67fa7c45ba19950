#pragma once
// Watches one window of another application for as long as a consumer needs it: starts the window's
// observation sources and the application activation source, reduces every source event into the
// window's snapshot, and hands the consumer one ordered stream of controller events.
//
// Every operation runs on the main executor the controller was made with (the GLib main context in the
// application, the test's io_context in tests), and so does every task it starts; those tasks hold the
// controller weakly. A controller is started at most once; `stop` ends it.
//
//   auto controller = factory.makeController(identity);
//   auto events = co_await controller->start();           // or a failure
//   while (auto event = co_await events->next()) ...     // the first is the initial snapshot
//   controller->stop();
#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/windows/observation_controller/window_observation_controller_event.hpp"
#include "app/windows/observation_controller/window_observation_controller_event_mailbox.hpp"
#include "app/windows/observation_model/window_snapshot_reducer.hpp"
#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "app/windows/observation_sources/window_observation_source_configuration.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/owned_task.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

class WindowObservationController;

// The consumer's side of the controller's events, read one at a time on the main executor. Cancelling
// a `next()` or letting the stream go before its end stops the controller.
class WindowObservationEventStream {
 public:
  WindowObservationEventStream(std::shared_ptr<WindowObservationControllerEventMailbox> mailbox,
                               std::weak_ptr<WindowObservationController> controller,
                               boost::asio::any_io_executor executor);
  WindowObservationEventStream(WindowObservationEventStream&& other) noexcept;
  WindowObservationEventStream& operator=(WindowObservationEventStream&&) = delete;
  WindowObservationEventStream(const WindowObservationEventStream&) = delete;
  ~WindowObservationEventStream();

  // The next event; nothing once the stream has ended.
  boost::asio::awaitable<std::optional<WindowObservationControllerEvent>> next();

 private:
  void requestStop();

  std::shared_ptr<WindowObservationControllerEventMailbox> mailbox_;
  std::weak_ptr<WindowObservationController> controller_;
  boost::asio::any_io_executor executor_;
  bool ended_ = false;
};

class WindowObservationController : public std::enable_shared_from_this<WindowObservationController> {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(State, idle, running, finished);

  // Restarts of a failed accessibility source wait these delays on the continuous clock; a run gives up
  // after the last.
  static constexpr std::chrono::milliseconds kRecoveryDelays[] = {std::chrono::milliseconds(250),
                                                                  std::chrono::seconds(1), std::chrono::seconds(2)};

  // Nothing is validated here; `start` checks the configurations, whose order is the start order.
  static std::shared_ptr<WindowObservationController> make(
      boost::asio::any_io_executor mainExecutor, foundation::Clock& clock, WindowObservationID observationID,
      WindowIdentity identity, std::vector<WindowObservationSourceConfiguration> observationSources,
      std::shared_ptr<ApplicationActivationSource> activationSource);
  WindowObservationController(const WindowObservationController&) = delete;
  WindowObservationController& operator=(const WindowObservationController&) = delete;

  // Returns once the activation source and every required source have started; supplementary sources
  // start afterwards in tasks of their own.
  boost::asio::awaitable<std::expected<WindowObservationEventStream, WindowObservationControllerFailure>> start();
  // Ends a running controller: its tasks are cancelled and its stream ends at once, pending events lost.
  void stop();

  const WindowObservationID& observationID() const { return observationID_; }
  const WindowIdentity& identity() const { return identity_; }
  State state() const { return state_; }
  const WindowSnapshot& snapshot() const { return snapshot_; }
  // Snapshot events that replaced an undelivered snapshot in the mailbox.
  std::uint64_t coalescedSnapshotCount() const { return coalescedSnapshotCount_; }

 private:
  enum class SourceStartOutcome { started, supplementaryFailureReported, controllerNotRunning };
  using Failure = WindowObservationControllerFailure;

  WindowObservationController(boost::asio::any_io_executor mainExecutor, foundation::Clock& clock,
                              WindowObservationID observationID, WindowIdentity identity,
                              std::vector<WindowObservationSourceConfiguration> observationSources,
                              std::shared_ptr<ApplicationActivationSource> activationSource);

  // Start.
  std::expected<void, Failure> checkConfigurations() const;
  boost::asio::awaitable<std::expected<void, Failure>> startSources();
  // Answers whether the controller is no longer running.
  boost::asio::awaitable<std::expected<bool, Failure>> startActivationSource();
  boost::asio::awaitable<std::expected<SourceStartOutcome, Failure>> startObservationSource(
      WindowObservationSourceConfiguration configuration);
  std::expected<void, Failure> startSupplementarySources(bool startCancelled);

  // Tasks: each holds the controller weakly and owns what it reads.
  using WeakController = std::weak_ptr<WindowObservationController>;
  static boost::asio::awaitable<void> runSourceEvents(WeakController weak,
                                                      ObservationStream<WindowObservationEvent> stream,
                                                      WindowEvidenceSource source,
                                                      WindowObservationSourceRequirement requirement);
  static boost::asio::awaitable<void> runActivationEvents(WeakController weak,
                                                          ObservationStream<ApplicationActivationEvent> stream);
  static boost::asio::awaitable<void> runSupplementaryStart(WeakController weak,
                                                            WindowObservationSourceConfiguration configuration);
  static boost::asio::awaitable<void> runSupplementaryRecovery(WeakController weak, foundation::Clock& clock,
                                                               WindowEvidenceSource source,
                                                               WindowObservationSourceConfiguration configuration);
  foundation::OwnedTask<void> spawn(boost::asio::awaitable<void> body);

  void reportSupplementarySourceFailure(WindowEvidenceSource source,
                                        WindowObservationSupplementarySourceFailure failure);
  void terminate();
  void cancelAllTasks();
  // Delivers to the mailbox, if any, counting a replaced snapshot.
  void deliver(WindowObservationControllerEvent event);

  // Observation event handling.
  void handleObservationEvent(WindowObservationEvent event, WindowEvidenceSource source);
  std::expected<void, WindowObservationBatchValidationFailure> validateObservationBatch(
      const WindowObservationBatch& batch, WindowEvidenceSource source) const;
  void applyObservationBatch(const WindowObservationBatch& batch);
  void finishLifecycle(WindowLifecycle lifecycle, WindowEvidence evidence);
  void terminateWithFinalEvent(WindowObservationControllerEvent event);
  void terminateWithInvalidPayload(WindowEvidenceSource source);

  // Supplementary recovery.
  void markSupplementaryFactsUnavailable(WindowEvidenceSource source);
  static bool isTransientSupplementaryFailure(const WindowObservationSupplementarySourceFailure& failure);
  void scheduleSupplementaryRecovery();

  boost::asio::any_io_executor executor_;
  foundation::Clock& clock_;
  const WindowObservationID observationID_;
  const WindowIdentity identity_;
  const std::vector<WindowObservationSourceConfiguration> observationSources_;
  const std::shared_ptr<ApplicationActivationSource> activationSource_;
  WindowSnapshotReducer reducer_;
  WindowSnapshot snapshot_;
  State state_ = State::idle;
  std::vector<foundation::OwnedTask<void>> tasks_;
  std::map<WindowEvidenceSource, foundation::OwnedTask<void>> observationTasks_;
  std::map<WindowEvidenceSource, foundation::OwnedTask<void>> supplementaryRecoveryTasks_;
  std::set<WindowEvidenceSource> recoverableSupplementarySources_;
  std::shared_ptr<WindowObservationControllerEventMailbox> eventMailbox_;
  std::uint64_t coalescedSnapshotCount_ = 0;
};

// How the companion, mascot and permission-guide layers obtain controllers: every call makes a new,
// unstarted controller with a new observation identifier.
class WindowObservationControllerCreating {
 public:
  virtual ~WindowObservationControllerCreating() = default;
  virtual std::shared_ptr<WindowObservationController> makeController(WindowIdentity identity) = 0;
  // The same, for a caller that reports a factory's refusal to observe the window: a factory that checks
  // its sources once, when it is made, never refuses here.
  virtual std::expected<std::shared_ptr<WindowObservationController>, WindowObservationControllerCreationFailure>
  createController(WindowIdentity identity) {
    return makeController(identity);
  }
};

}  // namespace wayfern
