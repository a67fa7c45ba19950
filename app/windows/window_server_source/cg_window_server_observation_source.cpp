#include "app/windows/window_server_source/cg_window_server_observation_source.hpp"

#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include "foundation/concurrency/cancellation.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {
namespace {

using SourceError = WindowObservationSourceError;
using ServerFailure = WindowServerObservationFailure;
using EventStream = foundation::BoundedStream<WindowObservationEvent>;

SourceError windowServerError(ServerFailure failure) { return SourceError::windowServer{std::move(failure)}; }

// Feeds a stream from its mailbox until the mailbox is drained and finished, or the stream is gone.
// It holds the stream weakly, so the consumer letting go of the stream is what ends the registration,
// and it ends with the mailbox, which every end of a registration finishes.
boost::asio::awaitable<void> pumpWindowServerMailbox(std::shared_ptr<WindowServerObservationMailbox> mailbox,
                                                     std::weak_ptr<EventStream> weakStream) {
  for (;;) {
    auto event = co_await mailbox->next();
    auto stream = weakStream.lock();
    if (!stream) co_return;
    if (!event) {
      stream->finish();
      co_return;
    }
    stream->yield(std::move(*event));
  }
}

bool isCancellation(const boost::system::system_error& error) {
  return error.code() == boost::asio::error::operation_aborted;
}

}  // namespace

std::expected<std::shared_ptr<CGWindowServerObservationSource>, WindowServerObservationConfigurationError>
CGWindowServerObservationSource::make(boost::asio::any_io_executor mainExecutor, foundation::Clock& clock,
                                      Desktop desktop, foundation::Clock::Duration interval) {
  if (interval <= foundation::Clock::Duration::zero()) {
    return std::unexpected(WindowServerObservationConfigurationError::nonPositiveInterval{interval});
  }
  return std::shared_ptr<CGWindowServerObservationSource>(
      new CGWindowServerObservationSource(std::move(mainExecutor), clock, std::move(desktop), interval));
}

CGWindowServerObservationSource::CGWindowServerObservationSource(boost::asio::any_io_executor mainExecutor,
                                                                 foundation::Clock& clock, Desktop desktop,
                                                                 foundation::Clock::Duration interval)
    : executor_(std::move(mainExecutor)),
      clock_(clock),
      desktop_(std::move(desktop)),
      interval_(interval),
      query_(desktop_.windowList) {}

CGWindowServerObservationSource::~CGWindowServerObservationSource() {
  metadataTask_.reset();
  // Every stream ends here: a consumer waiting on one would otherwise wait for ever.
  finishAllRegistrations(std::nullopt);
}

boost::asio::awaitable<std::expected<ObservationStream<WindowObservationEvent>, WindowObservationSourceError>>
CGWindowServerObservationSource::observe(WindowIdentity identity) {
  const auto id = foundation::Uuid::random();
  auto mailbox = std::make_shared<WindowServerObservationMailbox>();
  registrations_.emplace(id, Registration{identity, mailbox, {}, std::nullopt, std::nullopt});
  startNativeObservation(id);
  if (desktop_.changes) {
    registrations_.at(id).changeToken = desktop_.changes->observeWindowChanges(
        identity.windowID, [weak = weak_from_this(), executor = executor_](std::uint32_t) {
          boost::asio::post(executor, [weak] {
            if (auto source = weak.lock()) source->refreshOnChange();
          });
        });
  }

  const auto queried = query_.queryRecord(identity);
  if (!queried) {
    auto error = windowServerError(queried.error());
    finishRegistration(id, error);
    co_return std::unexpected(std::move(error));
  }
  std::optional<std::expected<DesktopTopology, DisplayTopologyError>> topology;
  auto sample = makeSample(identity, *queried, topology);
  if (!sample) {
    finishRegistration(id, sample.error());
    co_return std::unexpected(std::move(sample).error());
  }
  auto& registration = registrations_.at(id);
  const auto batch = std::visit(CaseVisitor{
                                    [&](const WindowServerRecordSample& record) {
                                      return registration.projector.projectRecord(record);
                                    },
                                    [&](const WindowServerMissingSample& missing) {
                                      return registration.projector.projectMissing(missing);
                                    },
                                },
                                *sample);
  // The start-up batch of a fresh projector always reports every fact.
  mailbox->enqueue(batch);
  if (!metadataTask_) startMetadataTask();
  co_return makeStream(id, std::move(mailbox));
}

