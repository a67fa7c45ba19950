#include "app/windows/accessibility_source/ax_window_observer_registration.hpp"

#include <atomic>

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include "app/windows/accessibility_source/ax_retained_window_metadata_sampler.hpp"
#include "app/windows/accessibility_source/elements/ax_failure_code_mapping.hpp"

namespace wayfern {
namespace {

using RegistrationFailure = AccessibilityObservationFailure;
using Observations = std::expected<std::vector<WindowObservation>, WindowObservationSourceError>;
using OneObservation = std::expected<WindowObservation, WindowObservationSourceError>;

WindowObservationSourceError registrationError(RegistrationFailure failure) {
  return WindowObservationSourceError::accessibility{std::move(failure)};
}

}  // namespace

std::shared_ptr<AXWindowObserverRegistration> AXWindowObserverRegistration::make(
    foundation::Uuid id, WindowIdentity identity, platform::AccessibilityClient& client,
    std::shared_ptr<AccessibilityCallLane> lane, AXRegistrationEventHandler eventHandler) {
  return std::shared_ptr<AXWindowObserverRegistration>(
      new AXWindowObserverRegistration(id, identity, client, std::move(lane), std::move(eventHandler)));
}

AXWindowObserverRegistration::AXWindowObserverRegistration(foundation::Uuid id, WindowIdentity identity,
                                                           platform::AccessibilityClient& client,
                                                           std::shared_ptr<AccessibilityCallLane> lane,
                                                           AXRegistrationEventHandler eventHandler)
    : id_(id),
      identity_(identity),
      client_(client),
      lane_(std::move(lane)),
      eventHandler_(std::move(eventHandler)),
      locator_(client),
      emitter_(client) {}

boost::asio::awaitable<Observations> AXWindowObserverRegistration::start(DesktopTopology topology) {
  auto starting = callOnLane<Observations>(
      *lane_, [self = shared_from_this(), topology = std::move(topology)] { return self->startOnLane(topology); });
  co_return co_await std::move(starting);
}

boost::asio::awaitable<void> AXWindowObserverRegistration::stop() {
  auto stopping = lane_->run([self = shared_from_this()] { self->stopOnLane(); });
  co_await std::move(stopping);
}

void AXWindowObserverRegistration::stopSoon() {
  lane_->post([self = shared_from_this()] { self->stopOnLane(); });
}

boost::asio::awaitable<OneObservation> AXWindowObserverRegistration::geometryObservation(DesktopTopology topology) {
  auto reading = callOnLane<OneObservation>(
      *lane_, [self = shared_from_this(), topology = std::move(topology)]() -> OneObservation {
        if (!self->element_) return std::unexpected(registrationError(RegistrationFailure::observerNotStarted{self->identity_}));
        return self->emitter_.geometryObservation(*self->element_, self->identity_, topology);
      });
  co_return co_await std::move(reading);
}

boost::asio::awaitable<MacOSRetainedAXWindowMetadataResolution> AXWindowObserverRegistration::readRetainedMetadata(
    foundation::ContinuousClock::time_point deadline, const foundation::Clock& clock) {
  // The sample runs on, bounded by its deadline, after its caller has gone: it looks at this flag
  // between reads.
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  try {
    auto reading = callOnLane<MacOSRetainedAXWindowMetadataResolution>(
        *lane_, [self = shared_from_this(), deadline, &clock, cancelled] {
          return self->readRetainedMetadataOnLane(deadline, clock, [cancelled] { return cancelled->load(); });
        });
    co_return co_await std::move(reading);
  } catch (const boost::system::system_error& failure) {
    if (failure.code() == boost::asio::error::operation_aborted) cancelled->store(true);
    throw;
  }
}

AXRegistrationEvent AXWindowObserverRegistration::notificationKind(std::string_view name) {
  for (const auto& [notification, kind] : kNotifications) {
    if (notification == name) return kind;
  }
  return std::unexpected(RegistrationFailure::unexpectedNotification{std::string(name)});
}

Observations AXWindowObserverRegistration::startOnLane(const DesktopTopology& topology) {
  if (element_ || observer_) return std::unexpected(registrationError(RegistrationFailure::observerAlreadyStarted{identity_}));
  auto element = locator_.locateWindowElement(identity_);
  if (!element) return std::unexpected(registrationError(std::move(element).error()));
  auto observer = installObserver(*element);
  if (!observer) return std::unexpected(registrationError(std::move(observer).error()));
  observer_ = *observer;
  element_ = *element;
  auto initial = emitter_.initialObservations(*element_, identity_, topology);
  if (!initial) stopOnLane();
  return initial;
}

std::expected<platform::AccessibilityObserverToken, AccessibilityObservationFailure>
AXWindowObserverRegistration::installObserver(const platform::AccessibilityElement& element) {
  auto observer = client_.createObserver(
      identity_.processID, [weak = weak_from_this()](const platform::AccessibilityNotification& notification) {
        if (auto self = weak.lock()) self->deliverNotification(notification.name);
      });
  if (!observer)
    return std::unexpected(RegistrationFailure::observerCreationFailed{identity_.processID, axFailureCode(observer.error())});
  for (const auto& [name, kind] : kNotifications) {
    if (auto added = client_.addNotification(*observer, element, name); !added) {
      // Not kept: nothing else would ever detach it.
      client_.destroyObserver(*observer);
      return std::unexpected(RegistrationFailure::notificationRegistrationFailed{identity_, kind, axFailureCode(added.error())});
    }
  }
  return *observer;
}

void AXWindowObserverRegistration::stopOnLane() {
  if (observer_) client_.destroyObserver(*observer_);
  observer_.reset();
  element_.reset();
}

MacOSRetainedAXWindowMetadataResolution AXWindowObserverRegistration::readRetainedMetadataOnLane(
    foundation::ContinuousClock::time_point deadline, const foundation::Clock& clock, std::function<bool()> cancelled) {
  if (!element_ || !observer_)
    return MacOSRetainedAXWindowMetadataResolution::failed(RetainedAXMetadataReason::retainedObservationNotStarted);
  // The messaging time-out the sample sets last stays on the element.
  return AXRetainedWindowMetadataSampler(retainedMetadataAccessOver(client_, *element_, identity_), deadline, clock,
                                         std::move(cancelled))
      .sample(id_, identity_);
}

void AXWindowObserverRegistration::deliverNotification(std::string_view name) const { eventHandler_(notificationKind(name)); }

}  // namespace wayfern
