#pragma once
// The observable front of the mascot's target resolver: owns one resolver, starts it once, checks every
// event the resolver reports against the stamps and states seen so far, and publishes each accepted
// state both as its `state` and on a state stream that one consumer obtains once. It keeps the latest
// incident of the focused-window source and of the window-ordering query apart from the state. It ends
// with a final state when the resolver fails, an event is refused, the resolver's stream ends while a
// result is still due, the consumer lets the state stream go, or `stop` is called; it is never restarted.
//
// Everything runs on the main executor it was made with, and so do its tasks, which hold it weakly.
//
//   auto controller = MascotTargetResolutionController::make(mainExecutor, resolver);
//   auto states = controller->start();                     // or `alreadyStarted`
//   while (auto state = co_await states->next()) ...       // the last one is final
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/companion/mascot_target_resolution/mascot_target_identities.hpp"
#include "app/companion/mascot_target_resolution/mascot_target_resolution_event.hpp"
#include "app/companion/mascot_target_resolution/mascot_target_resolution_state.hpp"
#include "app/companion/mascot_target_resolution/resolver/mascot_target_resolving.hpp"
#include "foundation/concurrency/bounded_stream.hpp"
#include "foundation/concurrency/observer_list.hpp"
#include "foundation/concurrency/owned_task.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

class MascotTargetResolutionController;

// How the state stream ended: `finished` by the controller after its last state, `cancelled` by its
// consumer (a cancelled `next()`, or the stream let go before its end).
FOUNDATION_NAMED_ENUM(MascotTargetResolutionStateStreamTermination, finished, cancelled);

// The consumer's side of the controller's states, read one at a time on the main executor. Every state
// yielded before the first `next()` is kept until read.
class MascotTargetResolutionStateStream {
 public:
  using States = foundation::BoundedStream<MascotTargetResolutionState>;

  MascotTargetResolutionStateStream(std::shared_ptr<States> states,
                                    std::weak_ptr<MascotTargetResolutionController> controller,
                                    boost::asio::any_io_executor executor);
  MascotTargetResolutionStateStream(MascotTargetResolutionStateStream&& other) noexcept;
  MascotTargetResolutionStateStream& operator=(MascotTargetResolutionStateStream&&) = delete;
  MascotTargetResolutionStateStream(const MascotTargetResolutionStateStream&) = delete;
  ~MascotTargetResolutionStateStream();

  // The next state; nothing once the stream has ended. A cancelled call ends the stream as `cancelled`.
  boost::asio::awaitable<std::optional<MascotTargetResolutionState>> next();
  // None while the stream is open.
  std::optional<MascotTargetResolutionStateStreamTermination> termination() const { return termination_; }

 private:
  void cancel();

  std::shared_ptr<States> states_;
  std::weak_ptr<MascotTargetResolutionController> controller_;
  boost::asio::any_io_executor executor_;
  std::optional<MascotTargetResolutionStateStreamTermination> termination_;
};

// The observable fields, named to observers when written.
FOUNDATION_NAMED_ENUM(MascotTargetResolutionControllerField, state, latestFocusedWindowSourceIncident,
                      latestWindowOrderingQueryIncident, lifecycle, stateStreamLifecycle);

class MascotTargetResolutionController : public std::enable_shared_from_this<MascotTargetResolutionController> {
 public:
  using Lifecycle = MascotTargetResolutionControllerLifecycle;
  using StateStreamLifecycle = MascotTargetResolutionStateStreamLifecycle;
  using ChangeObserver = std::function<void(MascotTargetResolutionControllerField)>;

  static std::shared_ptr<MascotTargetResolutionController> make(boost::asio::any_io_executor mainExecutor,
                                                                std::shared_ptr<MascotTargetResolving> resolver);
  // A controller released while running ends its state stream, so that its consumer is not left waiting.
  ~MascotTargetResolutionController();
  MascotTargetResolutionController(const MascotTargetResolutionController&) = delete;
  MascotTargetResolutionController& operator=(const MascotTargetResolutionController&) = delete;

  // Only a new controller starts: it runs the resolver in a task of its own and hands out the state
  // stream, which therefore can be obtained once. Otherwise refused with both lifecycles, nothing changed.
  std::expected<MascotTargetResolutionStateStream, MascotTargetResolutionControllerStartFailure> start();
  // Ends a running controller with the state `finished` (its last on the stream) and stops the resolver;
  // does nothing in any other lifecycle.
  void stop();

  const MascotTargetResolutionState& state() const { return state_; }
  const std::optional<MascotFocusedWindowSourceIncident>& latestFocusedWindowSourceIncident() const {
    return latestFocusedWindowSourceIncident_;
  }
  const std::optional<MascotWindowOrderingQueryIncident>& latestWindowOrderingQueryIncident() const {
    return latestWindowOrderingQueryIncident_;
  }
  Lifecycle lifecycle() const { return lifecycle_; }
  StateStreamLifecycle stateStreamLifecycle() const { return stateStreamLifecycle_; }

  // Every write of `state` and of the incidents is told; the lifecycles only when they change.
  std::uint64_t addChangeObserver(ChangeObserver observer) { return observers_.add(std::move(observer)); }
  void removeChangeObserver(std::uint64_t token) { observers_.remove(token); }

 private:
  friend class MascotTargetResolutionStateStream;
  using WeakController = std::weak_ptr<MascotTargetResolutionController>;

  MascotTargetResolutionController(boost::asio::any_io_executor mainExecutor,
                                   std::shared_ptr<MascotTargetResolving> resolver);

  // The run task: starts the resolver and reads its events until one of the ending paths.
  static boost::asio::awaitable<void> run(WeakController weak, std::shared_ptr<MascotTargetResolving> resolver);
  // Whether the run task may go on after a wait: it is not cancelled and the controller still runs.
  static boost::asio::awaitable<std::shared_ptr<MascotTargetResolutionController>> stillRunning(
      const WeakController& weak);
  // False when reading must stop.
  bool handleEvent(MascotTargetResolutionEvent event);
  void handleStreamEnd();
  void handleStateStreamTermination(MascotTargetResolutionStateStreamTermination termination);

  // The ending paths: with an issue (on the current evaluation when there is one), before any selection,
  // and after a final state already published.
  void endWithIssue(MascotTargetResolutionControllerIssue issue);
  void endBeforeSelection(MascotTargetResolutionControllerIssue issue);
  void close();

  void publish(MascotTargetResolutionState state);
  void setLifecycles(Lifecycle lifecycle, StateStreamLifecycle stateStreamLifecycle);
  template <class T>
  void assignTold(MascotTargetResolutionControllerField field, T& member, T value);

  boost::asio::any_io_executor executor_;
  const std::shared_ptr<MascotTargetResolving> resolver_;
  MascotTargetResolutionState state_ = MascotTargetResolutionState::idle{};
  std::optional<MascotFocusedWindowSourceIncident> latestFocusedWindowSourceIncident_;
  std::optional<MascotWindowOrderingQueryIncident> latestWindowOrderingQueryIncident_;
  Lifecycle lifecycle_ = Lifecycle::idle;
  StateStreamLifecycle stateStreamLifecycle_ = StateStreamLifecycle::available;
  const std::shared_ptr<MascotTargetResolutionStateStream::States> states_;
  std::optional<foundation::OwnedTask<void>> task_;
  MascotSelectionCursor selectionCursor_;
  MascotTargetEvaluationCursor evaluationCursor_;
  foundation::ObserverListOf<MascotTargetResolutionControllerField> observers_;
};

}  // namespace wayfern
