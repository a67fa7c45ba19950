// The desktop recovery of the accessibility observation source: after the machine or its screens
// wake, the session becomes active again, the screen is unlocked or the screens change, every active
// registration's geometry is read again three times, as the desktop settles.
#include <string_view>
#include <utility>

#include <boost/asio/post.hpp>

#include "app/windows/accessibility_source/ax_window_observation_source.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kDesktopRecoveryNotifications[] = {
    platform::workspace_notification::didWake,
    platform::workspace_notification::screensDidWake,
    platform::workspace_notification::sessionDidBecomeActive,
    platform::workspace_notification::screenParametersDidChange,
    platform::workspace_notification::screenIsUnlocked,
};

}  // namespace

void AXWindowObservationSource::installDesktopRecoveryObservers() {
  if (!desktopRecoveryObservers_.empty()) return;
  for (std::string_view name : kDesktopRecoveryNotifications) {
    desktopRecoveryObservers_.push_back(workspace_.addObserver(
        name, [weak = weak_from_this(), executor = mainExecutor_](const platform::WorkspaceNotification&) {
          boost::asio::post(executor, [weak] {
            if (auto source = weak.lock()) source->scheduleDesktopRecovery();
          });
        }));
  }
}

void AXWindowObservationSource::scheduleDesktopRecovery() {
  if (desktopRecoveryTask_) desktopRecoveryTask_->cancel();
  desktopRecoveryTask_.emplace();
  desktopRecoveryTask_->start(mainExecutor_, runDesktopRecovery(weak_from_this(), clock_));
}

boost::asio::awaitable<void> AXWindowObservationSource::runDesktopRecovery(WeakSource weak, foundation::Clock& clock) {
  for (const auto delay : kDesktopRecoveryDelays) {
    try {
      co_await clock.sleepUntilContinuous(clock.continuousNow() + delay);
    } catch (const boost::system::system_error&) {
      co_return;  // cancelled, or the clock failed: either ends the schedule
    }
    if (co_await currentTaskCancelled() || weak.expired()) co_return;
    auto recovering = recoverDesktopGeometry(weak);
    co_await std::move(recovering);
  }
}

boost::asio::awaitable<void> AXWindowObservationSource::recoverDesktopGeometry(WeakSource weak) {
  std::vector<std::pair<foundation::Uuid, Registration>> snapshot;
  {
    auto source = weak.lock();
    if (!source) co_return;
    snapshot.assign(source->registrations_.begin(), source->registrations_.end());
  }
  for (const auto& [id, registration] : snapshot) {
    if (co_await currentTaskCancelled()) co_return;
    DesktopTopology topology;
    {
      auto source = weak.lock();
      if (!source) co_return;
      if (!source->isCurrent(id, registration)) continue;
      auto current = source->topologyProvider_->currentTopology();
      if (!current) continue;
      topology = std::move(*current);
    }
    // A window that cannot be read now is left to its stream's own notifications.
    auto reading = registration->geometryObservation(std::move(topology));
    auto observation = co_await std::move(reading);
    if (co_await currentTaskCancelled()) co_return;
    if (!observation) continue;
    auto source = weak.lock();
    if (!source) co_return;
    if (!source->isCurrent(id, registration)) continue;
    std::vector<WindowObservation> observations;
    observations.push_back(std::move(*observation));
    source->yieldObservations(id, std::move(observations));
  }
}

void AXWindowObservationSource::removeDesktopRecoveryObservers() {
  if (desktopRecoveryTask_) desktopRecoveryTask_->cancel();
  desktopRecoveryTask_.reset();
  for (const auto token : desktopRecoveryObservers_) workspace_.removeObserver(token);
  desktopRecoveryObservers_.clear();
}

}  // namespace wayfern
