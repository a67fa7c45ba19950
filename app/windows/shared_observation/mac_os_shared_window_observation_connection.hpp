#pragma once
// MacOSSharedWindowObservationConnection: the one upstream observation of one window by one source, and
// the subscribers it fans out to. It keeps the latest observation of every fact kind, so every `observed`
// event a subscriber receives carries the window's complete current fact set (in fact-kind order) and a
// late subscriber can be brought up to date at once. Subscribers are held weakly: a stream its consumer
// let go is skipped until its removal runs. Main executor only.
#include <cstddef>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_observation_event.hpp"
#include "app/windows/observation_sources/observation_stream.hpp"
#include "foundation/concurrency/one_shot.hpp"
#include "foundation/concurrency/owned_task.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

// The outcome of registering a subscriber.
struct SubscriberStartState {
  OBSERVATION_CASE(awaitStartup, foundation::Uuid subscriberID;);
  OBSERVATION_CASE(replayCurrentFacts, foundation::Uuid subscriberID;);
  OBSERVATION_CASE(rejected, );
  OBSERVATION_CASES(SubscriberStartState, awaitStartup, replayCurrentFacts, rejected);

  // The id of a registered subscriber; nothing when rejected.
  std::optional<foundation::Uuid> subscriberID() const;
};

struct SharedConnectionState {
  OBSERVATION_CASE(failed, WindowObservationSourceError error;);
  OBSERVATION_CASE(starting, );
  OBSERVATION_CASE(active, );
  OBSERVATION_CASE(finished, );
  OBSERVATION_CASES(SharedConnectionState, failed, starting, active, finished);
};

class MacOSSharedWindowObservationConnection
    : public std::enable_shared_from_this<MacOSSharedWindowObservationConnection> {
 public:
  using Subscriber = std::weak_ptr<foundation::BoundedStream<WindowObservationEvent>>;
  // Called by the pump with each upstream event and the connection's id.
  using UpstreamEventHandler = std::function<void(WindowObservationEvent, const foundation::Uuid&)>;
  // Called by the pump when the upstream stream ended by itself.
  using UpstreamEndHandler = std::function<void(const foundation::Uuid&)>;

  // A new connection is `starting`, with a fresh id.
  MacOSSharedWindowObservationConnection(boost::asio::any_io_executor mainExecutor, WindowIdentity identity,
                                         WindowEvidenceSource evidenceSource);
  MacOSSharedWindowObservationConnection(const MacOSSharedWindowObservationConnection&) = delete;
  MacOSSharedWindowObservationConnection& operator=(const MacOSSharedWindowObservationConnection&) = delete;

  const foundation::Uuid& id() const { return id_; }
  const WindowIdentity& identity() const { return identity_; }
  const SharedConnectionState& state() const { return state_; }
  std::size_t subscriberCount() const { return subscribers_.size(); }
  bool hasUpstreamTask() const { return upstreamTask_.has_value(); }

  // Registers the continuation whatever the state; a failed or finished connection finishes it at once.
  SubscriberStartState addSubscriber(Subscriber continuation);
  // True when it was registered. The continuation is not finished: its stream has already ended.
  bool removeSubscriber(const foundation::Uuid& subscriberID);

  // The upstream could not be observed: when still starting, the connection fails with `error`, its
  // subscribers are finished and its start-up waiters resumed.
  void failStartup(const WindowObservationSourceError& error);
  // Only while starting (otherwise `upstream` is dropped unread): active, waiters resumed, pump started.
  void activate(ObservationStream<WindowObservationEvent> upstream, UpstreamEventHandler onEvent,
                UpstreamEndHandler onEnd);
  // True when the event ended the connection (it is then closed). Nothing happens unless active.
  bool handleUpstreamEvent(WindowObservationEvent event);
  // Finished: pump cancelled, subscribers finished, waiters resumed. Nothing once finished.
  void close();
  // Closes only an active connection; true when it did.
  bool closeIfActive();
  // Returns once the connection left `starting`: normally when active, with the start-up failure, or
  // with `streamFailed` (code -1) when it closed meanwhile.
  boost::asio::awaitable<std::expected<void, WindowObservationSourceError>> waitForStartup();
  // Sends the current facts to that subscriber alone, when active and it is registered; nothing when
  // there are none yet.
  std::expected<void, WindowObservationSourceError> replayCurrentFacts(const foundation::Uuid& subscriberID);
  // The pump ended by itself.
  void clearUpstreamTask() { upstreamTask_.reset(); }

 private:
  bool isActive() const { return std::holds_alternative<SharedConnectionState::active>(state_.value); }
  // Ignores the whole batch when one observation is of another window or two share a fact kind.
  void mergeObservedBatch(const WindowObservationBatch& batch);
  std::expected<WindowObservationBatch, WindowObservationBatchCreationFailure> currentFactsBatch() const;
  void broadcast(const WindowObservationEvent& event);
  void finishSubscribers();
  void resumeStartupWaiters();
  static boost::asio::awaitable<void> pump(ObservationStream<WindowObservationEvent> upstream, foundation::Uuid id,
                                           UpstreamEventHandler onEvent, UpstreamEndHandler onEnd,
                                           std::weak_ptr<MacOSSharedWindowObservationConnection> connection);

  boost::asio::any_io_executor mainExecutor_;
  foundation::Uuid id_;
  WindowIdentity identity_;
  WindowEvidenceSource evidenceSource_;
  SharedConnectionState state_{SharedConnectionState::starting{}};
  std::map<foundation::Uuid, Subscriber> subscribers_;
  // Ordered by kind, so the batches are built in fact-kind order.
  std::map<WindowObservedFactKind, WindowObservation> currentFacts_;
  std::vector<std::shared_ptr<foundation::OneShot<bool>>> startupWaiters_;
  std::optional<foundation::OwnedTask<void>> upstreamTask_;
};

}  // namespace wayfern
