#include "app/windows/workspace_sources/workspace_activation_subscription.hpp"

#include <string_view>

namespace wayfern {

namespace notification = platform::workspace_notification;

WorkspaceActivationSubscription::WorkspaceActivationSubscription(foundation::Uuid id,
                                                                 boost::asio::any_io_executor mainExecutor,
                                                                 foundation::Clock& clock,
                                                                 std::shared_ptr<platform::WorkspaceEvents> workspace,
                                                                 std::shared_ptr<AccessibilityCallLane> reads,
                                                                 EventHandler eventHandler)
    : id_(id),
      mainExecutor_(std::move(mainExecutor)),
      clock_(clock),
      workspace_(std::move(workspace)),
      reads_(std::move(reads)),
      eventHandler_(std::move(eventHandler)) {}

WorkspaceActivationSubscription::~WorkspaceActivationSubscription() { stop(); }

void WorkspaceActivationSubscription::start() {
  if (!observerTokens_.empty()) return;
  const std::weak_ptr<WorkspaceActivationSubscription> weak = weak_from_this();
  const std::pair<std::string_view, ApplicationNotificationKind> applicationNotifications[] = {
      {notification::didActivateApplication, ApplicationNotificationKind::activated},
      {notification::didTerminateApplication, ApplicationNotificationKind::terminated}};
  for (const auto& [name, kind] : applicationNotifications) {
    observerTokens_.push_back(
        workspace_->addObserver(name, [weak, kind](const platform::WorkspaceNotification& posted) {
          if (auto subscription = weak.lock()) subscription->handleApplicationNotification(kind, posted);
        }));
  }
  for (const auto name : {notification::didWake, notification::screensDidWake, notification::sessionDidBecomeActive,
                          notification::screenIsUnlocked}) {
    recoveryObservers_.push_back(workspace_->addObserver(name, [weak](const platform::WorkspaceNotification&) {
      if (auto subscription = weak.lock()) subscription->scheduleRecovery();
    }));
  }
}

void WorkspaceActivationSubscription::stop() {
  recoveryTask_.reset();
  for (const auto token : std::exchange(recoveryObservers_, {})) workspace_->removeObserver(token);
  for (const auto token : std::exchange(observerTokens_, {})) workspace_->removeObserver(token);
}

void WorkspaceActivationSubscription::handleApplicationNotification(
    ApplicationNotificationKind kind, const platform::WorkspaceNotification& notification) {
  if (!notification.applicationProcessID) {
    eventHandler_(ApplicationActivationFailure::notificationApplicationMissing{kind});
    return;
  }
  const std::int32_t processID = *notification.applicationProcessID;
  if (processID < 1) {
    eventHandler_(ApplicationActivationFailure::invalidProcessID{processID});
    return;
  }
  if (kind == ApplicationNotificationKind::activated) {
    eventHandler_(WorkspaceActivationSignal::activated{processID});
  } else {
    eventHandler_(WorkspaceActivationSignal::terminated{processID});
  }
}

void WorkspaceActivationSubscription::scheduleRecovery() {
  // Replacing the task cancels the running sequence.
  recoveryTask_.reset();
  recoveryTask_.emplace(mainExecutor_, recover(weak_from_this(), clock_));
}

boost::asio::awaitable<void> WorkspaceActivationSubscription::recover(
    std::weak_ptr<WorkspaceActivationSubscription> subscription, foundation::Clock& clock) {
  for (const auto wait : kRecoveryWaits) {
    // A cancelled sleep ends the task.
    co_await clock.sleepFor(wait);
    std::shared_ptr<AccessibilityCallLane> reads;
    std::shared_ptr<platform::WorkspaceEvents> workspace;
    if (auto alive = subscription.lock()) {
      reads = alive->reads_;
      workspace = alive->workspace_;
    } else {
      co_return;
    }
    auto reading = callOnLane<std::optional<std::int32_t>>(
        *reads, [workspace] { return workspace->frontmostApplicationProcessID(); });
    const auto frontmost = co_await std::move(reading);
    auto alive = subscription.lock();
    if (!alive) co_return;
    if (frontmost && *frontmost > 0) alive->eventHandler_(WorkspaceActivationSignal::activated{*frontmost});
  }
}

}  // namespace wayfern