ObservationStream<WindowObservationEvent> CGWindowServerObservationSource::makeStream(
    const RegistrationID& id, std::shared_ptr<WindowServerObservationMailbox> mailbox) {
  // Letting go of the stream ends the registration, on the main executor, if the source still exists.
  auto release = [weak = weak_from_this(), executor = executor_, id](EventStream* stream) {
    delete stream;
    boost::asio::post(executor, [weak, id] {
      if (auto source = weak.lock()) source->finishRegistration(id, std::nullopt);
    });
  };
  ObservationStream<WindowObservationEvent> stream(new EventStream(foundation::StreamBuffering::all()),
                                                   std::move(release));
  foundation::spawnTask(executor_, pumpWindowServerMailbox(std::move(mailbox), stream), "window-server mailbox pump");
  return stream;
}

std::expected<WindowServerObservationSample, WindowObservationSourceError> CGWindowServerObservationSource::makeSample(
    WindowIdentity identity, const CGWindowInfoQueryResult& result,
    std::optional<std::expected<DesktopTopology, DisplayTopologyError>>& topology) const {
  const auto* record = std::get_if<CGWindowInfoQueryResult::record>(&result.value);
  if (record == nullptr) {
    return WindowServerMissingSample{identity, windowServerEvidence(std::chrono::system_clock::now())};
  }
  if (!topology) topology.emplace(desktop_.topology->currentTopology());
  if (!*topology) return std::unexpected(windowServerError(ServerFailure::topology{topology->error()}));
  const auto observedAt = std::chrono::system_clock::now();
  return WindowServerRecordSample{identity,
                                  record->value.bounds,
                                  reader_.readGeometry(record->value.bounds, **topology),
                                  windowServerEvidence(observedAt),
                                  record->value.layer,
                                  record->value.visibility,
                                  record->value.isMinimized};
}

void CGWindowServerObservationSource::startNativeObservation(const RegistrationID& id) {
  if (nativeNotificationsDisabled_ || !desktop_.windowServer) return;
  if (!geometryObserver_) {
    auto observer = SkyLightWindowGeometryObserver::make(desktop_.windowServer, executor_,
                                                         [](const NativeWindowObservationFailure&) {});
    if (!observer) {
      disableNativeNotifications();
      return;
    }
    geometryObserver_ = std::move(*observer);
  }
  auto& registration = registrations_.at(id);
  auto token = geometryObserver_->registerInterest(
      registration.identity.windowID, [weak = weak_from_this(), id](const SkyLightWindowGeometryEvent& event) {
        if (auto source = weak.lock()) source->handleNativeEvent(event, id);
      });
  if (!token) {
    disableNativeNotifications();
    return;
  }
  registration.notificationToken = *token;
}

void CGWindowServerObservationSource::startMetadataTask() {
  metadataTask_.emplace(executor_, runPolling(weak_from_this(), clock_, interval_));
}

boost::asio::awaitable<void> CGWindowServerObservationSource::runPolling(
    std::weak_ptr<CGWindowServerObservationSource> weak, foundation::Clock& clock,
    foundation::Clock::Duration interval) {
  auto deadline = clock.continuousNow() + interval;
  for (;;) {
    if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) co_return;
    try {
      co_await clock.sleepUntilContinuous(deadline);
    } catch (const boost::system::system_error& error) {
      if (isCancellation(error)) co_return;
      if (auto source = weak.lock()) source->finishAllRegistrations(windowServerError(ServerFailure::clockFailure{}));
      co_return;
    }
    if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) co_return;
    if (auto source = weak.lock()) source->refreshRegistrations();
    // A late tick is followed by the next one a whole interval later, not by a burst of catch-up ticks.
    const auto next = deadline + interval;
    const auto now = clock.continuousNow();
    deadline = next > now ? next : now + interval;
  }
}

void CGWindowServerObservationSource::refreshRegistrations() {
  std::vector<std::pair<RegistrationID, WindowIdentity>> snapshot;
  std::vector<WindowIdentity> identities;
  snapshot.reserve(registrations_.size());
  identities.reserve(registrations_.size());
  for (const auto& [id, registration] : registrations_) {
    snapshot.emplace_back(id, registration.identity);
    identities.push_back(registration.identity);
  }
  const auto outcomes = query_.queryRecords(identities);
  // Read once per tick, on the first record: the refresh runs without suspending.
  std::optional<std::expected<DesktopTopology, DisplayTopologyError>> topology;
  for (const auto& [id, identity] : snapshot) {
    const auto found = registrations_.find(id);
    if (found == registrations_.end()) continue;
    const auto outcome = outcomes.find(identity);
    if (outcome == outcomes.end()) {
      finishRegistration(id, windowServerError(ServerFailure::resultPayloadInvalid{identity}));
      continue;
    }
    if (!outcome->second) {
      finishRegistration(id, windowServerError(outcome->second.error()));
      continue;
    }
    auto sample = makeSample(identity, *outcome->second, topology);
    if (!sample) {
      finishRegistration(id, sample.error());
      continue;
    }
    auto& projector = found->second.projector;
    const auto batch = std::visit(CaseVisitor{
                                      [&](const WindowServerRecordSample& record) { return projector.projectRecord(record); },
                                      [&](const WindowServerMissingSample& missing) {
                                        return projector.projectMissing(missing);
                                      },
                                  },
                                  *sample);
    if (!batch.isEmpty()) found->second.mailbox->enqueue(batch);
  }
}

