#pragma once
// CGWindowServerObservationSource: a window's geometry, lifecycle and visibility as the window server
// sees them. One window-list call reads the records of all observed windows whenever the desktop's
// change signal of one of them comes (one read for all signals that came meanwhile), and every
// interval, on absolute deadlines of the continuous clock, as the fallback for what no signal
// announces; each registration's projector reports only the facts that changed, into its mailbox,
// which its stream reads. The window server's geometry notifications make a move or resize arrive at
// once too: the window's bounds are read natively then. If any part of that native path proves
// unusable it is switched off for good and the reads carry on.
//
// A closed window is no failure: its facts become unavailable because its record is missing. A stream
// ends when its consumer lets it go, after a failure of its own window (its `sourceFailed` comes last),
// or when the source goes away: its teardown ends every stream, so no consumer waits for ever.
// Confined to the main executor; its tasks and callbacks hold it weakly. Made through `make`.
#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>

#include <boost/asio/any_io_executor.hpp>

#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "app/windows/window_server_source/cg_window_info_query.hpp"
#include "app/windows/window_server_source/cg_window_record_reader.hpp"
#include "app/windows/window_server_source/sky_light_window_geometry_observer.hpp"
#include "app/windows/window_server_source/window_server_observation_mailbox.hpp"
#include "app/windows/window_server_source/window_server_observation_projector.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/owned_task.hpp"
#include "foundation/text/uuid.hpp"
#include "platform/desktop/window_change_signals.hpp"
#include "platform/desktop/window_list_queries.hpp"
#include "platform/desktop/window_server_connection.hpp"

namespace wayfern {

struct WindowServerObservationConfigurationError {
  OBSERVATION_CASE(nonPositiveInterval, foundation::Clock::Duration interval{};);
  OBSERVATION_CASES(WindowServerObservationConfigurationError, nonPositiveInterval);
};

class CGWindowServerObservationSource final : public WindowObservationSource,
                                              public std::enable_shared_from_this<CGWindowServerObservationSource> {
 public:
  struct Desktop {
    std::shared_ptr<DesktopTopologyProviding> topology;
    std::shared_ptr<platform::WindowListQueries> windowList;
    // Without it, polling alone serves.
    std::shared_ptr<platform::WindowServerConnection> windowServer;
    // Without it, the interval's reads alone see what the geometry notifications do not.
    std::shared_ptr<platform::WindowChangeSignals> changes = nullptr;
  };

  static std::expected<std::shared_ptr<CGWindowServerObservationSource>, WindowServerObservationConfigurationError>
  make(boost::asio::any_io_executor mainExecutor, foundation::Clock& clock, Desktop desktop,
       foundation::Clock::Duration interval);
  ~CGWindowServerObservationSource() override;
  CGWindowServerObservationSource(const CGWindowServerObservationSource&) = delete;
  CGWindowServerObservationSource& operator=(const CGWindowServerObservationSource&) = delete;

  WindowEvidenceSource evidenceSource() const override { return WindowEvidenceSource::windowServer; }
  // The stream's first event is the window's start-up observation, already queued.
  boost::asio::awaitable<std::expected<ObservationStream<WindowObservationEvent>, WindowObservationSourceError>>
  observe(WindowIdentity identity) override;

  std::size_t registrationCount() const { return registrations_.size(); }
  bool isPolling() const { return metadataTask_.has_value(); }
  bool nativeNotificationsEnabled() const { return !nativeNotificationsDisabled_; }

 private:
  struct Registration {
    WindowIdentity identity;
    std::shared_ptr<WindowServerObservationMailbox> mailbox;
    WindowServerObservationProjector projector;
    std::optional<foundation::Uuid> notificationToken;
    std::optional<platform::WindowChangeToken> changeToken;
  };
  using RegistrationID = foundation::Uuid;

  CGWindowServerObservationSource(boost::asio::any_io_executor mainExecutor, foundation::Clock& clock, Desktop desktop,
                                  foundation::Clock::Duration interval);

  void startNativeObservation(const RegistrationID& id);
  void startMetadataTask();
  static boost::asio::awaitable<void> runPolling(std::weak_ptr<CGWindowServerObservationSource> weak,
                                                 foundation::Clock& clock, foundation::Clock::Duration interval);
  void refreshRegistrations();
  // One read of every record on the executor, however many signals come before it runs.
  void refreshOnChange();
  void handleNativeEvent(const SkyLightWindowGeometryEvent& event, const RegistrationID& id);
  void disableNativeNotifications();
  void finishRegistration(const RegistrationID& id, std::optional<WindowObservationSourceError> error);
  void finishAllRegistrations(const std::optional<WindowObservationSourceError>& error);
  // The sample of a record, with `topology` read on first need; the topology failure otherwise.
  std::expected<WindowServerObservationSample, WindowObservationSourceError> makeSample(
      WindowIdentity identity, const CGWindowInfoQueryResult& result,
      std::optional<std::expected<DesktopTopology, DisplayTopologyError>>& topology) const;
  ObservationStream<WindowObservationEvent> makeStream(const RegistrationID& id,
                                                       std::shared_ptr<WindowServerObservationMailbox> mailbox);

  boost::asio::any_io_executor executor_;
  foundation::Clock& clock_;
  Desktop desktop_;
  const foundation::Clock::Duration interval_;
  CGWindowInfoQuery query_;
  CGWindowRecordReader reader_;
  std::optional<foundation::OwnedTask<void>> metadataTask_;
  std::shared_ptr<SkyLightWindowGeometryObserver> geometryObserver_;
  bool nativeNotificationsDisabled_ = false;
  bool changeRefreshPosted_ = false;
  std::map<RegistrationID, Registration> registrations_;
};

}  // namespace wayfern
