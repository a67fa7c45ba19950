#include "app/windows/pointer_sources/mac_os_primary_pointer_interaction_source.hpp"

#include <chrono>

#include <boost/asio/post.hpp>

#include "app/windows/observation_sources/main_executor_post.hpp"

namespace wayfern {

std::shared_ptr<MacOSPrimaryPointerInteractionSource> MacOSPrimaryPointerInteractionSource::make(
    boost::asio::any_io_executor mainExecutor, std::shared_ptr<platform::PointerMonitor> monitor) {
  return std::shared_ptr<MacOSPrimaryPointerInteractionSource>(
      new MacOSPrimaryPointerInteractionSource(std::move(mainExecutor), std::move(monitor)));
}

MacOSPrimaryPointerInteractionSource::MacOSPrimaryPointerInteractionSource(
    boost::asio::any_io_executor mainExecutor, std::shared_ptr<platform::PointerMonitor> monitor)
    : mainExecutor_(std::move(mainExecutor)), monitor_(std::move(monitor)) {}

MacOSPrimaryPointerInteractionSource::~MacOSPrimaryPointerInteractionSource() {
  removeMonitors();
  for (const auto& [id, continuation] : continuations_) {
    if (auto stream = continuation.lock()) stream->finish();
  }
}

std::expected<ObservationStream<PrimaryPointerInteractionEvent>, PrimaryPointerInteractionFailure>
MacOSPrimaryPointerInteractionSource::observeInteractions() {
  if (!monitoring()) {
    if (auto installed = installMonitors(); !installed) return std::unexpected(installed.error());
  }
  const auto id = foundation::Uuid::random();
  std::weak_ptr<MacOSPrimaryPointerInteractionSource> weakSource = weak_from_this();
  auto stream = makeObservationStream<PrimaryPointerInteractionEvent>(
      foundation::StreamBuffering::newestOnly(), postingTo(mainExecutor_, [weakSource, id] {
        if (auto source = weakSource.lock()) source->removeStream(id);
      }));
  continuations_.emplace(id, stream);
  return stream;
}

std::expected<void, PrimaryPointerInteractionFailure> MacOSPrimaryPointerInteractionSource::installMonitors() {
  std::weak_ptr<MacOSPrimaryPointerInteractionSource> weakSource = weak_from_this();
  localMonitor_ = monitor_->addLocalMonitor(kPrimaryButtonMask, [weakSource](const platform::PointerEvent& event) {
    if (auto source = weakSource.lock()) source->handle(event);
  });
  if (!localMonitor_) return std::unexpected(PrimaryPointerInteractionFailure::localMonitorRegistrationFailed);
  globalMonitor_ = monitor_->addGlobalMonitor(
      kPrimaryButtonMask, [weakSource, executor = mainExecutor_](const platform::PointerEvent& event) {
        boost::asio::post(executor, [weakSource, event] {
          if (auto source = weakSource.lock()) source->handle(event);
        });
      });
  if (!globalMonitor_) {
    monitor_->removeMonitor(*std::exchange(localMonitor_, std::nullopt));
    return std::unexpected(PrimaryPointerInteractionFailure::globalMonitorRegistrationFailed);
  }
  return {};
}

void MacOSPrimaryPointerInteractionSource::removeMonitors() {
  if (auto local = std::exchange(localMonitor_, std::nullopt)) monitor_->removeMonitor(*local);
  if (auto global = std::exchange(globalMonitor_, std::nullopt)) monitor_->removeMonitor(*global);
}

void MacOSPrimaryPointerInteractionSource::handle(const platform::PointerEvent& event) {
  PrimaryPointerInteractionPhase phase;
  switch (event.type) {
    case platform::PointerEventType::leftMouseDown: phase = PrimaryPointerInteractionPhase::began; break;
    case platform::PointerEventType::leftMouseUp: phase = PrimaryPointerInteractionPhase::ended; break;
    default: return;
  }
  // Where the pointer is now, not where the event says: a global event is handled a little later.
  const auto location = monitor_->mouseLocation();
  const PrimaryPointerInteractionEvent interaction{
      phase, AppKitGlobalPoint{{location.x, location.y}},
      WindowEvidence::fresh(WindowEvidenceSource::systemNotification, WindowEvidenceReliability::authoritative,
                            std::chrono::system_clock::now())};
  for (const auto& [id, continuation] : continuations_) {
    if (auto stream = continuation.lock()) stream->yield(interaction);
  }
}

void MacOSPrimaryPointerInteractionSource::removeStream(const foundation::Uuid& id) {
  continuations_.erase(id);
  if (continuations_.empty()) removeMonitors();
}

}  // namespace wayfern
