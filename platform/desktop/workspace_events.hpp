#pragma once
// WorkspaceEvents: the frontmost application and the workspace's notifications: applications
// activated and terminated, the active space changed, the machine or its screens woke, the session
// became active, the screen was unlocked, the screens changed. Handlers run on the main context.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

namespace workspace_notification {
inline constexpr std::string_view didActivateApplication = "didActivateApplication";
inline constexpr std::string_view didTerminateApplication = "didTerminateApplication";
inline constexpr std::string_view activeSpaceDidChange = "activeSpaceDidChange";
inline constexpr std::string_view didWake = "didWake";
inline constexpr std::string_view screensDidWake = "screensDidWake";
inline constexpr std::string_view sessionDidBecomeActive = "sessionDidBecomeActive";
inline constexpr std::string_view screenIsUnlocked = "screenIsUnlocked";
inline constexpr std::string_view screenParametersDidChange = "screenParametersDidChange";
}  // namespace workspace_notification

struct WorkspaceNotification {
  std::string name;
  // The application the notification is about (activation, termination), by process id as the desktop
  // gives it: absent when it names none, and possibly 0 or below, which the callers reject.
  std::optional<std::int32_t> applicationProcessID;
  friend bool operator==(const WorkspaceNotification&, const WorkspaceNotification&) = default;
};

using WorkspaceObserverToken = std::uint64_t;
using WorkspaceNotificationHandler = std::function<void(const WorkspaceNotification&)>;

class WorkspaceEvents {
 public:
  virtual ~WorkspaceEvents() = default;
  // The process of the application whose window is active; absent when none is.
  virtual std::optional<std::int32_t> frontmostApplicationProcessID() = 0;
  // Tokens are never 0 and never reused.
  virtual WorkspaceObserverToken addObserver(std::string_view name, WorkspaceNotificationHandler handler) = 0;
  // An unknown token does nothing. After it returns the handler is not called again.
  virtual void removeObserver(WorkspaceObserverToken token) = 0;
};

}  // namespace platform
