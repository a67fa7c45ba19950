#include "app/windows/focused_window/ax_focused_window_discovery_source.hpp"

#include <utility>

#include <boost/asio/post.hpp>

#include "app/windows/observation_sources/main_executor_post.hpp"

namespace wayfern {

std::shared_ptr<AXFocusedWindowDiscoverySource> AXFocusedWindowDiscoverySource::make(
    boost::asio::any_io_executor mainExecutor, platform::AccessibilityClient& client, AccessibilityCallLanes lanes) {
  return std::shared_ptr<AXFocusedWindowDiscoverySource>(
      new AXFocusedWindowDiscoverySource(std::move(mainExecutor), client, std::move(lanes)));
}

AXFocusedWindowDiscoverySource::AXFocusedWindowDiscoverySource(boost::asio::any_io_executor mainExecutor,
                                                               platform::AccessibilityClient& client,
                                                               AccessibilityCallLanes lanes)
    : Actor(mainExecutor), client_(client), lanes_(std::move(lanes)), query_(client, lanes_()) {}

AXFocusedWindowDiscoverySource::~AXFocusedWindowDiscoverySource() {
  // Consumers waiting on a stream must not wait for ever, and no observer may stay attached for a
  // source nobody holds.
  for (const auto& [id, task] : refreshTasks_) task.cancel();
  for (const auto& [id, continuation] : continuations_) {
    if (const auto stream = continuation.lock()) stream->finish();
  }
  for (const auto& [id, registration] : registrations_) registration->stopSoon();
}

boost::asio::awaitable<std::expected<ObservationStream<FocusedWindowDiscoveryEvent>, FocusedWindowDiscoveryFailure>>
AXFocusedWindowDiscoverySource::observeFocusedWindow(std::int32_t processID) {
  return onStrand([self = shared_from_this(), processID] { return self->openObservation(processID); });
}

boost::asio::awaitable<std::expected<FocusedWindowDiscoveryEvent, FocusedWindowDiscoveryFailure>>
AXFocusedWindowDiscoverySource::readFocusedWindow(std::int32_t processID) {
  return onStrand([self = shared_from_this(), processID]()
                      -> boost::asio::awaitable<std::expected<FocusedWindowDiscoveryEvent, Failure>> {
    if (processID < 1) co_return std::unexpected(Failure::invalidProcessID{processID});
    auto reading = self->query_.read(processID);
    const ReadResult result = co_await std::move(reading);
    if (!result) co_return std::unexpected(result.error());
    co_return result->event(processID);
  });
}

boost::asio::awaitable<std::expected<AXFocusedWindowDiscoverySource::Stream, FocusedWindowDiscoveryFailure>>
AXFocusedWindowDiscoverySource::openObservation(std::int32_t processID) {
  requireOwnStrand();
  if (processID < 1) co_return std::unexpected(Failure::invalidProcessID{processID});
  const foundation::Uuid id = foundation::Uuid::random();
  Stream stream = makeStream(id);
  Registration registration = makeRegistration(id, processID);
  install(id, registration, stream);
  initializingRegistrations_.insert(id);

  auto starting = registration->start();
  auto started = co_await std::move(starting);
  if (!started) {
    abandonOpening(id, registration, stream);
    co_return std::unexpected(std::move(started).error());
  }
  auto reading = query_.read(processID);
  const ReadResult initial = co_await std::move(reading);
  if (!initial) {
    abandonOpening(id, registration, stream);
    co_return std::unexpected(initial.error());
  }
  initializingRegistrations_.erase(id);
  // A failure reported while the first read ran has ended the stream already.
  if (registrations_.contains(id)) {
    stream->yield(initial->event(processID));
    if (pendingRefreshes_.erase(id) > 0) scheduleRefresh(id);
  }
  co_return stream;
}

AXFocusedWindowDiscoverySource::Registration AXFocusedWindowDiscoverySource::makeRegistration(
    const foundation::Uuid& id, std::int32_t processID) {
  auto handler = [weak = weak_from_this(), id, strand = strand()](FocusedWindowRegistrationEvent event) {
    boost::asio::post(strand, [weak, id, event = std::move(event)]() mutable {
      if (const auto source = weak.lock()) source->handleRegistrationEvent(id, std::move(event));
    });
  };
  return AXFocusedWindowObserverRegistration::make(id, processID, client_, lanes_(), std::move(handler));
}

AXFocusedWindowDiscoverySource::Stream AXFocusedWindowDiscoverySource::makeStream(const foundation::Uuid& id) {
  // The consumer may let it go on any thread; the stop runs on the main executor.
  return makeObservationStream<FocusedWindowDiscoveryEvent>(
      foundation::StreamBuffering::all(), postingTo(strand(), [weak = weak_from_this(), id] {
        if (const auto source = weak.lock()) source->stopObservation(id);
      }));
}

void AXFocusedWindowDiscoverySource::install(const foundation::Uuid& id, Registration registration,
                                             const Stream& stream) {
  registrations_.emplace(id, std::move(registration));
  continuations_.emplace(id, stream);
}

void AXFocusedWindowDiscoverySource::abandonOpening(const foundation::Uuid& id, const Registration& registration,
                                                    const Stream& stream) {
  requireOwnStrand();
  removeObservation(id);
  registration->stopSoon();
  stream->finish();
}

void AXFocusedWindowDiscoverySource::handleRegistrationEvent(const foundation::Uuid& id,
                                                             FocusedWindowRegistrationEvent event) {
  requireOwnStrand();
  if (!registrations_.contains(id) || !continuations_.contains(id)) return;
  if (!event) return failObservation(id, std::move(event).error());
  // A notification during the first read is served right after it.
  if (initializingRegistrations_.contains(id)) {
    pendingRefreshes_.insert(id);
  } else {
    scheduleRefresh(id);
  }
}

void AXFocusedWindowDiscoverySource::scheduleRefresh(const foundation::Uuid& id) {
  requireOwnStrand();
  const auto registration = registrations_.find(id);
  if (registration == registrations_.end()) return;
  if (refreshTasks_.contains(id)) {
    pendingRefreshes_.insert(id);
    return;
  }
  // The handle has its place before the task starts: the task takes itself out when its read is done.
  const auto [entry, added] = refreshTasks_.emplace(id, CancellableMainTask());
  entry->second.start(strand(), refresh(weak_from_this(), query_, registration->second->processID(), id));
}

boost::asio::awaitable<void> AXFocusedWindowDiscoverySource::refresh(std::weak_ptr<AXFocusedWindowDiscoverySource> weak,
                                                                     AXFocusedWindowQuery query,
                                                                     std::int32_t processID, foundation::Uuid id) {
  // The read holds the query's lane, not the source.
  auto reading = query.read(processID);
  ReadResult result = co_await std::move(reading);
  if (const auto source = weak.lock()) source->finishRefresh(id, processID, std::move(result));
}

void AXFocusedWindowDiscoverySource::finishRefresh(const foundation::Uuid& id, std::int32_t processID,
                                                   ReadResult result) {
  requireOwnStrand();
  refreshTasks_.erase(id);
  if (!continuations_.contains(id)) return;
  if (!result) return failObservation(id, std::move(result).error());
  deliver(id, result->event(processID));
  if (pendingRefreshes_.erase(id) > 0) scheduleRefresh(id);
}

void AXFocusedWindowDiscoverySource::deliver(const foundation::Uuid& id, FocusedWindowDiscoveryEvent event) {
  requireOwnStrand();
  const auto found = continuations_.find(id);
  if (found == continuations_.end()) return;
  if (const auto stream = found->second.lock()) stream->yield(std::move(event));
}

void AXFocusedWindowDiscoverySource::failObservation(const foundation::Uuid& id, Failure failure) {
  requireOwnStrand();
  if (const auto stream = continuations_.at(id).lock()) {
    stream->yield(FocusedWindowDiscoveryEvent::sourceFailed{std::move(failure)});
    stream->finish();
  }
  stopObservation(id);
}

void AXFocusedWindowDiscoverySource::stopObservation(const foundation::Uuid& id) {
  requireOwnStrand();
  const auto found = registrations_.find(id);
  if (found == registrations_.end()) return removeObservation(id);
  const Registration registration = found->second;
  removeObservation(id);
  registration->stopSoon();
}

void AXFocusedWindowDiscoverySource::removeObservation(const foundation::Uuid& id) {
  requireOwnStrand();
  if (const auto task = refreshTasks_.find(id); task != refreshTasks_.end()) {
    task->second.cancel();
    refreshTasks_.erase(task);
  }
  initializingRegistrations_.erase(id);
  pendingRefreshes_.erase(id);
  registrations_.erase(id);
  continuations_.erase(id);
}

}  // namespace wayfern
