#pragma once
// LoginSessionNotifications: the moments after which the desktop may have changed unseen, as the session
// services announce them over D-Bus, turned into the workspace's notifications:
//   - the login manager on the system bus: PrepareForSleep(false) is `didWake`; this login session's
//     Unlock is `screenIsUnlocked`, and its Active property turning true is `sessionDidBecomeActive`;
//   - the screen saver on the session bus: ActiveChanged(false) is `screensDidWake` and `screenIsUnlocked`
//     (on these desktops the screen saver is also the lock).
// A signal counts only when it comes from the current owner of the service's well-known name, so no other
// process of the session can post one. A bus that cannot be reached is written to the system log and
// listened to no further; nothing else fails. Listens on a thread of its own with a GLib main context
// of its own; the destructor stops and joins it.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct LoginSessionNotificationsOptions {
  // Each: nullopt for the bus's standard address; an empty text to listen to that bus not at all.
  std::optional<std::string> systemBusAddress;
  std::optional<std::string> sessionBusAddress;
  // This login session's object at the login manager; nullopt to derive it from XDG_SESSION_ID (without
  // one, the session's own signals are not listened to).
  std::optional<std::string> loginSessionPath;
};

class LoginSessionNotifications {
 public:
  // Called on the listening thread with the notification's name.
  using Notify = std::function<void(std::string_view name)>;

  static std::unique_ptr<LoginSessionNotifications> start(LoginSessionNotificationsOptions options, Notify notify);
  ~LoginSessionNotifications();
  LoginSessionNotifications(const LoginSessionNotifications&) = delete;
  LoginSessionNotifications& operator=(const LoginSessionNotifications&) = delete;

  // True once every bus it was given is either listened to with its service's owner known, or given up.
  bool waitUntilListening(std::chrono::milliseconds timeout) const;

 private:
  struct Private;
  explicit LoginSessionNotifications(std::unique_ptr<Private> state);
  std::unique_ptr<Private> state_;
};

// The login manager's object path of a session id: every byte that is not a letter, nor a digit after
// the first, is written as "_" and two hexadecimal digits; an empty id is "_".
std::string loginSessionObjectPath(std::string_view sessionID);

}  // namespace platform
