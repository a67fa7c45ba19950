#include "app/home_settings/system_permissions/macos_system_settings_window_resolver.hpp"

#include <optional>
#include <utility>

#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include "foundation/concurrency/cancellation.hpp"
#include "foundation/concurrency/change_signal.hpp"

namespace wayfern {

MacOSSystemSettingsWindowResolver::MacOSSystemSettingsWindowResolver(
    MacOSSystemSettingsWindowResolverConfiguration configuration, OnScreenWindowOrderingSource& windowOrderingSource,
    PermissionGuideWindowSelectionPolicy selectionPolicy,
    std::shared_ptr<platform::FrontmostApplicationReading> frontmostApplication,
    std::shared_ptr<AccessibilityCallLane> reads, std::string settingsBundleIdentifier, foundation::Clock& clock,
    platform::WorkspaceEvents* workspace)
    : configuration_(configuration),
      windowOrderingSource_(windowOrderingSource),
      selectionPolicy_(selectionPolicy),
      frontmostApplication_(std::move(frontmostApplication)),
      reads_(std::move(reads)),
      settingsBundleIdentifier_(std::move(settingsBundleIdentifier)),
      clock_(clock),
      workspace_(workspace) {}

boost::asio::awaitable<std::expected<WindowIdentity, MacOSSystemSettingsWindowResolutionFailure>>
MacOSSystemSettingsWindowResolver::resolveSettingsWindow() {
  using Failure = MacOSSystemSettingsWindowResolutionFailure;
  const auto deadline =
      clock_.continuousNow() + std::chrono::duration_cast<foundation::ContinuousClock::duration>(configuration_.timeout);
  std::optional<std::int32_t> seenSettingsProcess;
  const auto cancellation = co_await boost::asio::this_coro::cancellation_state;
  // Handlers run on the main context, as this does; the observer goes with the call.
  foundation::ChangeSignal activated;
  bool activationSeen = false;
  struct ActivationObserver {
    platform::WorkspaceEvents* workspace;
    platform::WorkspaceObserverToken token;
    ~ActivationObserver() {
      if (workspace != nullptr) workspace->removeObserver(token);
    }
  };
  const ActivationObserver observer{
      workspace_, workspace_ == nullptr ? platform::WorkspaceObserverToken{}
                                        : workspace_->addObserver(platform::workspace_notification::didActivateApplication,
                                                                  [&](const platform::WorkspaceNotification&) {
                                                                    activationSeen = true;
                                                                    activated.notify();
                                                                  })};
  for (;;) {
    // The deadline is looked at before the cancellation: a task cancelled late ends with the time-out.
    if (clock_.continuousNow() >= deadline) break;
    if (foundation::isCancelled(cancellation)) co_return std::unexpected(Failure::cancelled{});
    std::optional<platform::FrontmostApplication> front;
    try {
      auto reading = callOnLane<std::optional<platform::FrontmostApplication>>(
          *reads_, [frontmost = frontmostApplication_] { return frontmost->frontmostApplication(); });
      front = co_await std::move(reading);
    } catch (const boost::system::system_error&) {
      co_return std::unexpected(Failure::cancelled{});
    }
    if (front && front->bundleIdentifier == settingsBundleIdentifier_) {
      if (front->processID < 1) co_return std::unexpected(Failure::settingsApplicationProcessInvalid{front->processID});
      // A query cancelled under way (the request ended) ends as the sleep's cancellation does.
      std::optional<std::expected<OnScreenWindowOrderSnapshot, OnScreenWindowOrderingFailure>> order;
      try {
        order = co_await windowOrderingSource_.queryOnScreenOrder({}, true);  // co_await-temporary: trivial
      } catch (const boost::system::system_error&) {
        co_return std::unexpected(Failure::cancelled{});
      }
      if (!*order) co_return std::unexpected(Failure::windowOrdering{order->error()});
      const auto selection = selectionPolicy_.select(front->processID, (*order)->candidates);
      if (!selection) co_return std::unexpected(Failure::selection{selection.error()});
      if (const auto* one = std::get_if<PermissionGuideWindowSelection::selected>(&selection->value)) {
        co_return one->identity;
      }
      if (const auto* several = std::get_if<PermissionGuideWindowSelection::conflict>(&selection->value)) {
        co_return std::unexpected(Failure::candidateConflict{front->processID, several->identities});
      }
      seenSettingsProcess = front->processID;
    }
    try {
      if (workspace_ != nullptr) {
        const auto nextLook = clock_.continuousNow() + std::chrono::duration_cast<foundation::ContinuousClock::duration>(
                                                           configuration_.pollingInterval);
        (void)co_await activated.waitUntil(clock_, nextLook, [&] { return std::exchange(activationSeen, false); });
      } else {
        co_await clock_.sleepFor(std::chrono::duration_cast<foundation::Clock::Duration>(configuration_.pollingInterval));
      }
    } catch (const boost::system::system_error&) {
      co_return std::unexpected(Failure::cancelled{});
    }
  }
  if (seenSettingsProcess) co_return std::unexpected(Failure::settingsWindowUnavailable{*seenSettingsProcess});
  co_return std::unexpected(Failure::settingsApplicationDidNotActivate{settingsBundleIdentifier_});
}

}  // namespace wayfern
