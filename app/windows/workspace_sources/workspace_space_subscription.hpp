#pragma once
// WorkspaceSpaceSubscription: the one workspace observer of a space-change stream. Its observer holds it
// weakly; it removes the observer when stopped or destroyed. Main executor only.
#include <expected>
#include <functional>
#include <memory>
#include <optional>

#include "app/windows/observation_sources/source_event_vocabulary.hpp"
#include "foundation/text/uuid.hpp"
#include "platform/desktop/workspace_events.hpp"

namespace wayfern {

class WorkspaceSpaceSubscription : public std::enable_shared_from_this<WorkspaceSpaceSubscription> {
 public:
  // Success: the active space changed.
  using EventHandler = std::function<void(std::expected<void, DesktopSpaceChangeFailure>)>;

  WorkspaceSpaceSubscription(foundation::Uuid id, std::shared_ptr<platform::WorkspaceEvents> workspace,
                             EventHandler eventHandler);
  ~WorkspaceSpaceSubscription();
  WorkspaceSpaceSubscription(const WorkspaceSpaceSubscription&) = delete;
  WorkspaceSpaceSubscription& operator=(const WorkspaceSpaceSubscription&) = delete;

  void start();
  void stop();
  // What a notification delivered to the observer means.
  void handleNotification(const platform::WorkspaceNotification& notification);

 private:
  foundation::Uuid id_;
  std::shared_ptr<platform::WorkspaceEvents> workspace_;
  EventHandler eventHandler_;
  std::optional<platform::WorkspaceObserverToken> observerToken_;
};

}  // namespace wayfern
