#pragma once
// MacOSSharedWindowObservationSource: a WindowObservationSource in front of another, which observes each
// window only once however many controllers observe it. The first `observe` of a window starts the
// wrapped source's observation; a caller arriving while it starts waits for it and fails with it; a
// later caller receives the window's current facts at once. Every subscriber stream keeps only its
// newest undelivered event, and each `observed` event carries the complete current fact set, so a
// consumer that falls behind is brought fully up to date by the next one. When the last subscriber lets
// its stream go, the upstream observation ends; a closed or failed window connection is never reused.
//
// Main executor only: `observe` is called there, and the pump and the removal tasks run there.
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include <boost/asio/any_io_executor.hpp>

#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "app/windows/shared_observation/mac_os_shared_window_observation_connection.hpp"

namespace wayfern {

class MacOSSharedWindowObservationSource final
    : public WindowObservationSource,
      public std::enable_shared_from_this<MacOSSharedWindowObservationSource> {
 public:
  static std::shared_ptr<MacOSSharedWindowObservationSource> make(boost::asio::any_io_executor mainExecutor,
                                                                  std::shared_ptr<WindowObservationSource> source);
  // Closes every connection: its upstream ends and its subscribers' streams finish.
  ~MacOSSharedWindowObservationSource() override;
  MacOSSharedWindowObservationSource(const MacOSSharedWindowObservationSource&) = delete;
  MacOSSharedWindowObservationSource& operator=(const MacOSSharedWindowObservationSource&) = delete;

  WindowEvidenceSource evidenceSource() const override { return evidenceSource_; }
  boost::asio::awaitable<std::expected<ObservationStream<WindowObservationEvent>, WindowObservationSourceError>>
  observe(WindowIdentity identity) override;

  // The live connection of a window, for tests and diagnostics.
  std::shared_ptr<const MacOSSharedWindowObservationConnection> connection(const WindowIdentity& identity) const;

 private:
  MacOSSharedWindowObservationSource(boost::asio::any_io_executor mainExecutor,
                                     std::shared_ptr<WindowObservationSource> source);

  // The connection and whether this call created it.
  std::pair<std::shared_ptr<MacOSSharedWindowObservationConnection>, bool> findOrCreateConnection(
      const WindowIdentity& identity);
  // Done only by the call that created the connection.
  boost::asio::awaitable<std::expected<void, WindowObservationSourceError>> startConnection(
      std::shared_ptr<MacOSSharedWindowObservationConnection> connection);
  // The connection registered for the window when it still has `connectionID`.
  std::shared_ptr<MacOSSharedWindowObservationConnection> registered(const WindowIdentity& identity,
                                                                     const foundation::Uuid& connectionID) const;
  void removeConnection(const WindowIdentity& identity, const foundation::Uuid& connectionID);
  void removeSubscriber(const WindowIdentity& identity, const foundation::Uuid& connectionID,
                        const std::optional<foundation::Uuid>& subscriberID);
  void handleUpstreamEvent(const WindowIdentity& identity, const foundation::Uuid& connectionID,
                           WindowObservationEvent event);
  void handleUpstreamEnd(const WindowIdentity& identity, const foundation::Uuid& connectionID);

  boost::asio::any_io_executor mainExecutor_;
  WindowEvidenceSource evidenceSource_;
  std::shared_ptr<WindowObservationSource> source_;
  std::unordered_map<WindowIdentity, std::shared_ptr<MacOSSharedWindowObservationConnection>> connections_;
};

}  // namespace wayfern
