#pragma once
// AXWindowObservationSource: the window observation source whose facts come from the observed
// application's accessibility interface. Each `observe` call gets a registration and a stream of its
// own: the initial geometry, a geometry interaction for every move or resize with one geometry read per
// burst (the coalescing interval after its first notification), `targetClosed` when the element is
// destroyed, and up to three geometry re-reads after the machine or its screens wake, the session comes
// back or the screens change. A failure after the start ends only the affected stream. It claims no
// lifecycle: a window's minimised state is the window manager's, and the window-server source reads it.
//
// Confined to the main executor: every operation, table change and yield happens there; element reads
// run on each registration's lane. Tasks and handlers hold the source weakly. When the source goes, every
// stream is finished and every registration stopped.
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/windows/accessibility_source/accessibility_call_lane.hpp"
#include "app/windows/accessibility_source/ax_window_observer_registration.hpp"
#include "app/windows/accessibility_source/cancellable_main_task.hpp"
#include "app/windows/accessibility_source/retained_ax_window_metadata.hpp"
#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "foundation/concurrency/clock.hpp"
#include "platform/desktop/workspace_events.hpp"

namespace wayfern {

struct AXWindowObservationConfigurationError {
  OBSERVATION_CASE(nonPositiveGeometryCoalescingInterval, foundation::Clock::Duration interval{};);
  OBSERVATION_CASES(AXWindowObservationConfigurationError, nonPositiveGeometryCoalescingInterval);
};

class AXWindowObservationSource final : public WindowObservationSource,
                                        public std::enable_shared_from_this<AXWindowObservationSource> {
 public:
  // Delays of the three recovery passes after a desktop notification, one after the other.
  static constexpr std::chrono::milliseconds kDesktopRecoveryDelays[] = {
      std::chrono::milliseconds(250), std::chrono::seconds(1), std::chrono::seconds(2)};

  // The clock, the client, the workspace and the lanes' threads outlive the source and the work its
  // registrations have queued on their lanes.
  struct Dependencies {
    boost::asio::any_io_executor mainExecutor;
    foundation::Clock& clock;
    platform::AccessibilityClient& accessibility;
    platform::WorkspaceEvents& workspace;
    std::shared_ptr<DesktopTopologyProviding> topologyProvider;
    AccessibilityCallLanes lanes;
  };

  // Fails unless the interval is greater than zero.
  static std::expected<std::shared_ptr<AXWindowObservationSource>, AXWindowObservationConfigurationError> make(
      Dependencies dependencies, foundation::Clock::Duration geometryCoalescingInterval);
  AXWindowObservationSource(const AXWindowObservationSource&) = delete;
  AXWindowObservationSource& operator=(const AXWindowObservationSource&) = delete;
  ~AXWindowObservationSource() override;

  WindowEvidenceSource evidenceSource() const override { return WindowEvidenceSource::accessibility; }
  boost::asio::awaitable<std::expected<ObservationStream<WindowObservationEvent>, WindowObservationSourceError>>
  observe(WindowIdentity identity) override;

  // The retained metadata of the one registration observing `identity` (the expected one, when given).
  boost::asio::awaitable<MacOSRetainedAXWindowMetadataResolution> readRetainedMetadata(
      WindowIdentity identity, std::optional<foundation::Uuid> expectedRegistrationID,
      foundation::ContinuousClock::time_point deadline);
  // Whether `registrationID` observes `identity` and is the only registration that does.
  boost::asio::awaitable<bool> isUniqueRetainedObservation(WindowIdentity identity, foundation::Uuid registrationID);

  std::size_t registrationCount() const { return registrations_.size(); }
  // The registration IDs observing `identity`, for callers that pin a metadata read to one.
  std::vector<foundation::Uuid> registrationIDs(WindowIdentity identity) const;

 private:
  using Registration = std::shared_ptr<AXWindowObserverRegistration>;
  using Continuation = ObservationStream<WindowObservationEvent>;
  using WeakSource = std::weak_ptr<AXWindowObservationSource>;

  AXWindowObservationSource(Dependencies dependencies, foundation::Clock::Duration geometryCoalescingInterval);

  Registration makeRegistration(const foundation::Uuid& id, WindowIdentity identity);
  // The consumer's end of the stream: letting it go removes the registration.
  Continuation install(const foundation::Uuid& id, Registration registration, Continuation continuation);
  void handleRegistrationEvent(const foundation::Uuid& id, AXRegistrationEvent event);
  void dispatchNotification(const foundation::Uuid& id, AccessibilityNotificationKind kind);
  bool isCurrent(const foundation::Uuid& id, const Registration& registration) const;
  void yieldObservations(const foundation::Uuid& id, std::vector<WindowObservation> observations);
  void yieldObservation(const foundation::Uuid& id, WindowObservation observation);
  // An emission's read for its stream: a failure ends the stream, an observation is yielded while the
  // registration is current. True when yielded.
  bool deliverRead(const foundation::Uuid& id, const Registration& registration,
                   std::expected<WindowObservation, WindowObservationSourceError> observation);

  void scheduleGeometryEmission(const foundation::Uuid& id);
  static boost::asio::awaitable<void> runGeometryCoalescing(WeakSource weak, foundation::Uuid id,
                                                            foundation::Clock& clock, foundation::Clock::Duration interval);
  void failGeometryCoalescing(const foundation::Uuid& id);
  static boost::asio::awaitable<void> emitGeometryObservation(WeakSource weak, foundation::Uuid id);

  void failRegistration(const foundation::Uuid& id, WindowObservationSourceError error);
  void removeRegistration(const foundation::Uuid& id);
  void discardRegistrationState(const foundation::Uuid& id);

  // Desktop recovery (ax_window_observation_source_desktop_recovery.cpp).
  void installDesktopRecoveryObservers();
  void scheduleDesktopRecovery();
  static boost::asio::awaitable<void> runDesktopRecovery(WeakSource weak, foundation::Clock& clock);
  static boost::asio::awaitable<void> recoverDesktopGeometry(WeakSource weak);
  void removeDesktopRecoveryObservers();

  const boost::asio::any_io_executor mainExecutor_;
  foundation::Clock& clock_;
  platform::AccessibilityClient& accessibility_;
  platform::WorkspaceEvents& workspace_;
  const std::shared_ptr<DesktopTopologyProviding> topologyProvider_;
  const AccessibilityCallLanes lanes_;
  const foundation::Clock::Duration geometryCoalescingInterval_;
  std::map<foundation::Uuid, Registration> registrations_;
  std::map<foundation::Uuid, Continuation> continuations_;
  std::map<foundation::Uuid, CancellableMainTask> geometryEmissionTasks_;
  std::vector<platform::WorkspaceObserverToken> desktopRecoveryObservers_;
  std::optional<CancellableMainTask> desktopRecoveryTask_;
};

}  // namespace wayfern
