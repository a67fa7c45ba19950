#pragma once
// LaunchAtLoginModel: the observable model behind the "open at login" preference. It shows the login
// item's status, changes the registration on request, keeps the text of the last failed change for the
// settings window, and on the very first launch registers the application once without asking (the
// user-defaults flag "launchAtLogin.initialRegistrationAttempted" records that the attempt was made; it
// is never cleared).
//
// Every operation runs on the main executor. The manager and the user defaults touch files, so their
// calls go to the blocking executor and the operations are awaited; `isUpdating` keeps a second change
// from starting while one is under way.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/home_settings/launch_at_login/launch_at_login_managing.hpp"
#include "app/home_settings/launch_at_login/launch_at_login_status.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/observer_list.hpp"
#include "platform/user_defaults.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(LaunchAtLoginField, status, isUpdating, failureCode);

// "domain (code): description", the text the settings window shows for a refused change.
std::string launchAtLoginFailureText(const LaunchAtLoginError& error);

// A non-fatal report under "launch_at_login" with the attribute "operation" = "setEnabled(_:)".
void reportLaunchAtLoginFailure(const LaunchAtLoginError& error);

class LaunchAtLoginModel final {
 public:
  using ChangeObserver = std::function<void(LaunchAtLoginField)>;
  using FailureReporter = std::function<void(const LaunchAtLoginError&)>;

  static constexpr std::string_view kInitialRegistrationAttemptedKey = "launchAtLogin.initialRegistrationAttempted";

  struct Dependencies {
    boost::asio::any_io_executor mainExecutor;
    std::shared_ptr<LaunchAtLoginManaging> manager;
    std::shared_ptr<platform::UserDefaults> defaults;  // the standard user defaults
    foundation::BlockingExecutor* blocking = nullptr;  // outlives the model
    FailureReporter reportFailure = reportLaunchAtLoginFailure;
  };

  // Status notRegistered, not updating, no failure; `refreshStatus` reads the real status.
  explicit LaunchAtLoginModel(Dependencies dependencies);

  // Reads the status again, unless a change is under way (which reads it itself when it ends).
  boost::asio::awaitable<void> refreshStatus();
  // Once per user account: registers unless the application is already on.
  boost::asio::awaitable<void> registerOnFirstLaunch();
  // Registers (true) or removes the registration (false) unless the status already matches or a change
  // is under way. A refusal is reported and kept in `failureCode`; it never reaches the caller.
  boost::asio::awaitable<void> setEnabled(bool enabled);

  // The token removes the observer; one removed is not called again.
  std::uint64_t addChangeObserver(ChangeObserver observer) { return observers_.add(std::move(observer)); }
  void removeChangeObserver(std::uint64_t token) { observers_.remove(token); }
  // For tests: how many change observers are registered.
  std::size_t changeObserverCount() const { return observers_.size(); }

  LaunchAtLoginStatus status() const { return status_; }
  bool isUpdating() const { return isUpdating_; }
  const std::optional<std::string>& failureCode() const { return failureCode_; }

 private:
  boost::asio::awaitable<LaunchAtLoginStatus> readStatus();
  // Stores true under the one-time key; false when the defaults refused it.
  boost::asio::awaitable<bool> markInitialRegistrationAttempted();
  template <typename T>
  void assign(LaunchAtLoginField field, T& member, T value);

  Dependencies dependencies_;
  LaunchAtLoginStatus status_ = LaunchAtLoginStatus::notRegistered;
  bool isUpdating_ = false;
  std::optional<std::string> failureCode_;
  foundation::ObserverListOf<LaunchAtLoginField> observers_;
};

}  // namespace wayfern
