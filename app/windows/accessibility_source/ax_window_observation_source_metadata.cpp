// The retained-metadata operations of the accessibility observation source: find the one registration
// observing a window and read through the element it holds.
#include "app/windows/accessibility_source/ax_window_observation_source.hpp"

namespace wayfern {

boost::asio::awaitable<MacOSRetainedAXWindowMetadataResolution> AXWindowObservationSource::readRetainedMetadata(
    WindowIdentity identity, std::optional<foundation::Uuid> expectedRegistrationID,
    foundation::ContinuousClock::time_point deadline) {
  using Resolution = MacOSRetainedAXWindowMetadataResolution;
  using Reason = RetainedAXMetadataReason;
  if (co_await currentTaskCancelled()) co_return Resolution::failed(Reason::retainedMetadataReadCancelled);
  if (!(clock_.continuousNow() < deadline)) co_return Resolution::failed(Reason::retainedMetadataReadTimedOut);

  std::optional<std::pair<foundation::Uuid, Registration>> observing;
  for (const auto& [id, registration] : registrations_) {
    if (registration->identity() != identity) continue;
    if (observing) co_return Resolution::failed(Reason::retainedObservationAmbiguous);
    observing.emplace(id, registration);
  }
  if (!observing) co_return Resolution::failed(Reason::retainedObservationUnavailable);
  const auto [id, registration] = *observing;
  if (expectedRegistrationID && *expectedRegistrationID != id)
    co_return Resolution::failed(Reason::retainedObservationRegistrationChanged);

  auto self = shared_from_this();  // across the read
  auto resolution = co_await registration->readRetainedMetadata(deadline, clock_);
  auto found = registrations_.find(id);
  if (found == registrations_.end() || found->second != registration)
    co_return Resolution::failed(Reason::retainedObservationRegistrationChanged);
  if (co_await currentTaskCancelled()) co_return Resolution::failed(Reason::retainedMetadataReadCancelled);
  if (!(clock_.continuousNow() < deadline)) co_return Resolution::failed(Reason::retainedMetadataReadTimedOut);
  co_return resolution;
}

boost::asio::awaitable<bool> AXWindowObservationSource::isUniqueRetainedObservation(WindowIdentity identity,
                                                                                   foundation::Uuid registrationID) {
  if (co_await currentTaskCancelled()) co_return false;
  auto found = registrations_.find(registrationID);
  if (found == registrations_.end() || found->second->identity() != identity) co_return false;
  co_return registrationIDs(identity).size() == 1;
}

}  // namespace wayfern
