#include "app/windows/accessibility_source/ax_window_observation_source.hpp"

#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/system/system_error.hpp>

namespace wayfern {
namespace {

using SourceFailure = AccessibilityObservationFailure;

WindowObservationSourceError sourceError(SourceFailure failure) {
  return WindowObservationSourceError::accessibility{std::move(failure)};
}

WindowEvidence freshAccessibilityEvidence() {
  return WindowEvidence::fresh(WindowEvidenceSource::accessibility, WindowEvidenceReliability::authoritative,
                               std::chrono::system_clock::now());
}

// What the consumer holds: the stream itself, and a hook that runs when the consumer lets it go.
class ReleasedObservationStream {
 public:
  ReleasedObservationStream(ObservationStream<WindowObservationEvent> stream, std::function<void()> onRelease)
      : stream_(std::move(stream)), onRelease_(std::move(onRelease)) {}
  ReleasedObservationStream(const ReleasedObservationStream&) = delete;
  ReleasedObservationStream& operator=(const ReleasedObservationStream&) = delete;
  ~ReleasedObservationStream() { onRelease_(); }
  foundation::BoundedStream<WindowObservationEvent>* stream() const { return stream_.get(); }

 private:
  ObservationStream<WindowObservationEvent> stream_;
  std::function<void()> onRelease_;
};

}  // namespace

std::expected<std::shared_ptr<AXWindowObservationSource>, AXWindowObservationConfigurationError>
AXWindowObservationSource::make(Dependencies dependencies, foundation::Clock::Duration geometryCoalescingInterval) {
  if (geometryCoalescingInterval <= foundation::Clock::Duration::zero()) {
    return std::unexpected(
        AXWindowObservationConfigurationError::nonPositiveGeometryCoalescingInterval{geometryCoalescingInterval});
  }
  return std::shared_ptr<AXWindowObservationSource>(
      new AXWindowObservationSource(std::move(dependencies), geometryCoalescingInterval));
}

AXWindowObservationSource::AXWindowObservationSource(Dependencies dependencies,
                                                     foundation::Clock::Duration geometryCoalescingInterval)
    : mainExecutor_(std::move(dependencies.mainExecutor)),
      clock_(dependencies.clock),
      accessibility_(dependencies.accessibility),
      workspace_(dependencies.workspace),
      topologyProvider_(std::move(dependencies.topologyProvider)),
      lanes_(std::move(dependencies.lanes)),
      geometryCoalescingInterval_(geometryCoalescingInterval) {}

AXWindowObservationSource::~AXWindowObservationSource() {
  // No stream is left waiting for a source that is gone, and no observer stays attached to a
  // registration nobody holds.
  removeDesktopRecoveryObservers();
  for (const auto& [id, task] : geometryEmissionTasks_) task.cancel();
  for (const auto& [id, continuation] : continuations_) continuation->finish();
  for (const auto& [id, registration] : registrations_) registration->stopSoon();
}

boost::asio::awaitable<std::expected<ObservationStream<WindowObservationEvent>, WindowObservationSourceError>>
AXWindowObservationSource::observe(WindowIdentity identity) {
  auto topology = topologyProvider_->currentTopology();
  if (!topology) co_return std::unexpected(sourceError(SourceFailure::topology{std::move(topology).error()}));

  auto self = shared_from_this();  // across the start
  const foundation::Uuid id = foundation::Uuid::random();
  Registration registration = makeRegistration(id, identity);
  Continuation continuation = makeObservationStream<WindowObservationEvent>();
  Continuation consumerEnd = install(id, registration, continuation);

  auto starting = registration->start(std::move(*topology));
  auto started = co_await std::move(starting);
  if (!started) {
    discardRegistrationState(id);
    co_await registration->stop();
    continuation->finish();
    co_return std::unexpected(std::move(started).error());
  }
  if (registrations_.contains(id)) yieldObservations(id, std::move(*started));
  co_return consumerEnd;
}

std::vector<foundation::Uuid> AXWindowObservationSource::registrationIDs(WindowIdentity identity) const {
  std::vector<foundation::Uuid> ids;
  for (const auto& [id, registration] : registrations_) {
    if (registration->identity() == identity) ids.push_back(id);
  }
  return ids;
}

AXWindowObservationSource::Registration AXWindowObservationSource::makeRegistration(const foundation::Uuid& id,
                                                                                    WindowIdentity identity) {
  // The client delivers notifications on the main context, where the source lives.
  auto handler = [weak = weak_from_this(), id](AXRegistrationEvent event) {
    if (auto source = weak.lock()) source->handleRegistrationEvent(id, std::move(event));
  };
  return AXWindowObserverRegistration::make(id, identity, accessibility_, lanes_(), std::move(handler));
}

AXWindowObservationSource::Continuation AXWindowObservationSource::install(const foundation::Uuid& id,
                                                                           Registration registration,
                                                                           Continuation continuation) {
  registrations_.emplace(id, std::move(registration));
  continuations_.emplace(id, continuation);
  installDesktopRecoveryObservers();
  // The consumer may let the stream go on any thread; the removal runs on the main executor.
  auto released = std::make_shared<ReleasedObservationStream>(
      continuation, [weak = weak_from_this(), id, executor = mainExecutor_] {
        boost::asio::post(executor, [weak, id] {
          if (auto source = weak.lock()) source->removeRegistration(id);
        });
      });
  return Continuation(released, released->stream());
}

void AXWindowObservationSource::handleRegistrationEvent(const foundation::Uuid& id, AXRegistrationEvent event) {
  if (!registrations_.contains(id) || !continuations_.contains(id)) return;
  if (!event) {
    auto continuation = continuations_.at(id);
    continuation->yield(WindowObservationEvent::sourceFailed{sourceError(std::move(event).error())});
    continuation->finish();
    removeRegistration(id);
    return;
  }
  dispatchNotification(id, *event);
}

void AXWindowObservationSource::dispatchNotification(const foundation::Uuid& id, AccessibilityNotificationKind kind) {
  const WindowIdentity identity = registrations_.at(id)->identity();
  auto continuation = continuations_.at(id);
  switch (kind) {
    case AccessibilityNotificationKind::moved:
    case AccessibilityNotificationKind::resized:
      continuation->yield(WindowObservationEvent::geometryInteraction{
          identity,
          kind == AccessibilityNotificationKind::moved ? WindowGeometryInteractionKind::moved
                                                       : WindowGeometryInteractionKind::resized,
          freshAccessibilityEvidence()});
      scheduleGeometryEmission(id);
      return;
    case AccessibilityNotificationKind::destroyed:
      continuation->yield(WindowObservationEvent::targetClosed{identity, freshAccessibilityEvidence()});
      continuation->finish();
      removeRegistration(id);
      return;
  }
}

bool AXWindowObservationSource::isCurrent(const foundation::Uuid& id, const Registration& registration) const {
  auto found = registrations_.find(id);
  return found != registrations_.end() && found->second == registration && continuations_.contains(id);
}

void AXWindowObservationSource::yieldObservations(const foundation::Uuid& id, std::vector<WindowObservation> observations) {
  auto batch = WindowObservationBatch::make(std::move(observations));
  if (!batch) {
    failRegistration(id, WindowObservationSourceError::batchCreation{batch.error()});
    return;
  }
  continuations_.at(id)->yield(WindowObservationEvent::observed{std::move(*batch)});
}

void AXWindowObservationSource::yieldObservation(const foundation::Uuid& id, WindowObservation observation) {
  std::vector<WindowObservation> observations;
  observations.push_back(std::move(observation));
  yieldObservations(id, std::move(observations));
}

bool AXWindowObservationSource::deliverRead(const foundation::Uuid& id, const Registration& registration,
                                            std::expected<WindowObservation, WindowObservationSourceError> observation) {
  if (!observation) {
    failRegistration(id, std::move(observation).error());
    return false;
  }
  if (!isCurrent(id, registration)) return false;
  yieldObservation(id, std::move(*observation));
  return true;
}

void AXWindowObservationSource::scheduleGeometryEmission(const foundation::Uuid& id) {
  if (geometryEmissionTasks_.contains(id)) return;  // absorbed by the emission already due
  auto [entry, added] = geometryEmissionTasks_.emplace(id, CancellableMainTask());
  entry->second.start(mainExecutor_, runGeometryCoalescing(weak_from_this(), id, clock_, geometryCoalescingInterval_));
}

boost::asio::awaitable<void> AXWindowObservationSource::runGeometryCoalescing(WeakSource weak, foundation::Uuid id,
                                                                              foundation::Clock& clock,
                                                                              foundation::Clock::Duration interval) {
  bool clockFailed = false;
  try {
    co_await clock.sleepUntilContinuous(clock.continuousNow() + interval);
  } catch (const boost::system::system_error& failure) {
    if (failure.code() == boost::asio::error::operation_aborted) co_return;
    clockFailed = true;
  }
  {
    auto source = weak.lock();
    if (!source) co_return;
    if (clockFailed) {
      source->failGeometryCoalescing(id);
      co_return;
    }
    // Out of the table before the read, so that a notification during the read schedules another.
    source->geometryEmissionTasks_.erase(id);
    if (!source->registrations_.contains(id) || !source->continuations_.contains(id)) co_return;
  }
  auto emitting = emitGeometryObservation(std::move(weak), id);
  co_await std::move(emitting);
}

void AXWindowObservationSource::failGeometryCoalescing(const foundation::Uuid& id) {
  geometryEmissionTasks_.erase(id);
  auto found = registrations_.find(id);
  if (found == registrations_.end() || !continuations_.contains(id)) return;
  failRegistration(id, sourceError(SourceFailure::geometryNotificationCoalescingClockFailure{found->second->identity()}));
}

boost::asio::awaitable<void> AXWindowObservationSource::emitGeometryObservation(WeakSource weak, foundation::Uuid id) {
  Registration registration;
  DesktopTopology topology;
  {
    auto source = weak.lock();
    if (!source) co_return;
    auto found = source->registrations_.find(id);
    if (found == source->registrations_.end()) co_return;
    registration = found->second;
    auto current = source->topologyProvider_->currentTopology();
    if (!current) {
      source->failRegistration(id, sourceError(SourceFailure::topology{std::move(current).error()}));
      co_return;
    }
    topology = std::move(*current);
  }
  auto reading = registration->geometryObservation(std::move(topology));
  auto observation = co_await std::move(reading);
  if (auto source = weak.lock()) source->deliverRead(id, registration, std::move(observation));
}

void AXWindowObservationSource::failRegistration(const foundation::Uuid& id, WindowObservationSourceError error) {
  auto found = continuations_.find(id);
  if (found == continuations_.end()) return;
  auto continuation = found->second;
  continuation->yield(WindowObservationEvent::sourceFailed{std::move(error)});
  continuation->finish();
  removeRegistration(id);
}

void AXWindowObservationSource::removeRegistration(const foundation::Uuid& id) {
  auto found = registrations_.find(id);
  if (found == registrations_.end()) {
    discardRegistrationState(id);
    return;
  }
  Registration registration = found->second;
  discardRegistrationState(id);
  registration->stopSoon();
}

void AXWindowObservationSource::discardRegistrationState(const foundation::Uuid& id) {
  if (auto task = geometryEmissionTasks_.extract(id)) task.mapped().cancel();
  registrations_.erase(id);
  // Not finished here: every path that ends a stream has finished it already.
  continuations_.erase(id);
  if (registrations_.empty()) removeDesktopRecoveryObservers();
}

}  // namespace wayfern
