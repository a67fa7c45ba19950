#include "app/windows/workspace_sources/workspace_space_subscription.hpp"

namespace wayfern {

WorkspaceSpaceSubscription::WorkspaceSpaceSubscription(foundation::Uuid id,
                                                       std::shared_ptr<platform::WorkspaceEvents> workspace,
                                                       EventHandler eventHandler)
    : id_(id), workspace_(std::move(workspace)), eventHandler_(std::move(eventHandler)) {}

WorkspaceSpaceSubscription::~WorkspaceSpaceSubscription() { stop(); }

void WorkspaceSpaceSubscription::start() {
  if (observerToken_) return;
  const std::weak_ptr<WorkspaceSpaceSubscription> weak = weak_from_this();
  observerToken_ = workspace_->addObserver(platform::workspace_notification::activeSpaceDidChange,
                                           [weak](const platform::WorkspaceNotification& notification) {
                                             if (auto subscription = weak.lock())
                                               subscription->handleNotification(notification);
                                           });
}

void WorkspaceSpaceSubscription::stop() {
  if (auto token = std::exchange(observerToken_, std::nullopt)) workspace_->removeObserver(*token);
}

void WorkspaceSpaceSubscription::handleNotification(const platform::WorkspaceNotification& notification) {
  if (notification.name == platform::workspace_notification::activeSpaceDidChange) {
    eventHandler_({});
  } else {
    eventHandler_(std::unexpected(DesktopSpaceChangeFailure::unexpectedNotification{notification.name}));
  }
}

}  // namespace wayfern