void CGWindowServerObservationSource::refreshOnChange() {
  if (changeRefreshPosted_) return;
  changeRefreshPosted_ = true;
  boost::asio::post(executor_, [weak = weak_from_this()] {
    const auto source = weak.lock();
    if (!source) return;
    source->changeRefreshPosted_ = false;
    if (!source->registrations_.empty()) source->refreshRegistrations();
  });
}

void CGWindowServerObservationSource::handleNativeEvent(const SkyLightWindowGeometryEvent& event,
                                                        const RegistrationID& id) {
  if (nativeNotificationsDisabled_) return;
  const auto found = registrations_.find(id);
  if (found == registrations_.end()) return;
  if (const auto* failed = std::get_if<SkyLightWindowGeometryEvent::failed>(&event.value)) {
    if (std::holds_alternative<NativeWindowObservationFailure::ownerMismatch>(failed->failure.value)) {
      finishRegistration(id, windowServerError(ServerFailure::nativeObservation{failed->failure}));
    } else {
      disableNativeNotifications();
    }
    return;
  }
  const auto& invalidated = std::get<SkyLightWindowGeometryEvent::invalidated>(event.value);
  const WindowIdentity identity = found->second.identity;
  if (invalidated.windowID != identity.windowID || !geometryObserver_) return;

  const auto bounds = geometryObserver_->readGeometry(identity.windowID, identity.processID);
  if (!bounds) {
    const auto* operation = std::get_if<NativeWindowObservationFailure::operation>(&bounds.error().value);
    if (operation != nullptr && operation->failure.operation == NativeWindowObservationOperation::readBounds) {
      disableNativeNotifications();  // the next poll sees the window
    } else {
      finishRegistration(id, windowServerError(ServerFailure::nativeObservation{bounds.error()}));
    }
    return;
  }
  const auto topology = desktop_.topology->currentTopology();
  if (!topology) {
    finishRegistration(id, windowServerError(ServerFailure::topology{topology.error()}));
    return;
  }
  const auto reading = reader_.readGeometry(*bounds, *topology);
  const auto evidence = windowServerEvidence(std::chrono::system_clock::now());
  const auto batch = found->second.projector.projectGeometry(reading, identity, evidence);
  if (!batch.isEmpty()) found->second.mailbox->enqueue(batch);
}

void CGWindowServerObservationSource::disableNativeNotifications() {
  if (nativeNotificationsDisabled_) return;
  nativeNotificationsDisabled_ = true;
  if (geometryObserver_) {
    for (auto& [id, registration] : registrations_) {
      if (!registration.notificationToken) continue;
      const auto token = *std::exchange(registration.notificationToken, std::nullopt);
      (void)geometryObserver_->removeInterest(token);  // polling serves from now on, whatever this answers
    }
  }
  geometryObserver_.reset();
}

void CGWindowServerObservationSource::finishRegistration(const RegistrationID& id,
                                                         std::optional<WindowObservationSourceError> error) {
  const auto found = registrations_.find(id);
  if (found == registrations_.end()) return;
  Registration registration = std::move(found->second);
  registrations_.erase(found);
  if (registrations_.empty()) metadataTask_.reset();  // cancels the polling task
  if (registration.changeToken && desktop_.changes) desktop_.changes->removeWindowChangeObserver(*registration.changeToken);

  if (registration.notificationToken && geometryObserver_) {
    auto cleanup = geometryObserver_->removeInterest(*registration.notificationToken);
    if (!cleanup && !error) error = windowServerError(ServerFailure::nativeObservation{cleanup.error()});
  }
  if (error) {
    registration.mailbox->fail(WindowObservationEvent::sourceFailed{std::move(*error)});
  } else {
    registration.mailbox->finish();
  }
}

void CGWindowServerObservationSource::finishAllRegistrations(const std::optional<WindowObservationSourceError>& error) {
  std::vector<RegistrationID> ids;
  ids.reserve(registrations_.size());
  for (const auto& [id, registration] : registrations_) ids.push_back(id);
  for (const auto& id : ids) finishRegistration(id, error);
}

}  // namespace wayfern
