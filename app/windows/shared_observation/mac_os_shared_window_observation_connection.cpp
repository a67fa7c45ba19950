#include "app/windows/shared_observation/mac_os_shared_window_observation_connection.hpp"


#include <boost/asio/this_coro.hpp>

#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {

std::optional<foundation::Uuid> SubscriberStartState::subscriberID() const {
  return std::visit(CaseVisitor{[](const awaitStartup& start) -> std::optional<foundation::Uuid> {
                                  return start.subscriberID;
                                },
                                [](const replayCurrentFacts& start) -> std::optional<foundation::Uuid> {
                                  return start.subscriberID;
                                },
                                [](const rejected&) -> std::optional<foundation::Uuid> { return std::nullopt; }},
                    value);
}

MacOSSharedWindowObservationConnection::MacOSSharedWindowObservationConnection(
    boost::asio::any_io_executor mainExecutor, WindowIdentity identity, WindowEvidenceSource evidenceSource)
    : mainExecutor_(std::move(mainExecutor)),
      id_(foundation::Uuid::random()),
      identity_(identity),
      evidenceSource_(evidenceSource) {}

SubscriberStartState MacOSSharedWindowObservationConnection::addSubscriber(Subscriber continuation) {
  const auto subscriberID = foundation::Uuid::random();
  if (std::holds_alternative<SharedConnectionState::starting>(state_.value)) {
    subscribers_.emplace(subscriberID, std::move(continuation));
    return SubscriberStartState::awaitStartup{subscriberID};
  }
  if (isActive()) {
    subscribers_.emplace(subscriberID, std::move(continuation));
    return SubscriberStartState::replayCurrentFacts{subscriberID};
  }
  if (auto stream = continuation.lock()) stream->finish();
  return SubscriberStartState::rejected{};
}

bool MacOSSharedWindowObservationConnection::removeSubscriber(const foundation::Uuid& subscriberID) {
  return subscribers_.erase(subscriberID) > 0;
}

void MacOSSharedWindowObservationConnection::failStartup(const WindowObservationSourceError& error) {
  if (!std::holds_alternative<SharedConnectionState::starting>(state_.value)) return;
  state_ = SharedConnectionState::failed{error};
  finishSubscribers();
  resumeStartupWaiters();
}

void MacOSSharedWindowObservationConnection::activate(ObservationStream<WindowObservationEvent> upstream,
                                                      UpstreamEventHandler onEvent, UpstreamEndHandler onEnd) {
  if (!std::holds_alternative<SharedConnectionState::starting>(state_.value)) return;
  state_ = SharedConnectionState::active{};
  resumeStartupWaiters();
  upstreamTask_.emplace(mainExecutor_,
                        pump(std::move(upstream), id_, std::move(onEvent), std::move(onEnd), weak_from_this()));
}

boost::asio::awaitable<void> MacOSSharedWindowObservationConnection::pump(
    ObservationStream<WindowObservationEvent> upstream, foundation::Uuid id, UpstreamEventHandler onEvent,
    UpstreamEndHandler onEnd, std::weak_ptr<MacOSSharedWindowObservationConnection> connection) {
  for (;;) {
    auto event = co_await upstream->next();
    const bool cancelled = foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state);
    if (!event) {
      if (!cancelled) {
        onEnd(id);
        if (auto alive = connection.lock()) alive->clearUpstreamTask();
      }
      co_return;
    }
    if (cancelled) co_return;
    onEvent(std::move(*event), id);
  }
}

bool MacOSSharedWindowObservationConnection::handleUpstreamEvent(WindowObservationEvent event) {
  if (!isActive()) return false;
  if (auto* observed = std::get_if<WindowObservationEvent::observed>(&event.value)) {
    mergeObservedBatch(observed->batch);
    auto batch = currentFactsBatch();
    if (!batch) {
      broadcast(WindowObservationEvent::sourceFailed{WindowObservationSourceError::batchCreation{batch.error()}});
      close();
      return true;
    }
    broadcast(WindowObservationEvent::observed{std::move(*batch)});
    return false;
  }
  broadcast(event);
  if (std::holds_alternative<WindowObservationEvent::geometryInteraction>(event.value)) return false;
  close();
  return true;
}

void MacOSSharedWindowObservationConnection::mergeObservedBatch(const WindowObservationBatch& batch) {
  std::map<WindowObservedFactKind, const WindowObservation*> collected;
  for (const auto& observation : batch.observations()) {
    if (observation.identity != identity_) return;
    if (!collected.emplace(observation.fact.kind(), &observation).second) return;
  }
  for (const auto& [kind, observation] : collected) currentFacts_.insert_or_assign(kind, *observation);
}

std::expected<WindowObservationBatch, WindowObservationBatchCreationFailure>
MacOSSharedWindowObservationConnection::currentFactsBatch() const {
  std::vector<WindowObservation> observations;
  observations.reserve(currentFacts_.size());
  for (const auto& [kind, observation] : currentFacts_) observations.push_back(observation);
  return WindowObservationBatch::make(std::move(observations));
}

void MacOSSharedWindowObservationConnection::broadcast(const WindowObservationEvent& event) {
  for (const auto& [subscriberID, subscriber] : subscribers_) {
    if (auto stream = subscriber.lock()) stream->yield(event);
  }
}

void MacOSSharedWindowObservationConnection::close() {
  if (std::holds_alternative<SharedConnectionState::finished>(state_.value)) return;
  state_ = SharedConnectionState::finished{};
  // Cancelling the pump lets the upstream stream go, which ends the upstream subscription.
  upstreamTask_.reset();
  finishSubscribers();
  resumeStartupWaiters();
}

bool MacOSSharedWindowObservationConnection::closeIfActive() {
  if (!isActive()) return false;
  close();
  return true;
}

boost::asio::awaitable<std::expected<void, WindowObservationSourceError>>
MacOSSharedWindowObservationConnection::waitForStartup() {
  // The connection may leave the source's table while this caller waits.
  auto keepAlive = shared_from_this();
  if (std::holds_alternative<SharedConnectionState::starting>(state_.value)) {
    auto waiter = std::make_shared<foundation::OneShot<bool>>();
    startupWaiters_.push_back(waiter);
    co_await waiter->wait();
  }
  if (isActive()) co_return std::expected<void, WindowObservationSourceError>();
  if (const auto* failed = std::get_if<SharedConnectionState::failed>(&state_.value)) {
    co_return std::unexpected(failed->error);
  }
  co_return std::unexpected(WindowObservationSourceError::streamFailed{evidenceSource_, -1});
}

std::expected<void, WindowObservationSourceError> MacOSSharedWindowObservationConnection::replayCurrentFacts(
    const foundation::Uuid& subscriberID) {
  const auto subscriber = subscribers_.find(subscriberID);
  if (!isActive() || subscriber == subscribers_.end() || currentFacts_.empty()) return {};
  auto batch = currentFactsBatch();
  if (!batch) return std::unexpected(WindowObservationSourceError::batchCreation{batch.error()});
  if (auto stream = subscriber->second.lock()) stream->yield(WindowObservationEvent::observed{std::move(*batch)});
  return {};
}

void MacOSSharedWindowObservationConnection::finishSubscribers() {
  auto finishing = std::exchange(subscribers_, {});
  for (const auto& [subscriberID, subscriber] : finishing) {
    if (auto stream = subscriber.lock()) stream->finish();
  }
}

void MacOSSharedWindowObservationConnection::resumeStartupWaiters() {
  auto waiters = std::exchange(startupWaiters_, {});
  for (const auto& waiter : waiters) waiter->resume(true);
}

}  // namespace wayfern
