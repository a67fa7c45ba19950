#pragma once
// MacOSPrimaryPointerInteractionSource: every press and release of the primary (left) button anywhere on
// the desktop, with where the pointer is when the event is handled. The first stream installs a local
// monitor (events sent to this application, which still receive them unchanged) and a global one (events
// sent to others); the release of the last stream removes both. Each stream keeps only its newest
// undelivered event. Main executor only.
#include <map>
#include <memory>
#include <optional>

#include <boost/asio/any_io_executor.hpp>

#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "foundation/text/uuid.hpp"
#include "platform/desktop/pointer_monitor.hpp"

namespace wayfern {

class MacOSPrimaryPointerInteractionSource final
    : public PrimaryPointerInteractionSource,
      public std::enable_shared_from_this<MacOSPrimaryPointerInteractionSource> {
 public:
  static constexpr platform::PointerEventMask kPrimaryButtonMask =
      platform::pointerEventMask(platform::PointerEventType::leftMouseDown) |
      platform::pointerEventMask(platform::PointerEventType::leftMouseUp);

  static std::shared_ptr<MacOSPrimaryPointerInteractionSource> make(boost::asio::any_io_executor mainExecutor,
                                                                    std::shared_ptr<platform::PointerMonitor> monitor);
  // Removes the monitors and ends the streams still open, so no consumer waits for ever.
  ~MacOSPrimaryPointerInteractionSource() override;
  MacOSPrimaryPointerInteractionSource(const MacOSPrimaryPointerInteractionSource&) = delete;
  MacOSPrimaryPointerInteractionSource& operator=(const MacOSPrimaryPointerInteractionSource&) = delete;

  std::expected<ObservationStream<PrimaryPointerInteractionEvent>, PrimaryPointerInteractionFailure>
  observeInteractions() override;

  bool monitoring() const { return localMonitor_.has_value() || globalMonitor_.has_value(); }

 private:
  MacOSPrimaryPointerInteractionSource(boost::asio::any_io_executor mainExecutor,
                                       std::shared_ptr<platform::PointerMonitor> monitor);
  std::expected<void, PrimaryPointerInteractionFailure> installMonitors();
  void removeMonitors();
  void handle(const platform::PointerEvent& event);
  void removeStream(const foundation::Uuid& id);

  boost::asio::any_io_executor mainExecutor_;
  std::shared_ptr<platform::PointerMonitor> monitor_;
  std::map<foundation::Uuid, std::weak_ptr<foundation::BoundedStream<PrimaryPointerInteractionEvent>>> continuations_;
  std::optional<platform::PointerMonitorToken> localMonitor_;
  std::optional<platform::PointerMonitorToken> globalMonitor_;
};

}  // namespace wayfern
