#pragma once
// SettingsAccountUsageModel: the model behind the settings window's account page. It mirrors the
// account service's state, starts and cancels the native sign-in (through the account controls' model
// the home window uses), signs the account out, keeps the failures the page shows and reports each
// sign-in's and sign-out's outcome to analytics with "surface" = "settings".
//
// Main thread only: operations are awaited there and hop to the service's strand for each call. The
// observer runs after a write of `state` or of a failure only when the value differs from the stored one.
#include <functional>
#include <memory>
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "app/account/account_client/corvane_remote_sign_out_failure.hpp"
#include "app/account/account_services/account_service/corvane_account_service.hpp"
#include "app/account/native_sign_in/sign_in_window/macos_sign_in_window.hpp"
#include "app/home/account/home_account_action_model.hpp"

namespace wayfern {

// The profile of the account the state carries; none for a bare credential or no account.
std::optional<CorvaneUserProfile> accountStateUser(const CorvaneAccountState& state);
// Signing in, refreshing or signing out.
bool isAccountOperationInProgress(const CorvaneAccountState& state);

class SettingsAccountUsageModel : public std::enable_shared_from_this<SettingsAccountUsageModel> {
 public:
  // Starts `idle` with no failures: nothing can start before the stream delivers a state.
  static std::shared_ptr<SettingsAccountUsageModel> create(std::shared_ptr<CorvaneAccountService> service);

  const CorvaneAccountState& state() const { return signIns_->accountState(); }
  std::optional<CorvaneAccountServiceFailure> signInFailure() const;
  const std::optional<CorvaneAccountServiceFailure>& signOutFailure() const { return signOutFailure_; }
  const std::optional<CorvaneRemoteSignOutFailure>& remoteSignOutFailure() const { return remoteSignOutFailure_; }
  // The page asks it to refresh the account each time it is shown.
  const std::shared_ptr<CorvaneAccountService>& service() const { return service_; }

  std::optional<CorvaneUserProfile> user() const { return accountStateUser(state()); }
  bool isOperationInProgress() const { return isAccountOperationInProgress(state()); }
  // No account, and signed out or failed to sign in or refresh.
  bool canStartSignIn() const { return signIns_->canSignIn(); }

  // One observer, replaced by the next.
  void setObserver(std::function<void()> changed) { changed_ = std::move(changed); }

  // Follows the service's states until the stream ends or the awaiting task is cancelled.
  boost::asio::awaitable<void> observeAccountState();
  // Does nothing while `canStartSignIn` is false. `requestingWindow` comes forward after a success.
  boost::asio::awaitable<void> signIn(CorvaneNativeLoginLocale locale, std::shared_ptr<MacOSSignInWindow> requestingWindow);
  // Cancels the attempt `state` shows, if any.
  boost::asio::awaitable<void> cancelSignIn();
  // Does nothing without an account or while an operation runs.
  boost::asio::awaitable<void> signOut();

 private:
  explicit SettingsAccountUsageModel(std::shared_ptr<CorvaneAccountService> service);
  void setSignOutFailure(std::optional<CorvaneAccountServiceFailure> failure);
  void setRemoteSignOutFailure(std::optional<CorvaneRemoteSignOutFailure> failure);
  void changed() const {
    if (changed_) changed_();
  }

  std::shared_ptr<CorvaneAccountService> service_;
  std::shared_ptr<HomeAccountActionModel> signIns_;
  std::optional<CorvaneAccountServiceFailure> signOutFailure_;
  std::optional<CorvaneRemoteSignOutFailure> remoteSignOutFailure_;
  std::function<void()> changed_;
};

}  // namespace wayfern
